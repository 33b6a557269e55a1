#pragma once

// The gate every "leave for another scene" passes through after a match and from some popups:
// it may show an interstitial advertisement first, then loads the scene.
namespace Tools {

void AttemptShowInterstitial(int loadSceneAfter);

}  // namespace Tools
