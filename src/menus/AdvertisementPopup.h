#pragma once

#include <string>

#include "menus/Popup.h"

// The offer of coins for watching a rewarded advertisement: shows the range the reward is drawn
// from and starts the advertisement. It stays open until dismissed.
class AdvertisementPopup : public ml::ComponentT<AdvertisementPopup, Popup> {
public:
    ml::Handle<ml::Label> rewardText;
    ml::Handle<ml::Label> noteText;  // empty until an advertisement was closed before it paid

    std::string TypeName() const override { return "AdvertisementPopup"; }
    // Before the first frame: the range, "75-125" with no campaign level won.
    void Start() override;
    // Shows the rewarded advertisement when one is loaded; nothing otherwise.
    void WatchAd();
    // After an advertisement closed early: says that only one watched to the end pays.
    void ShowWatchToTheEnd();
};
