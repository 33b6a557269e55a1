#include <gtest/gtest.h>

#include "maps/LevelSelect.h"
#include "match/CameraController.h"
#include "match/Node.h"
#include "match/Shop1.h"
#include "menus/AdGate.h"
#include "menus/AdvertisementManager.h"
#include "menus/AdvertisementPopup.h"
#include "menus/HouseAds.h"
#include "menus/MenuManager.h"
#include "menus/ReviewDialog.h"
#include "menus/RewardedAdButton.h"
#include "platform/Advertising.h"
#include "platform/Notifications.h"
#include "platform/Review.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/PrefKeys.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Shop2.h"
#include "support/AppFixture.h"

namespace {

// The reminder goes nowhere during tests.
struct NoReminders : ml::NotificationService {
    std::string RegisterChannel(const ml::NotificationChannel&) override { return {}; }
    std::string Send(const ml::Notification&, const std::string&) override { return {}; }
};

}  // namespace

// The whole game with the desktop's own advertising service, from a fresh install whose tutorial
// the test marks as won.
class ShopsE2ETest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AdvertisementManager::sceneAfterShowing = -1;
        GameScenes::InstallDesktopServices();
        ml::Notifications::SetService(std::make_unique<NoReminders>());
    }
    void TearDown() override {
        AppTest::TearDown();
        ml::Advertising::SetService(nullptr);
        ml::Notifications::SetService(nullptr);
        ml::Review::SetService(nullptr);
    }
    // The menu of a player who has won the tutorial.
    void MenuAfterTutorial() {
        GameScenes::Boot();
        Frames(2);
        MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 1);
        ml::LoadScene(GameScenes::kMainMenu);
        Frames(3);
    }
    static ml::Button* Named(const std::string& path) {
        ml::GameObject* g = ml::GameObject::Find(path.substr(0, path.find('/')));
        if (!g) return nullptr;
        if (path.find('/') != std::string::npos) {
            ml::Transform* t = g->transform().Find(path.substr(path.find('/') + 1));
            g = t ? t->GetGameObject() : nullptr;
        }
        return g ? g->GetComponent<ml::Button>() : nullptr;
    }
    void ClickButton(ml::Button* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->interactable);
        Click(CentreOf(b));
        Frames(2);
    }
    template <class T>
    static T* OnCanvas() {
        ml::GameObject* c = ml::GameObject::Find("Canvas");
        return c ? c->GetComponentInChildren<T>() : nullptr;
    }
    // Level select from the menu, the tutorial map chosen, and Play.
    void PlayTutorialFromTheMenu() {
        ClickButton(ButtonWithText("Play"));
        LevelSelect* levels = OnCanvas<LevelSelect>();
        ASSERT_NE(levels, nullptr);
        levels->categoryDropdown->SetValue(0);
        levels->levelSelectDropdown->SetValue(0);
        Frames(1);
        ClickButton(levels->playButton.Get());
        Frames(2);
        ASSERT_TRUE(Node::instance);
    }
};

TEST_F(ShopsE2ETest, BombBoughtInTheShopIsUsedInAMatch) {
    MenuAfterTutorial();
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 250);
    ClickButton(ButtonWithText("Perk Shop"));
    Shop1* shop = OnCanvas<Shop1>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->perkOwnedTexts[0]->text, "Owned: 5");
    ClickButton(Named("Perk0/Buy+1"));
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 6);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 225);
    EXPECT_EQ(shop->perkOwnedTexts[0]->text, "Owned: 6");
    EXPECT_EQ(shop->coinText->text, "225");
    // Ten at once costs 200; then 25 coins cannot buy ten more.
    ClickButton(Named("Perk0/Buy+10"));
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 16);
    ClickButton(Named("Perk0/Buy+10"));
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 16);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 25);
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict["perk0"], 16) << "saved at once";

    ClickButton(Named("BackButton"));
    ASSERT_NE(OnCanvas<MenuManager>(), nullptr);
    PlayTutorialFromTheMenu();
    Node* node = Node::instance.Get();
    ml::Time::timeScale = 8;
    Frames(60 * 3);  // every cooldown is over
    ml::Time::timeScale = 1;
    Click(CentreOf(node->perksButton->GetComponent<ml::Button>()));
    ASSERT_TRUE(node->perksUI->activeSelf());
    ml::Label* count =
        node->perkRects[0]->transform()->GetChild(2)->GetGameObject()->GetComponent<ml::Label>();
    EXPECT_EQ(count->text, "x16");
    Tile* nevada = TileNamed("Nevada");
    ml::Vector2 slot = node->perkRects[0]->GetScreenRect().Center();
    Drag(slot, ScreenOf(nevada->PivotPosition()));
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Perk(0)), 15);
    Frames(1);
    EXPECT_EQ(count->text, "x15");
}

TEST_F(ShopsE2ETest, UpgradedSpeedCarriesThePlayersUnitsFaster) {
    MenuAfterTutorial();
    MyPlayerPrefs::SetInt("money", 100000);
    ClickButton(ButtonWithText("Skill Shop"));
    Shop2* shop = OnCanvas<Shop2>();
    ASSERT_NE(shop, nullptr);
    for (int i = 0; i < 10; ++i) ClickButton(Named("Skill0/Upgrade"));
    EXPECT_EQ(MyPlayerPrefs::GetInt("skill0"), 10);
    EXPECT_EQ(shop->skillLevelTexts[0]->text, "Level 11");
    EXPECT_EQ(shop->skillDisplayTexts[0]->text, "Move 100km/s");
    ClickButton(Named("Skill1/Upgrade"));
    EXPECT_EQ(shop->skillDisplayTexts[1]->text, "Produce 1.05%/s");
    ClickButton(Named("BackButton"));
    PlayTutorialFromTheMenu();

    // A send from California to Nevada: the unit covers 0.40 world units per second of game time.
    Tile* california = TileNamed("California");
    Tile* nevada = TileNamed("Nevada");
    Drag(ScreenOf(california->PivotPosition()), ScreenOf(nevada->PivotPosition()));
    Node* node = Node::instance.Get();
    ASSERT_FALSE(node->movingPopulations.empty());
    MovingPopulation* unit = node->movingPopulations.front().Get();
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->speed, 0.40f);
    const ml::Vector3 from = unit->transform()->GetPosition();
    const double start = ml::Time::time;
    Frames(30);
    ASSERT_TRUE(node->movingPopulations.front()) << "still on its way";
    const float covered = (unit->transform()->GetPosition().XY() - from.XY()).Magnitude();
    EXPECT_NEAR(covered / static_cast<float>(ml::Time::time - start), 0.40f, 0.01f);
    // The production skill: the player's tiles grow with 1.05, the others at the map's pace.
    const float expected = 1.f / (static_cast<float>(california->maxPopulation) / 60.f * 1.05f);
    EXPECT_FLOAT_EQ(california->growthInterval, expected);
    EXPECT_NE(nevada->growthInterval, 1.f / (static_cast<float>(nevada->maxPopulation) / 60.f * 1.05f));
}

TEST_F(ShopsE2ETest, ShopsInEnglishHindiAndArabic) {
    MenuAfterTutorial();
    MyPlayerPrefs::SetInt("skill0", 20);
    MyPlayerPrefs::SetInt("skill1", 49);
    MyPlayerPrefs::SetInt("money", 1234);
    struct Case {
        const char* language;
        const char* owned;
        const char* maxLevel;
    } cases[] = {{"English", "Owned: 5", "Max Level"},
                 {"Hindi", "आपके पास: 5", "अधिकतम स्तर"},
                 {"Arabic", "لديك: 5", "أقصى مستوى"}};
    for (auto c : cases) {
        MyPlayerPrefs::SetString("language", c.language);
        ml::LoadScene(GameScenes::kPerkShop);
        Frames(3);
        EXPECT_EQ(OnCanvas<Shop1>()->perkOwnedTexts[0]->text, c.owned);
        EXPECT_TRUE(Screenshot(std::string("e2e-perk-shop-") + c.language + ".png"));
        ml::LoadScene(GameScenes::kSkillShop);
        Frames(3);
        ml::Transform* caption = Named("Skill1/Upgrade")->transform()->GetChild(0);
        EXPECT_EQ(caption->GetGameObject()->GetComponent<ml::Label>()->text, c.maxLevel);
        EXPECT_TRUE(Screenshot(std::string("e2e-skill-shop-") + c.language + ".png"));
    }
}

TEST_F(ShopsE2ETest, HouseAdvertisementsRewardAndInterstitial) {
    MenuAfterTutorial();
    ml::Button* freeCoins = Named("FreeCoins");
    ASSERT_NE(freeCoins, nullptr);
    Frames(3);
    EXPECT_TRUE(freeCoins->interactable) << "the house advertisement loaded";
    for (auto& b : OnCanvas<MenuManager>()->initiallyDisabledButtons) EXPECT_TRUE(b->interactable);
    EXPECT_TRUE(Screenshot("e2e-main-menu-full.png"));

    ClickButton(freeCoins);
    AdvertisementPopup* offer = OnCanvas<AdvertisementPopup>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->rewardText->text, "80-132");
    EXPECT_TRUE(Screenshot("e2e-rewarded-popup.png"));
    const int before = MyPlayerPrefs::GetInt("money");
    ClickButton(ButtonWithText("Watch"));
    ASSERT_NE(ml::GameObject::Find("HouseAdCanvas"), nullptr);
    Frames(60);
    EXPECT_TRUE(Screenshot("e2e-house-rewarded.png"));
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), before) << "pays only once the countdown has run out";
    Step(20, 0.3);  // six seconds in long frames
    const int paid = MyPlayerPrefs::GetInt("money") - before;
    EXPECT_GE(paid, 80);
    EXPECT_LE(paid, 132);
    ClickButton(Named("HouseAdCanvas/CloseAd"));
    EXPECT_EQ(ml::GameObject::Find("HouseAdCanvas"), nullptr);
    EXPECT_TRUE(Screenshot("e2e-reward-popup.png"));
    EXPECT_EQ(OnCanvas<AdvertisementPopup>(), nullptr) << "the reward took the offer's place";
    ClickButton(ButtonWithText("OK"));

    // The third gate pass shows a house interstitial; its close button comes after a few seconds
    // and closing it leads on to the scene asked for.
    Frames(3);
    MyPlayerPrefs::SetInt("playAdsTimer", 2);
    Tools::AttemptShowInterstitial(GameScenes::kLevelSelect);
    Frames(2);
    ASSERT_NE(ml::GameObject::Find("HouseAdCanvas"), nullptr);
    ml::Button* close = Named("HouseAdCanvas/CloseAd");
    EXPECT_TRUE(close == nullptr || !close->gameObject()->ActiveInHierarchy()) << "no close button at first";
    Step(11, 0.3);
    EXPECT_TRUE(Screenshot("e2e-house-interstitial.png"));
    ClickButton(Named("HouseAdCanvas/CloseAd"));
    Frames(3);
    EXPECT_NE(OnCanvas<LevelSelect>(), nullptr);
}

TEST_F(ShopsE2ETest, ReviewDialogOnceAfterFiveMatchStarts) {
    ml::Review::SetService(std::make_unique<DesktopReview>("https://example.org/rate"));
    MenuAfterTutorial();
    EXPECT_EQ(ml::GameObject::Find("ReviewCanvas"), nullptr);
    MyPlayerPrefs::SetInt("reviewTime", 5);
    ml::LoadScene(GameScenes::kMainMenu);
    Frames(3);
    ASSERT_NE(ml::GameObject::Find("ReviewCanvas"), nullptr);
    EXPECT_EQ(MyPlayerPrefs::GetInt("reviewTime"), 100);
    EXPECT_TRUE(Screenshot("e2e-review-dialog.png"));
    ClickButton(ButtonWithText("Not now"));
    EXPECT_EQ(ml::GameObject::Find("ReviewCanvas"), nullptr);
    ml::LoadScene(GameScenes::kMainMenu);
    Frames(3);
    EXPECT_EQ(ml::GameObject::Find("ReviewCanvas"), nullptr) << "asked once";
}
