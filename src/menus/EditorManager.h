#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Routine.h"

namespace ml {
class Button;
class Dropdown;
}  // namespace ml

// The map editor screen: the player's own maps and the layouts to build new ones on. Creates a
// map, opens one for editing or for play, deletes it (a second press within two seconds
// confirms), copies it to the clipboard and adds the clipboard's map as a new one, and hands it
// to the upload popup. In developer mode it also writes a player map as a built-in map file.
class EditorManager : public ml::ComponentT<EditorManager> {
public:
    static constexpr float kDeleteConfirmSeconds = 2;
    // Clipboard texts longer than this are not read as maps (the largest layout's document is a
    // few hundred kilobytes).
    static constexpr size_t kMaxDocumentBytes = 1 << 20;
    static constexpr const char* kOfficialMapsFolder = "/Resources/Maps/";

    // --- set by the scene ---
    ml::Handle<ml::Dropdown> templateDropdown;
    ml::Handle<ml::Dropdown> playerMapsDropdown;
    ml::Handle<ml::Button> createMapButton;
    ml::Handle<ml::Button> loadMapButton;
    ml::Handle<ml::Button> playMapButton;
    ml::Handle<ml::Button> deleteMapButton;
    ml::Handle<ml::Button> importButton;
    ml::Handle<ml::Button> exportButton;
    ml::Handle<ml::Button> uploadMapButton;
    ml::Handle<ml::Label> statusText;  // one short line on what the last action did not do
    // Opens the upload popup for a stored player map. The popup belongs to the map server's
    // screens, beside this layer, so the scene hands it in; without it uploading is unavailable.
    std::function<void(const std::string& document)> openUploadPopup;

    // --- state ---
    std::vector<std::string> templates;  // layout names behind templateDropdown, same order
    bool confirmDelete = false;

    // Builds both lists and sets which buttons can be used.
    void Start() override;
    std::string TypeName() const override { return "EditorManager"; }

    void CreateMap();
    void LoadMap(bool isEditor);
    void DeleteMap();
    void ImportMap();
    void ExportMap();
    void UploadMap();
    // Writes the selected map as "<map name>.txt" into the official maps folder of the data
    // folder; a name that is not a plain file name writes nothing. False when nothing was written.
    bool AddToOfficialMapsList();
    void ToScene(int index);
    // Enables the import button exactly when the clipboard holds a JSON object.
    void CheckImport();

    // Whether a map name can be used as a file name as it is.
    static bool IsPlainFileName(const std::string& name);

private:
    void BuildTemplateList();
    void BuildPlayerMapList();
    void SetButtonStates();
    bool KnownTemplate(const std::string& name) const;
    void ShowStatus(const std::string& text);
    int SelectedMap() const;
    ml::Routine ConfirmDeleteReverse(int generation);
    int deleteGeneration_ = 0;
};
