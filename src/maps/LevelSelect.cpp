#include "maps/LevelSelect.h"

#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/ReplayStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/Tile.h"

namespace {

const std::vector<std::string>* CategoryMaps(int category) {
    if (category < 0 || category >= static_cast<int>(MapManager::systemMaps.size())) return nullptr;
    return &MapManager::systemMaps[static_cast<size_t>(category)];
}

}  // namespace

std::string LevelSelect::ListedName(const std::string& mapName, const std::string& language) {
    std::string name = mapName;
    if (language == "Chinese") {
        if (name.find("Election of") != std::string::npos) {
            Tools::ReplaceAll(name, "Election of ", "");
            name += "年大选";
        } else if (name.find("Level ") != std::string::npos) {
            Tools::ReplaceAll(name, "Level", "关卡");
        }
    }
    return Tools::TranslateText(name);
}

int LevelSelect::Unlocked() const {
    return MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(MapManager::mapCategory));
}

void LevelSelect::Start() {
    if (ml::Dropdown* c = categoryDropdown.Get())
        c->SetValueWithoutNotify(MyPlayerPrefs::GetInt(PrefKeys::kDeltaCategory));
    OnCategoryChanged();
}

void LevelSelect::OnCategoryChanged() {
    ml::Dropdown* category = categoryDropdown.Get();
    ml::Dropdown* levels = levelSelectDropdown.Get();
    if (!category || !levels) return;
    MapManager::mapCategory = category->GetValue();
    const int unlocked = Unlocked();
    const std::string language = MyPlayerPrefs::GetString(PrefKeys::kLanguage);
    levels->ClearOptions();
    std::vector<std::string> names;
    if (const auto* maps = CategoryMaps(MapManager::mapCategory)) {
        for (size_t i = 0; i < maps->size(); ++i) {
            if (static_cast<int>(i) > unlocked) {
                names.push_back(Tools::TranslateText("Locked"));
                continue;
            }
            try {
                names.push_back(ListedName(MapData::Parse((*maps)[i]).mapName, language));
            } catch (const MapDataError&) {
                names.push_back("[map name error]");
            }
        }
    }
    levels->AddOptions(names);
    levels->SetValueWithoutNotify(MapManager::mapCategory == 2 ? 0 : unlocked);
    levels->RefreshShownValue();
    OnDropdownChanged();
}

bool LevelSelect::HasLevels() const {
    const auto* maps =
        CategoryMaps(categoryDropdown ? categoryDropdown->GetValue() : MapManager::mapCategory);
    return maps && !maps->empty();
}

void LevelSelect::ShowNoLevel() {
    if (ml::Label* name = mapNameText.Get()) name->text.clear();
    if (ml::Label* d = mapDescriptionText.Get()) d->text.clear();
    if (ml::Label* r = rewardText.Get()) r->text.clear();
    if (ml::Label* b = bestTimeText.Get()) b->text.clear();
    if (ml::Image* swatch = playerColor.Get())
        if (ml::Transform* indicators = swatch->transform()->GetParent())
            for (int i = 0; i < indicators->GetChildCount() && i < 2; ++i)
                indicators->GetChild(i)->GetGameObject()->SetActive(false);
    if (ml::Button* b = playButton.Get()) b->interactable = false;
    if (ml::Button* b = downloadButton.Get()) b->interactable = false;
}

void LevelSelect::OnDropdownChanged() {
    ml::Dropdown* levels = levelSelectDropdown.Get();
    const auto* maps = CategoryMaps(MapManager::mapCategory);
    if (!maps || maps->empty()) {
        ShowNoLevel();  // an empty category: nothing to show, play or copy
        return;
    }
    if (!levels) return;
    const int v = levels->GetValue();
    if (v < 0 || v >= static_cast<int>(maps->size())) return;
    MapData doc = MapData::Empty();
    try {
        doc = MapData::Parse((*maps)[static_cast<size_t>(v)]);
    } catch (const MapDataError&) {
        return;  // the labels keep what they showed
    }
    const int unlocked = Unlocked();
    if (ml::Label* best = bestTimeText.Get()) {
        const auto time = ReplayStore::BestTime(MapDocumentHash((*maps)[static_cast<size_t>(v)]));
        best->text = time ? Tools::Format(Tools::TranslateText("Best time: {0}"), {ReplayStore::Clock(*time)})
                          : std::string();
    }
    if (ml::Label* name = mapNameText.Get()) name->text = Tools::TranslateText(doc.templateName);
    if (ml::Label* d = mapDescriptionText.Get())
        d->text = doc.mapDescription.empty() ? std::string() : Tools::TranslateText(doc.mapDescription);
    Team team = static_cast<Team>(MapData::ConvertStringToIntTeam(doc.playerTeam));
    ml::Image* swatch = playerColor.Get();
    ml::Transform* indicators = swatch ? swatch->transform()->GetParent() : nullptr;
    auto show = [&](int child, bool on) {
        if (indicators && indicators->GetChildCount() > child)
            indicators->GetChild(child)->GetGameObject()->SetActive(on);
    };
    if (team == Team::Spectator) {
        show(0, false);
        show(1, true);
        if (ml::Label* r = rewardText.Get()) r->text = "0";
    } else {
        if (swatch) {
            swatch->color = TeamColor(team);
            swatch->sprite = TeamMarkImage(team);  // the mark too, with the colour-blind palette
            swatch->preserveAspect = true;
        }
        show(0, true);
        show(1, false);
        if (ml::Label* r = rewardText.Get()) r->text = std::to_string(v < unlocked ? v + 2 : 100 + 5 * v);
    }
    const bool open = v <= unlocked;
    if (ml::Button* b = playButton.Get()) b->interactable = open;
    if (ml::Button* b = downloadButton.Get()) b->interactable = open;
}

void LevelSelect::StartGame() {
    if (!HasLevels()) return;
    MapManager::isEditor = false;
    MapManager::isPlayerMap = false;
    MapManager::mapCategory = categoryDropdown ? categoryDropdown->GetValue() : 0;
    MapManager::mapIndex = levelSelectDropdown ? levelSelectDropdown->GetValue() : 0;
    ToScene(1);
}

void LevelSelect::ToScene(int index) {
    // An empty category is not remembered: the screen opens next time on the one shown before.
    if (HasLevels())
        MyPlayerPrefs::SetInt(PrefKeys::kDeltaCategory, categoryDropdown ? categoryDropdown->GetValue() : 0);
    ml::LoadScene(index);
}

void LevelSelect::DownloadMap() {
    const auto* maps = CategoryMaps(MapManager::mapCategory);
    int v = levelSelectDropdown ? levelSelectDropdown->GetValue() : -1;
    if (!maps || v < 0 || v >= static_cast<int>(maps->size())) return;
    try {
        MapData doc = MapData::Parse((*maps)[static_cast<size_t>(v)]);
        doc.GenerateMapId();
        MapManager::playerMaps.push_back(doc.ToText());
        MapManager::SaveMaps();
    } catch (const MapDataError& e) {
        ml::Log::Warning(e.what());
    }
}
