#include "menus/AdvertisementPopup.h"

#include "menus/AdvertisementManager.h"
#include "playerdata/Tools.h"

void AdvertisementPopup::Start() {
    const int levels = AdvertisementManager::LevelsWon();
    if (ml::Label* l = rewardText.Get())
        l->text = std::to_string(AdvertisementManager::RewardLowest(levels)) + "-" +
                  std::to_string(AdvertisementManager::RewardHighest(levels));
}

void AdvertisementPopup::WatchAd() {
    AdvertisementManager* ads = AdvertisementManager::instance.Get();
    if (!ads || !ads->RewardedLoaded()) return;
    ads->initialized = false;
    ads->rewardPending = true;
    if (ml::Label* n = noteText.Get()) n->text.clear();
    ads->rewardedAd->Show();
}

void AdvertisementPopup::ShowWatchToTheEnd() {
    if (ml::Label* n = noteText.Get())
        n->text = Tools::TranslateText("The coins come when the advertisement is watched to the end.");
}
