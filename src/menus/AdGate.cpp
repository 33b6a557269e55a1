#include "menus/AdGate.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

namespace Tools {

// Until the advertising service exists the gate counts the scene switches an interstitial
// would be considered for, and goes on at once.
void AttemptShowInterstitial(int loadSceneAfter) {
    ml::Log::Info("interstitial attempted");
    MyPlayerPrefs::SetInt(PrefKeys::kPlayAdsTimer, MyPlayerPrefs::GetInt(PrefKeys::kPlayAdsTimer) + 1);
    ml::LoadScene(loadSceneAfter);
}

}  // namespace Tools
