#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"

namespace ml {
class Button;
}

// The skill shop: the player spends coins on the two permanent skills, skill 0 the speed of
// the player's units (world units per second) and skill 1 the production multiplier of the
// player's tiles, 50 levels each, stored as 0..49 under "skill0" and "skill1". The same screen
// sells the removal of interstitial advertisements and, in developer mode, unlocks every level
// and fills the purse. The static tables are what the match reads for the bought levels.
class Shop2 : public ml::ComponentT<Shop2> {
public:
    ml::Handle<ml::Label> coinText;
    std::vector<ml::Handle<ml::Label>> skillDisplayTexts;  // 0: speed, 1: production
    std::vector<ml::Handle<ml::Label>> skillLevelTexts;
    // Each sits inside its upgrade button, whose first child is the label "Max Level" goes to.
    std::vector<ml::Handle<ml::Label>> upgradePriceTexts;
    std::vector<ml::Handle<ml::GameObject>> skillLevelBars;         // scaled to the level's share
    std::vector<ml::Handle<ml::GameObject>> skillLevelUpgradeBars;  // the next level's share
    ml::Handle<ml::Button> removeAdsButton;
    // Controls of UnlockAll and AllMoney; removed before the first frame outside developer mode.
    std::vector<ml::Handle<ml::GameObject>> developerActions;

    static constexpr int kSkillCount = 2;
    static constexpr int32_t kRemoveAdsPrice = 1000;
    static constexpr int32_t kDeveloperMoney = 10000000;
    static constexpr int32_t kDeveloperUnlocked = 100;

    // skillAbilities[skill][level]; each entry is the decimal written in single precision.
    static const std::array<std::vector<float>, 2>& skillAbilities();
    // upgradeCosts[skill][level]: coins to go from `level` to `level + 1`.
    static const std::array<std::vector<int32_t>, 2>& upgradeCosts();

    // Entry L of a skill's ability list, L being the stored level clamped into the list.
    static float PlayerAbility(int skill);
    // The stored level as it is, which a damaged save may hold outside 0..49.
    static int SkillLevel(int skill);
    // Levels that stand in for the bought ones while a replay plays the match it recorded
    // (-1: the store's). Nothing is written to the store.
    static inline std::array<int, kSkillCount> replayLevels{-1, -1};
    // The stored level clamped into 0..49: what the shop shows and upgrades from.
    static int ClampedLevel(int skill);
    // The shown numbers: trunc(speed x 250) and the multiplier in its shortest decimal form.
    static int SpeedNumber(float speed);
    static std::string ShortestDecimal(float value);

    std::string TypeName() const override { return "Shop2"; }
    // Before the first frame: the remove-ads button goes when ads were bought off, the
    // developer actions outside developer mode; then the displays are filled.
    void Start() override;

    // Buys the next level of skill `index` when the player can pay for it; saved at once.
    void UpgradeSkill(int index);
    // Buys off interstitials for 1000 coins; saved at once, and the button goes for good.
    void RemoveAds();
    // Developer: opens 100 levels of the campaign and the election maps (not saved here).
    void UnlockAll();
    // Developer: ten million coins, saved.
    void AllMoney();
    // Loads a scene at once, without the advertising gate.
    void ToScene(int index);
    void UpdateMoney();
    void UpdateSkillDisplays();

private:
    void ShowSkill(size_t i);
};
