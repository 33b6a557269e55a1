#include "match/SendShare.h"

#include <algorithm>
#include <string>

#include "maps/MapManager.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "platform/Input.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"

namespace SendShare {

int Percent() {
    const int stored = MyPlayerPrefs::GetInt(PrefKeys::kSendShare);
    return std::find(kPercents.begin(), kPercents.end(), stored) == kPercents.end() ? 100 : stored;
}

float Proportion() {
    return static_cast<float>(Percent()) / 100.f;
}

void Set(int percent) {
    if (std::find(kPercents.begin(), kPercents.end(), percent) == kPercents.end()) return;
    if (percent == Percent()) return;
    MyPlayerPrefs::SetInt(PrefKeys::kSendShare, percent);
    MyPlayerPrefs::SaveData();
}

void Next() {
    auto at = std::find(kPercents.begin(), kPercents.end(), Percent());
    Set(at + 1 == kPercents.end() ? kPercents.front() : *(at + 1));
}

}  // namespace SendShare

void SendShareControl::Update() {
    // Nothing is sent by hand in the editor or on a watched battle: the control goes once the
    // placed map says which.
    Node* node = Node::instance.Get();
    GameMap* map = node ? node->map.Get() : nullptr;
    if (MapManager::isEditor || MatchReplay::Watching() || (map && map->GetPlayerTeam() == Team::Spectator)) {
        gameObject()->SetActive(false);
        return;
    }
    constexpr ml::Key keys[4] = {ml::Key::Digit1, ml::Key::Digit2, ml::Key::Digit3, ml::Key::Digit4};
    for (size_t i = 0; i < 4; ++i)
        if (ml::Input::GetKeyDown(keys[i])) SendShare::Set(SendShare::kPercents[i]);
    if (ml::Label* l = shareText.Get()) {
        std::string text = std::to_string(SendShare::Percent()) + "%";
        if (l->text != text) l->text = text;
    }
}
