#include <gtest/gtest.h>

#include <algorithm>

#include "match/PrefabManager.h"
#include "menus/AdGate.h"
#include "menus/AdvertisementManager.h"
#include "menus/AdvertisementPopup.h"
#include "menus/RewardedAdButton.h"
#include "platform/Canvas.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "playerdata/MyPlayerPrefs.h"
#include "scenes/GameScenes.h"
#include "scenes/Prefabs.h"
#include "support/EngineFixture.h"
#include "support/ScopedPlayerPrefs.h"
#include "support/ScriptedAds.h"

using ml::LogCapture;

// The advertising manager and the template holder on the headless engine with the scripted
// service; scenes 0 to 5 are empty scenes with a "Canvas", so a gate pass shows as a scene change.
class AdvertisingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AdvertisementManager::sceneAfterShowing = -1;
        auto service = std::make_unique<ScriptedAds>();
        ads = service->record;
        ml::Advertising::SetService(std::move(service));
        ml::Advertising::SetDefaultUnitIds("unit-i", "unit-r");
        for (int i = 0; i <= 5; ++i)
            ml::Engine::Get().RegisterScene(i, "Scene", [] { ml::GameObject::Create("Canvas"); });
        ml::GameObject* holder = ml::GameObject::Create("PrefabManager");
        BuildPrefabs(*holder->AddComponent<PrefabManager>());
        ml::GameObject* manager = ml::GameObject::Create("AdvertisementManager");
        manager->AddComponent<AdvertisementManager>();
        ml::Engine::Get().LoadSceneNow(0);
        Step(1);
    }
    void TearDown() override {
        ml::Engine::Get().Reset();
        ml::Advertising::SetService(nullptr);
        EngineTest::TearDown();
    }
    static AdvertisementManager* Manager() { return AdvertisementManager::instance.Get(); }
    static int Scene() { return ml::Engine::Get().ActiveSceneIndex(); }
    void Ready() {
        ScriptedAds::CompleteInit(*ads);
        ScriptedAds::LoadBoth(*ads);
    }
    template <class T>
    static T* InCanvas() {
        ml::GameObject* c = ml::GameObject::Find("Canvas");
        return c ? c->GetComponentInChildren<T>() : nullptr;
    }

    ScopedPlayerPrefs prefs;
    std::shared_ptr<ScriptedAds::Record> ads;
};

TEST_F(AdvertisingTest, StartsOnceCreatesBothAdsAndASecondManagerRemovesItself) {
    EXPECT_EQ(ads->initializations, 1);
    EXPECT_FALSE(Manager()->initialized);
    ml::GameObject::Create("AdvertisementManager")->AddComponent<AdvertisementManager>();
    Step(2);
    EXPECT_EQ(ads->initializations, 1) << "the copy started nothing";
    LogCapture log;
    Ready();
    EXPECT_TRUE(Manager()->initialized);
    EXPECT_EQ(ads->interstitial->unit, "unit-i");
    EXPECT_EQ(ads->rewarded->unit, "unit-r");
    EXPECT_EQ(ads->interstitial->loads, 1);
    EXPECT_EQ(ads->rewarded->loads, 1);
    EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
    EXPECT_TRUE(log.Contains("HandleRewardedAdLoaded event received"));
    ads->rewarded->onAdFailedToLoad("no fill");
    ads->interstitial->onAdFailedToLoad();
    EXPECT_TRUE(log.Contains("HandleRewardedAdFailedToLoad event received with message: no fill"));
    EXPECT_TRUE(log.Contains("HandleFailedToReceiveAd event received"));
    // The manager survives scene loads.
    ml::LoadScene(3);
    Step(1);
    EXPECT_NE(Manager(), nullptr);
}

TEST_F(AdvertisingTest, EveryThirdGatePassShowsAnInterstitialAndTheSceneFollowsItsClose) {
    Ready();
    LogCapture log;
    Tools::AttemptShowInterstitial(1);
    Step(1);
    EXPECT_EQ(Scene(), 1);
    Tools::AttemptShowInterstitial(3);
    Step(1);
    EXPECT_EQ(Scene(), 3);
    EXPECT_EQ(ads->interstitial->shows, 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 2);
    MyPlayerPrefs::SaveData();  // as a purchase would: the count of two reaches the file
    ml::InterstitialAd* shown = ads->interstitial;
    Tools::AttemptShowInterstitial(0);
    Step(1);
    EXPECT_EQ(Scene(), 3) << "waits for the close";
    EXPECT_EQ(ads->interstitial->shows, 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 0);
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict["playAdsTimer"], 0)
        << "the reset is saved, so the next session does not open with an advertisement";
    EXPECT_TRUE(log.Contains("interstitial loaded"));
    shown->onAdOpening();
    shown->onAdClosed();
    Step(1);
    EXPECT_EQ(Scene(), 0);
    EXPECT_EQ(AdvertisementManager::sceneAfterShowing, -1);
    EXPECT_TRUE(log.Contains("HandleAdOpened event received"));
    EXPECT_TRUE(log.Contains("HandleAdClosed event received"));
    EXPECT_EQ(ads->initializations, 2) << "closing starts the service again";
    const std::vector<std::string> lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "interstitial attempted"), 3);
}

TEST_F(AdvertisingTest, GateWithoutAShowableInterstitial) {
    struct Case {
        const char* what;
        bool loaded;
        int removedAds;
        int timerBefore;
    } cases[] = {
        {"never loaded", false, 0, 2},
        {"ads bought off", true, 1, 7},
        {"too soon", true, 0, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        Ready();
        ads->interstitial->loaded = c.loaded;
        MyPlayerPrefs::SetInt("removedAds", c.removedAds);
        MyPlayerPrefs::SetInt("playAdsTimer", c.timerBefore);
        Tools::AttemptShowInterstitial(2);
        Step(1);
        EXPECT_EQ(Scene(), 2);
        EXPECT_EQ(ads->interstitial->shows, 0);
        EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), c.timerBefore + 1) << "the count goes on";
        ml::LoadScene(0);
        Step(1);
    }
}

TEST_F(AdvertisingTest, StayingInTheSceneAndAnInterstitialThatNeverCloses) {
    Ready();
    MyPlayerPrefs::SetInt("playAdsTimer", 2);
    ml::LoadScene(4);
    Step(1);
    Tools::AttemptShowInterstitial(-1);
    ads->interstitial->onAdClosed();
    Step(2);
    EXPECT_EQ(Scene(), 4) << "-1 stays";
    // Shown but never closed: the player stays where they are and the scene's own exits work.
    ScriptedAds::CompleteInit(*ads);
    ScriptedAds::LoadBoth(*ads);
    MyPlayerPrefs::SetInt("playAdsTimer", 2);
    Tools::AttemptShowInterstitial(1);
    Step(5);
    EXPECT_EQ(Scene(), 4);
    ml::LoadScene(5);
    Step(1);
    EXPECT_EQ(Scene(), 5);
}

TEST_F(AdvertisingTest, RewardRangeShownAndPaid) {
    struct Case {
        int levels;
        const char* shown;
        int lowest, highest;
    } cases[] = {{0, "75-125", 75, 125}, {10, "125-195", 125, 195}, {-3, "75-125", 75, 125}};
    for (auto c : cases) {
        SCOPED_TRACE(c.levels);
        MyPlayerPrefs::SetInt("levelsUnlocked0", c.levels);
        ml::Instantiate(PrefabManager::instance->showAdPopup.Get(),
                        &ml::GameObject::Find("Canvas")->transform());
        Step(1);
        AdvertisementPopup* popup = InCanvas<AdvertisementPopup>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->rewardText->text, c.shown);
        int low = INT32_MAX, high = 0;
        for (int i = 0; i < 120; ++i) {
            MyPlayerPrefs::SetInt("money", 1000);
            Manager()->HandleUserEarnedReward({10, "coins"});
            int paid = MyPlayerPrefs::GetInt("money") - 1000;
            low = std::min(low, paid);
            high = std::max(high, paid);
        }
        EXPECT_GE(low, c.lowest);
        EXPECT_LE(high, c.highest);
        EXPECT_LT(low, c.lowest + 10) << "the whole range is drawn";
        EXPECT_GT(high, c.highest - 10);
        EXPECT_EQ(MyPlayerPrefs::LoadData().intDict["money"], MyPlayerPrefs::GetInt("money")) << "saved";
        popup->Dismiss();
        ml::LoadScene(0);
        Step(1);
    }
}

TEST_F(AdvertisingTest, WatchingARewardedAdPaysOnceAndShowsThePopup) {
    MyPlayerPrefs::SetInt("levelsUnlocked0", 1);
    ml::GameObject* button =
        ml::GameObject::Create("FreeCoins", &ml::GameObject::Find("Canvas")->transform());
    auto* b = button->AddComponent<ml::Button>();
    button->AddComponent<RewardedAdButton>();
    Step(2);
    EXPECT_FALSE(b->interactable) << "nothing loaded yet";
    Ready();
    Step(1);
    EXPECT_TRUE(b->interactable);
    button->GetComponent<RewardedAdButton>()->SpawnPopup();
    Step(1);
    AdvertisementPopup* popup = InCanvas<AdvertisementPopup>();
    ASSERT_NE(popup, nullptr);
    ScriptedAds::Rewarded* shown = ads->rewarded;
    popup->WatchAd();
    EXPECT_EQ(shown->shows, 1);
    EXPECT_FALSE(Manager()->initialized);
    LogCapture log;
    MyPlayerPrefs::SetInt("money", 0);
    shown->onAdOpening();
    shown->onUserEarnedReward({3, "coins"});
    shown->onAdClosed();
    Step(1);
    const int paid = MyPlayerPrefs::GetInt("money");
    EXPECT_GE(paid, 80);
    EXPECT_LE(paid, 132);
    EXPECT_TRUE(log.Contains("HandleRewardedAdRewarded event received for 3 coins"));
    EXPECT_TRUE(log.Contains("HandleRewardedAdClosed event received"));
    // The reward popup takes the offer's place and shows the amount as its first text.
    const std::vector<Popup*> open = ml::GameObject::Find("Canvas")->GetComponentsInChildren<Popup>();
    ASSERT_EQ(open.size(), 1u) << "one popup at a time";
    ASSERT_FALSE(open[0]->texts.empty());
    EXPECT_EQ(open[0]->texts[0]->text, std::to_string(paid));
    EXPECT_EQ(InCanvas<AdvertisementPopup>(), nullptr);
    EXPECT_TRUE(b->interactable) << "the button stays usable for the scene";
    // A show that fails, or an advertisement that never loads, pays nothing.
    ScriptedAds::CompleteInit(*ads);
    ads->rewarded->onAdFailedToShow("busy");
    EXPECT_TRUE(log.Contains("HandleRewardedAdFailedToShow event received with message: busy"));
    button->GetComponent<RewardedAdButton>()->SpawnPopup();
    Step(1);
    popup = InCanvas<AdvertisementPopup>();
    ASSERT_NE(popup, nullptr);
    popup->WatchAd();
    EXPECT_EQ(ads->rewarded->shows, 0) << "not loaded";
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), paid);
}

TEST_F(AdvertisingTest, RewardedButtonWaitsForTheTutorial) {
    Ready();
    ml::GameObject* button =
        ml::GameObject::Create("FreeCoins", &ml::GameObject::Find("Canvas")->transform());
    auto* b = button->AddComponent<ml::Button>();
    button->AddComponent<RewardedAdButton>();
    Step(3);
    EXPECT_FALSE(b->interactable);
    MyPlayerPrefs::SetInt("levelsUnlocked0", 1);
    Step(1);
    EXPECT_TRUE(b->interactable);
}

TEST_F(AdvertisingTest, NoServiceMeansNoAdvertisementsAndEveryGateChangesScene) {
    ml::Advertising::SetService(nullptr);
    ml::GameObject::Find("AdvertisementManager");
    MyPlayerPrefs::SetInt("playAdsTimer", 5);
    Tools::AttemptShowInterstitial(3);
    Step(1);
    EXPECT_EQ(Scene(), 3);
}

// Closed before its countdown ran out, an advertisement pays nothing, and the offer says why.
TEST_F(AdvertisingTest, AnAdvertisementClosedEarlySaysThatWatchingToTheEndPays) {
    MyPlayerPrefs::SetInt("levelsUnlocked0", 1);
    Ready();
    ml::Instantiate(PrefabManager::instance->showAdPopup.Get(), &ml::GameObject::Find("Canvas")->transform());
    Step(1);
    AdvertisementPopup* offer = InCanvas<AdvertisementPopup>();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->noteText);
    EXPECT_EQ(offer->noteText->text, "");
    MyPlayerPrefs::SetInt("money", 0);
    offer->WatchAd();
    ads->rewarded->onAdClosed();
    Step(1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 0);
    EXPECT_EQ(offer->noteText->text, "The coins come when the advertisement is watched to the end.");
}

// The coin beside an amount keeps clear of its digits.
TEST_F(AdvertisingTest, TheCoinKeepsItsDistanceFromTheAmount) {
    for (ml::GameObject* tmpl :
         {PrefabManager::instance->showAdPopup.Get(), PrefabManager::instance->showRewardPopup.Get()}) {
        ml::GameObject* popup = ml::Instantiate(tmpl, &ml::GameObject::Find("Canvas")->transform());
        ml::RectTransform* coin = nullptr;
        ml::RectTransform* amount = nullptr;
        for (auto* rt : popup->GetComponentsInChildren<ml::RectTransform>()) {
            if (rt->gameObject()->name == "Coin") coin = rt;
            if (rt->gameObject()->name == "Amount") amount = rt;
        }
        ASSERT_TRUE(coin && amount) << tmpl->name;
        const ml::Rect c = coin->GetCanvasRect(), a = amount->GetCanvasRect();
        EXPECT_GE(a.x - (c.x + c.width), 10) << tmpl->name;
    }
}
