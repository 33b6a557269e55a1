#include "match/MatchHints.h"

#include "match/CameraController.h"
#include "match/Node.h"
#include "match/TutorialDragger.h"
#include "platform/Input.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"

const char* TutorialHint::HintFor(const std::string& team) {
    return team == "Red" ? "You are Red: drag from your land to a neighbour"
                         : "Drag from your land to a neighbour";
}

void TutorialHint::Update() {
    ml::GameObject* p = plate.Get();
    if (!p) return;
    bool show = static_cast<bool>(TutorialDragger::instance);
    if (show != p->activeSelf()) p->SetActive(show);
    if (!show) return;
    Node* node = Node::instance.Get();
    GameMap* map = node ? node->map.Get() : nullptr;
    std::string team = map ? TeamName(map->GetPlayerTeam()) : "Red";
    if (ml::Label* l = hintText.Get()) l->text = Tools::TranslateText(HintFor(team));
    if (ml::Label* l = maxText.Get()) l->text = Tools::TranslateText(kMaxNote);
}

void PerkTooltip::Update() {
    Node* node = Node::instance.Get();
    CameraController* cc = CameraController::instance.Get();
    int perk = cc ? cc->selectedPerk : -1;
    ml::GameObject* panel = node ? node->perksUI.Get() : nullptr;
    // Nothing to say over the game-over popup or the pause panel.
    ml::RectTransform* pause = node ? node->pauseUI.Get() : nullptr;
    if (!node || node->gameOver() || (pause && pause->gameObject()->activeSelf()))
        perk = -1;
    else if (perk < 0 && panel && panel->ActiveInHierarchy()) {
        ml::Vector2 pointer = ml::Input::mousePosition().XY();
        for (size_t i = 0; i < node->perkRects.size() && i < 3; ++i)
            if (ml::RectTransform* slot = node->perkRects[i].Get();
                slot && slot->ContainsScreenPoint(pointer))
                perk = static_cast<int>(i);
    }
    if (perk > 2) perk = -1;
    shown_ = perk;
    ml::GameObject* p = plate.Get();
    if (!p) return;
    if ((perk >= 0) != p->activeSelf()) p->SetActive(perk >= 0);
    if (perk < 0) return;
    if (ml::Label* l = nameText.Get()) l->text = Tools::TranslateText(kNames[perk]);
    if (ml::Label* l = descriptionText.Get()) l->text = Tools::TranslateText(kDescriptions[perk]);
}
