#include "menus/AdGate.h"

#include <cstdint>
#include "menus/AdvertisementManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

namespace Tools {

// Every third pass shows an interstitial when one is loaded and ads were not bought off; the
// scene then changes when it closes. Otherwise the scene changes at once and the count stays,
// so the next pass tries again.
void AttemptShowInterstitial(int loadSceneAfter) {
    ml::Log::Info("interstitial attempted");
    const int32_t passes = MyPlayerPrefs::GetInt(PrefKeys::kPlayAdsTimer);
    MyPlayerPrefs::SetInt(PrefKeys::kPlayAdsTimer, passes < INT32_MAX ? passes + 1 : passes);
    AdvertisementManager* ads = AdvertisementManager::instance.Get();
    if (MyPlayerPrefs::GetInt(PrefKeys::kRemovedAds) == 0 &&
        MyPlayerPrefs::GetInt(PrefKeys::kPlayAdsTimer) >= 3 && ads && ads->InterstitialLoaded()) {
        ml::Log::Info("interstitial loaded");
        // Saved, so the next run does not start with a count that calls for an advertisement.
        MyPlayerPrefs::SetInt(PrefKeys::kPlayAdsTimer, 0);
        MyPlayerPrefs::SaveData();
        AdvertisementManager::sceneAfterShowing = loadSceneAfter;
        ads->interstitialAd->Show();
        return;
    }
    if (loadSceneAfter != -1) ml::LoadScene(loadSceneAfter);
}

}  // namespace Tools
