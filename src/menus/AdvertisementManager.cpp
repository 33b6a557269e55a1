#include "menus/AdvertisementManager.h"

#include <algorithm>
#include <limits>

#include "match/PrefabManager.h"
#include "menus/AdvertisementPopup.h"
#include "menus/Popup.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

namespace {

// Enough for any real campaign; keeps the range's arithmetic far from overflow.
constexpr int kMostLevelsRewarded = 100000;

template <class Ad>
void Retire(std::shared_ptr<Ad>& ad, std::vector<std::shared_ptr<void>>& retired) {
    if (ad) retired.push_back(std::move(ad));
    ad.reset();
}

}  // namespace

void AdvertisementManager::Awake() {
    ml::DontDestroyOnLoad(gameObject());
    if (instance && instance.Get() != this) {
        ml::Destroy(gameObject());
        return;
    }
    instance = this;
}

void AdvertisementManager::Start() {
    if (instance.Get() == this) StartAdvertising();
}

void AdvertisementManager::Update() {
    if (ml::AdvertisingService* service = ml::Advertising::Service()) service->Poll();
    retired_.clear();
}

void AdvertisementManager::StartAdvertising() {
    ml::Log::Info("began initializing ads");
    ml::AdvertisingService* service = ml::Advertising::Service();
    if (!service) return;
    ml::Handle<AdvertisementManager> self(this);
    service->Initialize([self] {
        if (self) self->InitComplete();
    });
}

void AdvertisementManager::InitComplete() {
    ml::AdvertisingService* service = ml::Advertising::Service();
    if (!service) return;
    ml::Handle<AdvertisementManager> self(this);
    Retire(interstitialAd, retired_);
    interstitialAd = service->CreateInterstitial(ml::Advertising::InterstitialUnitId());
    if (interstitialAd) interstitialAd->Load(ml::AdRequest{});
    Retire(rewardedAd, retired_);
    rewardedAd = service->CreateRewarded(ml::Advertising::RewardedUnitId());
    if (interstitialAd) {
        interstitialAd->onAdLoaded = [self] {
            if (self) self->HandleAdLoaded();
        };
        interstitialAd->onAdFailedToLoad = [self] {
            if (self) self->HandleFailedToReceiveAd();
        };
        interstitialAd->onAdOpening = [self] {
            if (self) self->HandleAdOpened();
        };
        interstitialAd->onAdClosed = [self] {
            if (self) self->HandleAdClosed();
        };
    }
    if (rewardedAd) {
        rewardedAd->onAdLoaded = [self] {
            if (self) self->HandleRewardedAdLoaded();
        };
        rewardedAd->onAdFailedToLoad = [self](const std::string& m) {
            if (self) self->HandleRewardedAdFailedToLoad(m);
        };
        rewardedAd->onAdOpening = [self] {
            if (self) self->HandleRewardedAdOpening();
        };
        rewardedAd->onAdFailedToShow = [self](const std::string& m) {
            if (self) self->HandleRewardedAdFailedToShow(m);
        };
        rewardedAd->onUserEarnedReward = [self](const ml::AdReward& r) {
            if (self) self->HandleUserEarnedReward(r);
        };
        rewardedAd->onAdClosed = [self] {
            if (self) self->HandleRewardedAdClosed();
        };
        rewardedAd->Load(ml::AdRequest{});
    }
    initialized = true;
}

void AdvertisementManager::HandleAdLoaded() {
    ml::Log::Info("HandleAdLoaded event received");
}

void AdvertisementManager::HandleFailedToReceiveAd() {
    ml::Log::Info("HandleFailedToReceiveAd event received");
}

void AdvertisementManager::HandleAdOpened() {
    ml::Log::Info("HandleAdOpened event received");
}

void AdvertisementManager::HandleAdClosed() {
    ml::Log::Info("HandleAdClosed event received");
    StartAdvertising();
    if (sceneAfterShowing != -1) {
        ml::LoadScene(sceneAfterShowing);
        sceneAfterShowing = -1;
    }
}

void AdvertisementManager::HandleRewardedAdLoaded() {
    ml::Log::Info("HandleRewardedAdLoaded event received");
}

void AdvertisementManager::HandleRewardedAdFailedToLoad(const std::string& message) {
    ml::Log::Info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdvertisementManager::HandleRewardedAdOpening() {
    ml::Log::Info("HandleRewardedAdOpening event received");
}

void AdvertisementManager::HandleRewardedAdFailedToShow(const std::string& message) {
    ml::Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void AdvertisementManager::HandleUserEarnedReward(const ml::AdReward& reward) {
    rewardPending = false;
    GrantReward();
    std::string amount = std::to_string(reward.amount);
    amount.erase(amount.find_last_not_of('0') + 1);
    if (!amount.empty() && amount.back() == '.') amount.pop_back();
    ml::Log::Info("HandleRewardedAdRewarded event received for " + amount + " " + reward.type);
    StartAdvertising();
}

void AdvertisementManager::HandleRewardedAdClosed() {
    ml::Log::Info("HandleRewardedAdClosed event received");
    if (rewardPending)
        if (ml::GameObject* canvas = ml::GameObject::Find("Canvas"))
            if (auto* offer = canvas->GetComponentInChildren<AdvertisementPopup>())
                offer->ShowWatchToTheEnd();
    rewardPending = false;
    StartAdvertising();
}

int AdvertisementManager::LevelsWon() {
    return std::clamp(MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)), 0, kMostLevelsRewarded);
}

int AdvertisementManager::RewardLowest(int levelsWon) {
    return 5 * std::clamp(levelsWon, 0, kMostLevelsRewarded) + 75;
}

int AdvertisementManager::RewardHighest(int levelsWon) {
    return 7 * std::clamp(levelsWon, 0, kMostLevelsRewarded) + 125;
}

void AdvertisementManager::GrantReward() {
    const int levels = LevelsWon();
    const int amount = ml::Random::Range(RewardLowest(levels), RewardHighest(levels) + 1);
    const int32_t money = MyPlayerPrefs::GetInt(PrefKeys::kMoney);
    // A purse at the top of the number range stays full rather than wrapping round.
    const int32_t paid = money > std::numeric_limits<int32_t>::max() - amount
                             ? std::numeric_limits<int32_t>::max()
                             : money + amount;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, paid);
    MyPlayerPrefs::SaveData();
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->showRewardPopup.Get() : nullptr;
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!tmpl || !canvas) return;
    // One popup at a time: the reward takes the place of the offer (and of an earlier reward).
    for (auto* offer : canvas->GetComponentsInChildren<AdvertisementPopup>()) offer->Dismiss();
    for (auto* p : canvas->GetComponentsInChildren<Popup>())
        if (p->gameObject()->name == tmpl->name) p->Dismiss();
    ml::GameObject* popup = ml::Instantiate(tmpl, &canvas->transform());
    if (auto* p = popup->GetComponent<Popup>(); p && !p->texts.empty() && p->texts[0])
        p->texts[0]->text = std::to_string(amount);
}
