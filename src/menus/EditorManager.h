#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "maps/MapImport.h"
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
// confirms), copies it to the clipboard or a file in the save folder's maps folder and adds the
// clipboard's or a file's map as a new one (saying why when it cannot), and hands it to the
// upload popup. In developer mode it also writes a player map as a built-in map file.
class EditorManager : public ml::ComponentT<EditorManager> {
public:
    static constexpr float kDeleteConfirmSeconds = 2;
    static constexpr size_t kMaxDocumentBytes = MapImport::kMaxDocumentBytes;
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
    ml::Handle<ml::Button> exportFileButton;
    ml::Handle<ml::Button> importFileButton;
    ml::Handle<ml::Dropdown> mapFilesDropdown;  // the map files of the save folder's maps folder
    ml::Handle<ml::Label> statusText;           // one short line on what the last action did not do
    // Opens the upload popup for a stored player map. The popup belongs to the map server's
    // screens, beside this layer, so the scene hands it in; without it uploading is unavailable.
    std::function<void(const std::string& document)> openUploadPopup;

    // --- state ---
    std::vector<std::string> templates;  // layout names behind templateDropdown, same order
    bool confirmDelete = false;

    // Builds the lists and sets which buttons can be used.
    void Start() override;
    // Follows the clipboard: the import button is checked again whenever it may have changed.
    void Update() override;
    std::string TypeName() const override { return "EditorManager"; }

    void CreateMap();
    void LoadMap(bool isEditor);
    void DeleteMap();
    void ImportMap();
    void ExportMap();
    // Writes the selected map into the maps folder and shows where.
    void ExportMapToFile();
    // Adds the map of the file chosen in the files list, as the clipboard's import does.
    void ImportMapFromFile();
    void UploadMap();
    // Writes the selected map as "<map name>.txt" into the official maps folder of the data
    // folder; a name that is not a plain file name writes nothing. False when nothing was written.
    bool AddToOfficialMapsList();
    void ToScene(int index);
    // Enables the import button exactly when the clipboard holds text; pressing it says why a
    // text is no map.
    void CheckImport();
    // Lists the files of the maps folder again.
    void BuildMapFileList();

    // Whether a map name can be used as a file name as it is.
    static bool IsPlainFileName(const std::string& name);

private:
    void BuildTemplateList();
    void BuildPlayerMapList();
    void SetButtonStates();
    // Adds an imported document as a new player map and opens it in the editor, or shows why not.
    void ImportDocument(const std::string& text);
    void ShowStatus(const std::string& text);
    int SelectedMap() const;
    ml::Routine ConfirmDeleteReverse(int generation);
    int deleteGeneration_ = 0;
    unsigned clipboardSeen_ = 0;
};
