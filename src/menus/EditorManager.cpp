#include "menus/EditorManager.h"

#include <filesystem>
#include <system_error>

#include "maps/MapData.h"
#include "maps/MapFiles.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/PrefabManager.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/System.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

namespace {

constexpr int kMatchScene = 1;
constexpr int kEditorScene = 2;

void SetLabel(ml::Button* b, const std::string& text) {
    if (b && b->transform()->GetChildCount() > 0)
        if (auto* l = b->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>()) l->text = text;
}

void Enable(ml::Button* b, bool on) {
    if (b) b->interactable = on;
}

}  // namespace

void EditorManager::Start() {
    CheckImport();
    BuildTemplateList();
    BuildPlayerMapList();
    BuildMapFileList();
    SetButtonStates();
    if (!MapManager::editorNotice.empty()) {
        ShowStatus(Tools::TranslateText(MapManager::editorNotice));
        MapManager::editorNotice.clear();
    }
}

void EditorManager::Update() {
    if (ml::System::ClipboardChanges() != clipboardSeen_) CheckImport();
}

void EditorManager::BuildTemplateList() {
    templates.clear();
    ml::Dropdown* d = templateDropdown.Get();
    if (d) d->ClearOptions();
    for (std::string& name : MapTemplates::PlayableNames()) {
        if (d) d->AddOptions({Tools::TranslateText(name)});
        templates.push_back(std::move(name));
    }
    if (d) {
        d->SetValueWithoutNotify(0);
        d->RefreshShownValue();
    }
}

void EditorManager::BuildPlayerMapList() {
    ml::Dropdown* d = playerMapsDropdown.Get();
    if (!d) return;
    d->ClearOptions();
    for (const std::string& text : MapManager::playerMaps) {
        try {
            d->AddOptions({MapData::Parse(text).mapName});
        } catch (const MapDataError& e) {
            d->AddOptions({"[file error]"});
            ml::Log::Warning(std::string("player map: ") + e.what());
        }
    }
    d->SetValueWithoutNotify(0);
    d->RefreshShownValue();
    if (d->options.empty())
        if (ml::Label* caption = d->captionText.Get()) caption->text = Tools::TranslateText("No maps yet");
}

void EditorManager::SetButtonStates() {
    const bool haveMaps = !MapManager::playerMaps.empty();
    for (ml::Button* b : {loadMapButton.Get(), playMapButton.Get(), deleteMapButton.Get(), exportButton.Get(),
                          exportFileButton.Get()})
        Enable(b, haveMaps);
    const PrefabManager* prefabs = PrefabManager::instance.Get();
    Enable(uploadMapButton.Get(), haveMaps && openUploadPopup && prefabs && prefabs->uploadMapUI);
    Enable(createMapButton.Get(), !templates.empty());
}

int EditorManager::SelectedMap() const {
    const ml::Dropdown* d = playerMapsDropdown.Get();
    const int v = d ? d->GetValue() : 0;
    return v >= 0 && v < static_cast<int>(MapManager::playerMaps.size()) ? v : -1;
}

void EditorManager::ShowStatus(const std::string& text) {
    if (ml::Label* l = statusText.Get()) l->text = text;
}

// ---------------------------------------------------------------- actions

void EditorManager::CreateMap() {
    const ml::Dropdown* d = templateDropdown.Get();
    const int v = d ? d->GetValue() : 0;
    if (v < 0 || v >= static_cast<int>(templates.size())) return;
    MapManager::isEditor = true;
    MapManager::isPlayerMap = true;
    MapManager::playerMaps.push_back(MapData(templates[static_cast<size_t>(v)]).ToText());
    MapManager::mapIndex = static_cast<int>(MapManager::playerMaps.size()) - 1;
    MapManager::SaveMaps();
    ml::LoadScene(kMatchScene);
}

void EditorManager::LoadMap(bool isEditor) {
    const int v = SelectedMap();
    if (v < 0) return;
    MapManager::isEditor = isEditor;
    MapManager::isPlayerMap = true;
    MapManager::mapIndex = v;
    ml::LoadScene(kMatchScene);
}

void EditorManager::DeleteMap() {
    if (!confirmDelete) {
        SetLabel(deleteMapButton.Get(), Tools::TranslateText("Confirm?"));
        confirmDelete = true;
        StartCoroutine(ConfirmDeleteReverse(++deleteGeneration_));
        return;
    }
    confirmDelete = false;
    const int v = SelectedMap();
    if (v < 0) return;
    const auto index = static_cast<size_t>(v);
    try {
        MyPlayerPrefs::SetInt(PrefKeys::IsOnlineMap(MapData::Parse(MapManager::playerMaps[index]).mapId), 0);
    } catch (const MapDataError&) {
        // An unreadable entry has no id to reset; it is removed all the same.
    }
    MapManager::playerMaps.erase(MapManager::playerMaps.begin() + v);
    MapManager::SaveMaps();
    ml::LoadScene(kEditorScene);
}

ml::Routine EditorManager::ConfirmDeleteReverse(int generation) {
    float elapsed = 0;
    while (confirmDelete && generation == deleteGeneration_ && elapsed < kDeleteConfirmSeconds) {
        co_await ml::NextFrame{};
        elapsed += ml::Time::deltaTime;
    }
    // A second press deleted (and reloads the screen), or a newer first press owns the label.
    if (!confirmDelete || generation != deleteGeneration_) co_return;
    SetLabel(deleteMapButton.Get(), Tools::TranslateText("Delete"));
    confirmDelete = false;
}

void EditorManager::ImportMap() {
    const std::string text = Tools::PasteFromClipboard();
    if (text.empty()) {
        ShowStatus(Tools::TranslateText("The clipboard holds no map"));
        return;
    }
    ImportDocument(text);
}

void EditorManager::ImportDocument(const std::string& text) {
    // A map on a layout the game does not have could never be placed, and one that lists a tile
    // twice would open as its layout's defaults and be saved so over what was imported.
    MapImport::Result read = MapImport::Read(text, templates);
    if (!read.map) {
        ShowStatus(Tools::TranslateText(read.reason));
        return;
    }
    MapData& doc = *read.map;
    doc.GenerateMapId();
    MapManager::isEditor = true;
    MapManager::isPlayerMap = true;
    MapManager::playerMaps.push_back(doc.ToText());
    MapManager::mapIndex = static_cast<int>(MapManager::playerMaps.size()) - 1;
    MapManager::SaveMaps();
    ml::LoadScene(kMatchScene);
}

void EditorManager::ExportMap() {
    const int v = SelectedMap();
    if (v < 0) return;
    Tools::CopyToClipboard(MapManager::playerMaps[static_cast<size_t>(v)]);
    CheckImport();
    ShowStatus(Tools::TranslateText("Map copied to the clipboard"));
}

void EditorManager::ExportMapToFile() {
    const int v = SelectedMap();
    if (v < 0) return;
    const std::string& text = MapManager::playerMaps[static_cast<size_t>(v)];
    std::string name;
    try {
        name = MapData::Parse(text).mapName;
    } catch (const MapDataError&) {
        // An unreadable entry is written all the same, under a plain name.
    }
    std::optional<std::string> path = MapFiles::Export(name, text);
    if (!path) {
        ShowStatus(Tools::Format(Tools::TranslateText("Could not write to {0}"), {MapFiles::Folder()}));
        return;
    }
    ShowStatus(Tools::Format(Tools::TranslateText("Written to {0}"), {*path}));
    BuildMapFileList();
}

void EditorManager::BuildMapFileList() {
    ml::Dropdown* d = mapFilesDropdown.Get();
    const std::vector<std::string> files = MapFiles::List();
    if (d) {
        d->ClearOptions();
        d->AddOptions(files);
        d->SetValueWithoutNotify(0);
        d->RefreshShownValue();
        if (files.empty())
            if (ml::Label* caption = d->captionText.Get())
                caption->text = Tools::TranslateText("No map files yet");
    }
    Enable(importFileButton.Get(), !files.empty());
}

void EditorManager::ImportMapFromFile() {
    const ml::Dropdown* d = mapFilesDropdown.Get();
    const int v = d ? d->GetValue() : -1;
    if (!d || v < 0 || v >= static_cast<int>(d->options.size())) return;
    const std::string& file = d->options[static_cast<size_t>(v)].text;
    ml::Files::ReadResult read = MapFiles::Read(file, kMaxDocumentBytes);
    if (read.status == ml::Files::ReadStatus::TooLarge) {
        ShowStatus(Tools::TranslateText("This map is too big to import"));
        return;
    }
    if (read.status != ml::Files::ReadStatus::Ok) {
        ml::Log::Warning("import: cannot read the map file " + file);
        ShowStatus(Tools::Format(Tools::TranslateText("Could not read {0}"), {file}));
        BuildMapFileList();
        return;
    }
    ImportDocument(read.bytes);
}

void EditorManager::CheckImport() {
    clipboardSeen_ = ml::System::ClipboardChanges();
    Enable(importButton.Get(), !Tools::PasteFromClipboard().empty());
}

void EditorManager::UploadMap() {
    const int v = SelectedMap();
    if (v < 0 || !openUploadPopup) return;
    // The popup takes the map's name and description from the text and sends the text unchanged.
    openUploadPopup(MapManager::playerMaps[static_cast<size_t>(v)]);
}

bool EditorManager::IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool EditorManager::AddToOfficialMapsList() {
    const int v = SelectedMap();
    if (v < 0) return false;
    const std::string& text = MapManager::playerMaps[static_cast<size_t>(v)];
    std::string name;
    try {
        name = MapData::Parse(text).mapName;
    } catch (const MapDataError& e) {
        ml::Log::Warning(std::string("official map: ") + e.what());
        ShowStatus(Tools::TranslateText("This map cannot be read"));
        return false;
    }
    if (!IsPlainFileName(name)) {
        ml::Log::Warning("official map: \"" + name + "\" is not a plain file name; nothing written");
        ShowStatus(Tools::TranslateText("This map's name cannot be a file name"));
        return false;
    }
    const std::string folder = ml::Files::PersistentDataPath() + kOfficialMapsFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + name + ".txt";
    if (ec || !ml::Files::WriteAtomic(path, text + "\n")) {
        ml::Log::Warning("official map: cannot write " + path);
        ShowStatus(Tools::Format(Tools::TranslateText("Could not write to {0}"), {path}));
        return false;
    }
    ml::Log::Info("official map written to " + path);
    ShowStatus(Tools::Format(Tools::TranslateText("Written to {0}"), {path}));
    return true;
}

void EditorManager::ToScene(int index) {
    ml::LoadScene(index);
}
