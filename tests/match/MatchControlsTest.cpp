#include <gtest/gtest.h>

#include "match/MatchHints.h"
#include "match/Particle2D.h"
#include "match/StrengthBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Scrollbar.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

class PointerTest : public MatchSceneTest {};

TEST_F(PointerTest, PressSelectsOnlyOwnEnabledTiles) {
    Play(Western());
    Tile* ca = TileNamed("California");
    Press(ScreenOf(ca));
    EXPECT_EQ(Controller().selectedTile.Get(), ca);
    EXPECT_TRUE(ca->selected);
    Release(ScreenOf(ca));
    // A press on another team's tile selects nothing and drops the selection.
    Press(ScreenOf(ca));
    Release(ScreenOf(ca));
    Press(ScreenOf(TileNamed("Nevada")));
    EXPECT_FALSE(Controller().selectedTile);
    Release(ScreenOf(TileNamed("Nevada")));
}

TEST_F(PointerTest, ReleaseOverTheSelectedTileSendsNothingAndFarAwaySendsByDirection) {
    Play(Western());
    Tile* ca = TileNamed("California");
    ml::Vector2 at = ScreenOf(ca);
    Press(at);
    Move(ScreenOf(TileNamed("Nevada")));
    Move(at + ml::Vector2{2, 0});
    Release(at + ml::Vector2{2, 0});
    EXPECT_EQ(Units(), 0u) << "back over the selected tile: the target was cleared";
    EXPECT_FALSE(Controller().selectedTile);

    // Far off the map to the right: the neighbour in that direction (Nevada or Arizona) receives.
    ml::Vector2 far = at + ml::Vector2{1200, 0};
    Press(at);
    Move(far);
    Tile* target = Controller().highlightedTile.Get();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target == TileNamed("Nevada") || target == TileNamed("Arizona"))
        << target->gameObject()->name;
    Release(far);
    ASSERT_EQ(Units(), 1u);
    EXPECT_EQ(Node::instance->movingPopulations[0]->destination.Get(), target);
    EXPECT_EQ(ca->currentPopulation, 0);
}

TEST_F(PointerTest, AQuickTapAfterADragSendsNothing) {
    Play(Western());
    Tile* ca = TileNamed("California");
    ml::Vector2 at = ScreenOf(ca);
    Press(at);
    Move(ScreenOf(TileNamed("Nevada")));
    ml::Input::SimulatePointerMove(ScreenOf(TileNamed("Oregon")));  // nothing sent: Oregon is ours
    Press(ScreenOf(TileNamed("Oregon")));
    Release(ScreenOf(TileNamed("Oregon")));
    size_t before = Units();
    Press(at);
    Release(at);
    EXPECT_EQ(Units(), before);
}

TEST_F(PointerTest, ControlsOfTheScreenBlockSelection) {
    Play(Western());
    Node& node = *Node::instance;
    ASSERT_FALSE(node.UIRects.empty());
    ml::RectTransform* pause = node.pauseButton.Get();
    ml::Vector2 p = pause->GetScreenRect().Center();
    EXPECT_TRUE(node.PointInUI(p));
    EXPECT_FALSE(node.PointInUI(ScreenOf(TileNamed("California"))));
}

TEST_F(PointerTest, ACapturedSelectionIsDroppedAndItsReleaseSendsNothing) {
    Play(Western());
    Tile* ca = TileNamed("California");
    Press(ScreenOf(ca));
    Move(ScreenOf(TileNamed("Nevada")));
    ca->SetTeam(Team::Green);
    Move(ScreenOf(TileNamed("Nevada")));
    EXPECT_FALSE(Controller().selectedTile);
    Release(ScreenOf(TileNamed("Nevada")));
    EXPECT_EQ(Units(), 0u);
}

TEST_F(PointerTest, TrackPressesKeepTheCameraHandleDragsMoveIt) {
    // Texas at zoom 0 is wider than the screen, so it scrolls.
    std::string doc =
        R"({"tiles":[{"e":true,"t":1,"tn":"Harris","p":20,"mp":40},{"e":true,"t":2,"tn":"El Paso","p":20,"mp":40}],)"
        R"("templateName":"Texas Counties","mapName":"T","aiDifficulty":1,"playerTeam":"Red","cameraZoom":0,)"
        R"("cameraInitialPosition":0.5})";
    Play(doc);
    ml::Scrollbar* bar = Controller().mapScroller.Get();
    ASSERT_NE(bar, nullptr) << "a wide map keeps its scroll bar";
    EXPECT_LT(bar->GetSize(), 1.f);
    float camX = ml::Camera::main()->transform()->GetPosition().x;
    ml::Rect track = bar->GetComponent<ml::RectTransform>()->GetScreenRect();
    ml::Rect handle = bar->handleRect->GetScreenRect();
    ml::Vector2 trackPoint{track.x + 6, track.Center().y};
    ASSERT_FALSE(handle.Contains(trackPoint));
    Press(trackPoint);
    for (int i = 0; i < 40; ++i) Step(1);
    Release(trackPoint);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(ml::Camera::main()->transform()->GetPosition().x, camX);

    ml::Vector2 grip = handle.Center();
    Press(grip);
    for (int i = 1; i <= 5; ++i) Move(grip + ml::Vector2{-40.f * i, 0});
    Release(grip + ml::Vector2{-200, 0});
    EXPECT_LT(bar->GetValue(), 0.5f);
    EXPECT_LT(ml::Camera::main()->transform()->GetPosition().x, camX);
}

class NodeControlsTest : public MatchSceneTest {};

TEST_F(NodeControlsTest, SpeedTablePauseAndTheOneFrameLateResume) {
    Play(Western());
    Node& node = *Node::instance;
    EXPECT_EQ(ml::Time::timeScale, 1);
    node.gameSpeedMode = 4;
    node.ChangeGameSpeed();
    EXPECT_EQ(ml::Time::timeScale, 8);
    auto* label =
        node.changeSpeedButton->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>();
    EXPECT_EQ(label->text, "8x");
    node.ChangeGameSpeed();
    EXPECT_EQ(ml::Time::timeScale, 0.00001f) << "speed 0 keeps the game moving";
    EXPECT_EQ(label->text, "0x");
    node.PauseGame();
    EXPECT_EQ(ml::Time::timeScale, 0);
    node.ResumeGame();
    EXPECT_EQ(ml::Time::timeScale, 0);
    Step(1);
    EXPECT_EQ(ml::Time::timeScale, 0.00001f);
}

TEST_F(NodeControlsTest, StrengthBarSharesAndAnEmptyMap) {
    Play(Western());
    Node& node = *Node::instance;
    ml::Transform* container = node.strengthBar->ratioBar->transform().GetParent();
    // Neutral (first) holds the grand total, the player's segment (last) its own share.
    EXPECT_FLOAT_EQ(container->GetChild(0)->GetLocalScale().x, 1.f);
    float player = container->GetChild(container->GetChildCount() - 1)->GetLocalScale().x;
    float total = 0, red = 0;
    for (Tile* t : node.map->gameObject()->GetComponentsInChildren<Tile>()) {
        total += t->currentPopulation;
        if (t->team == Team::Red) red += t->currentPopulation;
    }
    EXPECT_NEAR(player, red / total, 1e-5);
    for (Tile* t : node.map->gameObject()->GetComponentsInChildren<Tile>()) t->SetPopulation(0);
    for (Tile* t : node.map->gameObject()->GetComponentsInChildren<Tile>()) t->SetMaxPopulation(0);
    Step(1);
    for (int i = 0; i < container->GetChildCount(); ++i)
        EXPECT_EQ(container->GetChild(i)->GetLocalScale().x, 0.f);
}

TEST_F(NodeControlsTest, RetryOnTheLastLevelReplaysIt) {
    Play(Western("Red", 40));
    ml::LogCapture log;
    Node::instance->RetryLevel();
    Step(2);
    EXPECT_TRUE(log.Contains("interstitial attempted"));
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 1);
    EXPECT_EQ(MapManager::mapIndex, 0);
    ASSERT_TRUE(Node::instance);
    EXPECT_FALSE(Node::instance->gameOver());
}

class PerkDragTest : public MatchSceneTest {
protected:
    void Ready() {
        Node& node = *Node::instance;
        for (auto& t : node.abilityTimers) t = 0;
        if (!node.perksUI->activeSelf()) node.TogglePerks();
        Step(1);
    }
    ml::Vector2 Slot(int i) {
        return Node::instance->perkRects[static_cast<size_t>(i)]->GetScreenRect().Center();
    }
};

TEST_F(PerkDragTest, CoolingOrEmptyPerksCannotBePicked) {
    Play(Western());
    Node& node = *Node::instance;
    MyPlayerPrefs::SetInt(PrefKeys::Perk(0), 3);
    if (!node.perksUI->activeSelf()) node.TogglePerks();
    Step(1);
    Press(Slot(0));
    EXPECT_EQ(Controller().selectedPerk, -1) << "every perk starts a match cooling down";
    Release(Slot(0));
    Ready();
    MyPlayerPrefs::SetInt(PrefKeys::Perk(1), 0);
    Press(Slot(1));
    EXPECT_EQ(Controller().selectedPerk, -1) << "none in stock";
    Release(Slot(1));
    Press(Slot(0));
    EXPECT_EQ(Controller().selectedPerk, 0);
    // Released over empty space: nothing is used and the panel comes back.
    Move({5, 360});
    Release({5, 360});
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 3);
    EXPECT_TRUE(node.perksUI->activeSelf());
    EXPECT_EQ(node.abilityTimers[0], 0);
}

TEST_F(PerkDragTest, ReinforcementKeepsTheLastOwnTile) {
    Play(Western());
    MyPlayerPrefs::SetInt(PrefKeys::Perk(1), 1);
    Ready();
    Tile* ca = TileNamed("California");
    Tile* nv = TileNamed("Nevada");
    int before = ca->currentPopulation;
    Press(Slot(1));
    Move(ScreenOf(ca));
    EXPECT_EQ(Controller().deltaHighlightedTile.Get(), ca);
    Move(ScreenOf(nv));
    EXPECT_EQ(Controller().deltaHighlightedTile.Get(), ca) << "another team's tile is not a target";
    Release(ScreenOf(nv));
    EXPECT_GE(ca->currentPopulation, before + 20);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(1)), 0);
    EXPECT_NEAR(Node::instance->abilityTimers[1], 20, 0.05);
    EXPECT_FALSE(Node::instance->perksUI->activeSelf());
}

TEST_F(PerkDragTest, BombAndCapacityHitAnyTeam) {
    Play(Western());
    MyPlayerPrefs::SetInt(PrefKeys::Perk(0), 1);
    MyPlayerPrefs::SetInt(PrefKeys::Perk(2), 1);
    Ready();
    Tile* nv = TileNamed("Nevada");
    Press(Slot(2));
    Move(ScreenOf(nv));
    Release(ScreenOf(nv));
    EXPECT_EQ(nv->maxPopulation, 30);
    Ready();
    Press(Slot(0));
    Move(ScreenOf(nv));
    Release(ScreenOf(nv));
    EXPECT_EQ(nv->currentPopulation, 0) << "fewer than 25: down to 0";
    EXPECT_EQ(nv->team, Team::Green);
    Step(1);
    bool sparks = false;
    for (auto* root : ml::Engine::Get().SceneRoots()) sparks |= root->GetComponent<Particle2D>() != nullptr;
    EXPECT_TRUE(sparks);
}

// A used perk is gone from the save file at once, not at the next win: leaving the match or a
// killed game must not hand it back.
TEST_F(PerkDragTest, AUsedPerkIsGoneFromTheSaveFileAtOnce) {
    Play(Western());
    MyPlayerPrefs::SetInt(PrefKeys::Perk(0), 2);
    MyPlayerPrefs::SaveData();
    Ready();
    Tile* nv = TileNamed("Nevada");
    Press(Slot(0));
    Move(ScreenOf(nv));
    Release(ScreenOf(nv));
    ASSERT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 1);
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict[PrefKeys::Perk(0)], 1);
}

TEST_F(NodeControlsTest, ASpectatorTileOwnerIsReadAsNeutral) {
    Play(Western("Red", 20, R"(,{"e":true,"t":25,"tn":"Utah","p":3,"mp":9})"));
    EXPECT_EQ(TileNamed("Utah")->team, Team::Neutral);
}

// Two drags back to back: the first one's release and the second one's press may come in one
// frame (a fast player, a slow frame) or in two. Each drag sends, and no tile keeps the aiming
// colours afterwards.
TEST_F(PointerTest, BackToBackDragsEachSendAndLeaveNoAimingColours) {
    for (bool sameFrame : {true, false}) {
        Play(Western());
        Tile* ca = TileNamed("California");
        Tile* nv = TileNamed("Nevada");
        Tile* orr = TileNamed("Oregon");
        Press(ScreenOf(ca));
        Move(ScreenOf(nv));
        ml::Input::SimulatePointerUp(ScreenOf(nv));
        if (!sameFrame) Step(1);
        ml::Input::SimulatePointerDown(ScreenOf(orr));
        Step(2);
        EXPECT_EQ(Controller().selectedTile.Get(), orr);
        Move(ScreenOf(ca));
        Release(ScreenOf(ca));
        EXPECT_EQ(Units(), 2u) << (sameFrame ? "same frame" : "successive frames");
        EXPECT_FALSE(Controller().selectedTile);
        for (const auto& h : Node::instance->MapTiles()) {
            const Tile* t = h.Get();
            EXPECT_FALSE(t->selected) << t->gameObject()->name;
            EXPECT_TRUE(t->GetLandColor() == TeamColor(t->team))
                << t->gameObject()->name << (sameFrame ? " same frame" : " successive frames");
        }
    }
}

// Tap a perk, then tap its target: what phone players try first. The drag still works.
TEST_F(PerkDragTest, ATappedPerkIsArmedAndATapOnATileDropsIt) {
    Play(Western());
    MyPlayerPrefs::SetInt(PrefKeys::Perk(1), 2);
    Ready();
    Tile* ca = TileNamed("California");
    const int before = ca->currentPopulation;
    Press(Slot(1));
    Release(Slot(1));
    EXPECT_EQ(Controller().selectedPerk, 1);
    EXPECT_TRUE(Controller().PerkArmed());
    Step(5);
    // Tapping the armed slot again puts it back; tapping it once more arms it again.
    Press(Slot(1));
    Release(Slot(1));
    EXPECT_EQ(Controller().selectedPerk, -1);
    Press(Slot(1));
    Release(Slot(1));
    ASSERT_TRUE(Controller().PerkArmed());
    // A tap on a tile the perk cannot take (another team's) puts it back unused.
    Press(ScreenOf(TileNamed("Nevada")));
    Release(ScreenOf(TileNamed("Nevada")));
    EXPECT_EQ(Controller().selectedPerk, -1);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(1)), 2);
    Press(Slot(1));
    Release(Slot(1));
    // Press and release within one frame on the target.
    ml::Input::SimulatePointerDown(ScreenOf(ca));
    ml::Input::SimulatePointerUp(ScreenOf(ca));
    Step(1);
    EXPECT_GE(ca->currentPopulation, before + 20);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(1)), 1);
    EXPECT_EQ(Controller().selectedPerk, -1);
    EXPECT_FALSE(Controller().PerkArmed());
    EXPECT_FALSE(Node::instance->hoverPerk->gameObject()->activeSelf());
}

TEST_F(PerkDragTest, TheTooltipClosesWhenTheMatchEndsOrPauses) {
    Play(Western());
    MyPlayerPrefs::SetInt(PrefKeys::Perk(0), 1);
    Ready();
    PerkTooltip* tip = ml::GameObject::Find("PerkTooltip")->GetComponent<PerkTooltip>();
    Move(Slot(0));
    EXPECT_EQ(tip->Shown(), 0);
    Node::instance->PauseGame();
    Step(1);
    EXPECT_EQ(tip->Shown(), -1) << "paused";
    Node::instance->ResumeGame();
    Step(2);
    EXPECT_EQ(tip->Shown(), 0);
    for (const auto& t : Node::instance->MapTiles())
        if (t->team == Team::Red) t->SetTeam(Team::Green);
    Step(1);
    ASSERT_TRUE(Node::instance->gameOver());
    EXPECT_EQ(tip->Shown(), -1) << "over the game-over popup";
}

// Which colour is the player's: "You" under the bar's left end, and a banner at the start.
TEST_F(NodeControlsTest, ThePlayersColourIsNamedOnTheBarAndAtTheStart) {
    Play(Western("Red"));
    StrengthBar& bar = *Node::instance->strengthBar;
    ASSERT_TRUE(bar.youMarker && bar.startBanner);
    EXPECT_TRUE(bar.youMarker->ActiveInHierarchy());
    EXPECT_EQ(bar.youSwatch->color, TeamColor(Team::Red));
    EXPECT_TRUE(bar.startBanner->activeSelf());
    EXPECT_EQ(bar.startBannerText->text, "Your colour: Red");
    Step(static_cast<int>(StrengthBar::kBannerSeconds * 60) + 5);
    EXPECT_FALSE(bar.startBanner->activeSelf()) << "the banner goes after a few seconds";
    EXPECT_TRUE(bar.youMarker->ActiveInHierarchy()) << "the marker stays";

    Play(Western("Spectator"));
    StrengthBar& watched = *Node::instance->strengthBar;
    EXPECT_FALSE(watched.youMarker->activeSelf()) << "nobody is \"you\" in a watched battle";
    EXPECT_FALSE(watched.startBanner->activeSelf());
}

// Units arriving on a tile are drawn under the tile's number, never over it.
TEST_F(PointerTest, ArrivingUnitsNeverHideATilesNumber) {
    Play(Western());
    Tile* ca = TileNamed("California");
    Tile* nv = TileNamed("Nevada");
    Press(ScreenOf(ca));
    Move(ScreenOf(nv));
    Release(ScreenOf(nv));
    ASSERT_EQ(Units(), 1u);
    MovingPopulation* unit = Node::instance->movingPopulations[0].Get();
    const int number = nv->populationText->GetComponent<ml::RectTransform>()->GetCanvas()->sortingOrder;
    for (ml::Canvas* c : unit->gameObject()->GetComponentsInChildren<ml::Canvas>())
        EXPECT_LT(c->sortingOrder, number) << "the unit's number";
    for (ml::SpriteRenderer* s : unit->gameObject()->GetComponentsInChildren<ml::SpriteRenderer>())
        EXPECT_LT(s->sortingOrder, number) << "the unit's disc";
}

TEST_F(NodeControlsTest, PlayingAMapWithoutPlayerLandSaysWhyTheComputerPlaysIt) {
    Play(Western("DarkBrown"));
    StrengthBar& bar = *Node::instance->strengthBar;
    EXPECT_TRUE(bar.startBanner->activeSelf());
    EXPECT_EQ(bar.startBannerText->text, Node::kNoPlayerLandNotice);
    EXPECT_FALSE(bar.youMarker->activeSelf());
}
