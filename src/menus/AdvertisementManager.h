#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Advertising.h"
#include "platform/Component.h"

// Owns the advertising service's two advertisements for the whole run: creates and loads them,
// hears their events (each logged) and, once a rewarded advertisement was watched to the end,
// pays its coins and shows what was paid. Created with the other run-long objects; the copy made
// by entering the main menu again removes itself. Without an installed service nothing loads, so
// every gate pass changes scene at once.
class AdvertisementManager : public ml::ComponentT<AdvertisementManager> {
public:
    static inline ml::Handle<AdvertisementManager> instance;
    // The scene to load once the interstitial on screen closes; -1 for none.
    static inline int32_t sceneAfterShowing = -1;

    std::shared_ptr<ml::InterstitialAd> interstitialAd;
    std::shared_ptr<ml::RewardedAd> rewardedAd;
    // True once both advertisements were created and asked to load; false again while a
    // rewarded advertisement is on screen, until the next initialisation completes.
    bool initialized = false;
    // A rewarded advertisement is on screen and has not paid yet; closed so, the offer says that
    // watching to the end pays.
    bool rewardPending = false;

    std::string TypeName() const override { return "AdvertisementManager"; }
    // On creation: survives scene loads; a second manager destroys its own object at once.
    void Awake() override;
    // Before the first frame: StartAdvertising.
    void Start() override;
    // Lets the service raise its events, then frees advertisements replaced since.
    void Update() override;

    // (Re)initialises the service; InitComplete runs when it reports completion.
    void StartAdvertising();
    void InitComplete();

    bool InterstitialLoaded() const { return interstitialAd && interstitialAd->IsLoaded(); }
    bool RewardedLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }

    void HandleAdLoaded();
    void HandleFailedToReceiveAd();
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward(const ml::AdReward& reward);
    void HandleRewardedAdClosed();

    // The coins a rewarded advertisement pays with `levelsWon` campaign levels won: 5L + 75 to
    // 7L + 125, both included.
    static int RewardLowest(int levelsWon);
    static int RewardHighest(int levelsWon);
    // The campaign levels won as the reward reads them (a damaged save's negative count as 0).
    static int LevelsWon();

private:
    // Pays a drawn amount, saves and shows the reward popup.
    void GrantReward();
    // Old advertisements are kept until the frame is over: their own event may be running.
    std::vector<std::shared_ptr<void>> retired_;
};
