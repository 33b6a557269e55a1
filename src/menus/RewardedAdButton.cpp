#include "menus/RewardedAdButton.h"

#include "match/PrefabManager.h"
#include "menus/AdvertisementManager.h"
#include "menus/LockedHint.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

void RewardedAdButton::Start() {
    rewardButton = GetComponent<ml::Button>();
    if (rewardButton) rewardButton->interactable = false;
    LockedHint::Attach(rewardButton.Get(), MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) > 0
                                               ? TR("No advertisement is ready yet. Try again in a moment.")
                                               : TR("Win the tutorial first"));
}

void RewardedAdButton::Update() {
    ml::Button* b = rewardButton.Get();
    AdvertisementManager* ads = AdvertisementManager::instance.Get();
    if (b && !b->interactable && MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) > 0 && ads &&
        ads->initialized && ads->RewardedLoaded())
        b->interactable = true;
}

void RewardedAdButton::SpawnPopup() {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->showAdPopup.Get() : nullptr;
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (tmpl && canvas) ml::Instantiate(tmpl, &canvas->transform());
}
