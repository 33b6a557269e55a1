#include "menus/MatchNavigation.h"

#include "match/PrefabManager.h"
#include "menus/AdGate.h"
#include "menus/Popup.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/Tools.h"

namespace {

void ShowGameOverPopup(const std::string& title, const std::string& button, bool isNextLevel) {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->gameOverPopup.Get() : nullptr;
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!tmpl || !canvas) {
        ml::Log::Warning("no game-over popup to show");
        return;
    }
    ml::GameObject* popup = ml::Instantiate(tmpl, &canvas->transform());
    auto* p = popup->GetComponent<GameOverPopup>();
    if (!p) return;
    if (p->texts.size() > 0 && p->texts[0]) p->texts[0]->text = title;
    if (p->texts.size() > 1 && p->texts[1]) p->texts[1]->text = button;
    p->isNextLevel = isNextLevel;
}

// The popup's third text, under the title, with its coin: shown only when the win paid.
void ShowCoinsWon(int coins) {
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    auto* popup = canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    if (!popup || popup->texts.size() < 3 || !popup->texts[2] || coins <= 0) return;
    popup->texts[2]->text = "+" + std::to_string(coins);
    if (ml::Transform* row = popup->texts[2]->transform()->GetParent()) row->GetGameObject()->SetActive(true);
}

// The popup's fourth text, under "Game Over": what turned a lost match.
void ShowLossReason(const std::string& reason) {
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    auto* popup = canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    if (!popup || popup->texts.size() < 4 || !popup->texts[3] || reason.empty()) return;
    popup->texts[3]->text = reason;
    popup->texts[3]->gameObject()->SetActive(true);
}

// The popup's fifth text, between the title and the coins: the win was the map's fastest.
void ShowNewBest() {
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    auto* popup = canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    if (!popup || popup->texts.size() < 5 || !popup->texts[4]) return;
    popup->texts[4]->text = Tools::TranslateText("New best time!");
    popup->texts[4]->gameObject()->SetActive(true);
}

}  // namespace

MatchExits MatchNavigation() {
    MatchExits exits;
    exits.leaveTo = [](int scene) { Tools::AttemptShowInterstitial(scene); };
    exits.showGameOver = ShowGameOverPopup;
    exits.showCoinsWon = ShowCoinsWon;
    exits.showLossReason = ShowLossReason;
    exits.showNewBest = ShowNewBest;
    return exits;
}
