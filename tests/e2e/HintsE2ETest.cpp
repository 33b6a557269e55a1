#include <gtest/gtest.h>

#include "match/CameraController.h"
#include "match/MatchHints.h"
#include "match/Node.h"
#include "match/TutorialDragger.h"
#include "menus/Popup.h"
#include "playerdata/PrefKeys.h"
#include "support/AppFixture.h"

class HintsE2ETest : public AppTest {
protected:
    template <class T>
    static T* Find() {
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            if (T* t = root->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    static bool Overlaps(const ml::Rect& a, const ml::Rect& b) {
        return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
    }
};

// A new player's first match: the hint says who they are and what to do, "Max" is explained,
// and the hand never covers the player's own number while it shows the stroke.
TEST_F(HintsE2ETest, TutorialHintAndAHandThatLeavesTheNumberInSight) {
    GameScenes::BootToMatch(0, 0);
    Frames(3);
    TutorialHint* hint = Find<TutorialHint>();
    ASSERT_TRUE(hint && TutorialDragger::instance);
    EXPECT_TRUE(hint->plate->activeSelf());
    EXPECT_EQ(hint->hintText->text, "You are Red: drag from your land to a neighbour");
    EXPECT_EQ(hint->maxText->text, "Max: the most a land grows to by itself");
    Tile* california = TileNamed("California");
    ml::Rect number = california->populationText->transform()
                          ->GetParent()
                          ->GetGameObject()
                          ->GetComponent<ml::RectTransform>()
                          ->GetScreenRect();
    bool screenshot = false;
    for (int frame = 0; frame < 100; ++frame) {  // a whole stroke and rest
        ml::Vector2 tip = TutorialDragger::instance->transform()->GetPosition().XY();
        const ml::Rect& p = TutorialDragger::kPicture;
        ml::Vector2 a = ScreenOf({tip.x + p.x, tip.y + p.y, 0}),
                    b = ScreenOf({tip.x + p.xMax(), tip.y + p.yMax(), 0});
        ml::Rect hand{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        EXPECT_FALSE(Overlaps(hand, number)) << "frame " << frame << ": the hand covers California's number";
        if (frame == 20 && !screenshot) screenshot = Screenshot("e2e-tutorial-hint.png");
        Frames(1);
    }
    EXPECT_TRUE(screenshot);

    Drag(ScreenOf(california->PivotPosition()), ScreenOf(TileNamed("Nevada")->PivotPosition()));
    Frames(2);
    EXPECT_FALSE(hint->plate->activeSelf()) << "the hint goes with the hand at the first send";

    // The win shows the coins it paid.
    for (int i = 0; i < 60 * 20 && !Node::instance->gameOver(); ++i) Frames(1);
    ASSERT_TRUE(Node::instance->gameOver());
    Frames(2);
    auto* popup = Find<GameOverPopup>();
    ASSERT_TRUE(popup && popup->texts.size() >= 4);
    EXPECT_EQ(popup->texts[2]->text, "+100");
    EXPECT_TRUE(popup->texts[2]->IsActiveAndEnabled());
    EXPECT_TRUE(Screenshot("e2e-win-coins.png"));
}

TEST_F(HintsE2ETest, PerkNamesAndDescriptionsOnHoverAndWhileDragging) {
    GameScenes::BootToMatch(0, 1);
    Frames(3);
    Node* node = Node::instance.Get();
    PerkTooltip* tip = Find<PerkTooltip>();
    ASSERT_TRUE(node && tip);
    Click(CentreOf(node->perksButton->GetComponent<ml::Button>()));
    ASSERT_TRUE(node->perksUI->activeSelf());
    MoveTo({5, 5});
    EXPECT_EQ(tip->Shown(), -1);
    EXPECT_FALSE(tip->plate->activeSelf());
    MoveTo(node->perkRects[1]->GetScreenRect().Center());
    EXPECT_EQ(tip->Shown(), 1);
    EXPECT_EQ(tip->nameText->text, "Reinforcements");
    EXPECT_EQ(tip->descriptionText->text, "One of your lands gains 20");
    EXPECT_TRUE(Screenshot("e2e-perk-description.png"));
    // While a ready perk is dragged its name stays, far from its slot too.
    MyPlayerPrefs::SetInt(PrefKeys::Perk(2), 3);
    node->abilityTimers[2] = 0;
    ml::Vector2 slot = node->perkRects[2]->GetScreenRect().Center();
    PressAt(slot);
    ASSERT_EQ(CameraController::instance->selectedPerk, 2);
    MoveTo({400, 300});
    EXPECT_EQ(tip->Shown(), 2);
    EXPECT_EQ(tip->nameText->text, "Capacity");
    ReleaseAt({5, 5});
    MoveTo({5, 5});
    EXPECT_EQ(tip->Shown(), -1);
}
