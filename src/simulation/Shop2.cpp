#include "simulation/Shop2.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/Engine.h"
#include "platform/FloatText.h"
#include "platform/ui/Button.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

namespace {

// Each entry is parsed from its decimal text so that it is exactly the single-precision value
// of that decimal, not a sum of steps.
float Decimal(int hundredths) {
    return std::strtof((std::to_string(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") +
                        std::to_string(hundredths % 100))
                           .c_str(),
                       nullptr);
}

std::array<std::vector<float>, 2> BuildAbilities() {
    std::array<std::vector<float>, 2> t;
    for (int level = 0; level < 49; ++level) t[0].push_back(Decimal(30 + level));  // 0.30 .. 0.78
    t[0].push_back(Decimal(80));
    for (int level = 0; level < 49; ++level) t[1].push_back(Decimal(100 + 5 * level));  // 1.00 .. 3.40
    t[1].push_back(Decimal(350));
    return t;
}

std::array<std::vector<int32_t>, 2> BuildCosts() {
    std::array<std::vector<int32_t>, 2> t;
    for (int c = 100; c <= 800; c += 25) t[0].push_back(c);   // levels 0..28
    for (int c = 850; c <= 1300; c += 25) t[0].push_back(c);  // levels 29..47
    t[0].push_back(1350);                                     // level 48
    for (int c = 100; c <= 2500; c += 50) t[1].push_back(c);
    return t;
}

bool ValidSkill(int skill) {
    return skill >= 0 && skill < Shop2::kSkillCount;
}

void ScaleX(const ml::Handle<ml::GameObject>& bar, float x) {
    if (ml::GameObject* g = bar.Get()) g->transform().SetLocalScale({x, 1, 1});
}

}  // namespace

const std::array<std::vector<float>, 2>& Shop2::skillAbilities() {
    static const auto table = BuildAbilities();
    return table;
}

const std::array<std::vector<int32_t>, 2>& Shop2::upgradeCosts() {
    static const auto table = BuildCosts();
    return table;
}

int Shop2::SkillLevel(int skill) {
    if (skill >= 0 && skill < kSkillCount && replayLevels[static_cast<size_t>(skill)] >= 0)
        return replayLevels[static_cast<size_t>(skill)];
    return MyPlayerPrefs::GetInt(PrefKeys::Skill(skill));
}

int Shop2::ClampedLevel(int skill) {
    const auto& list = skillAbilities()[static_cast<size_t>(skill)];
    // A damaged or hand-edited save may hold any number; read the nearest real level.
    return std::clamp(SkillLevel(skill), 0, static_cast<int>(list.size()) - 1);
}

float Shop2::PlayerAbility(int skill) {
    return skillAbilities()[static_cast<size_t>(skill)][static_cast<size_t>(ClampedLevel(skill))];
}

int Shop2::SpeedNumber(float speed) {
    // In single precision, as the table is: 0.32f x 250 is 80, not 79.99.
    const float shown = speed * 250.f;
    return static_cast<int>(shown);
}

std::string Shop2::ShortestDecimal(float value) {
    return ml::FloatText::Shortest(value);
}

void Shop2::Start() {
    if (MyPlayerPrefs::GetInt(PrefKeys::kRemovedAds) == 1)
        if (ml::Button* b = removeAdsButton.Get()) ml::Destroy(b->gameObject());
    if (!Tools::IsDeveloperMode())
        for (auto& g : developerActions)
            if (g) ml::Destroy(g.Get());
    UpdateSkillDisplays();
}

void Shop2::UpgradeSkill(int index) {
    if (!ValidSkill(index)) return;
    const auto& costs = upgradeCosts()[static_cast<size_t>(index)];
    const int level = ClampedLevel(index);
    // A stored level beyond the table is at the top already.
    if (SkillLevel(index) >= static_cast<int>(costs.size()) || level >= static_cast<int>(costs.size()))
        return;
    const int32_t price = costs[static_cast<size_t>(level)];
    const int32_t money = MyPlayerPrefs::GetInt(PrefKeys::kMoney);
    if (money < price) return;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, money - price);
    MyPlayerPrefs::SetInt(PrefKeys::Skill(index), level + 1);
    MyPlayerPrefs::SaveData();
    UpdateSkillDisplays();
}

void Shop2::RemoveAds() {
    const int32_t money = MyPlayerPrefs::GetInt(PrefKeys::kMoney);
    if (money < kRemoveAdsPrice) return;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, money - kRemoveAdsPrice);
    MyPlayerPrefs::SetInt(PrefKeys::kRemovedAds, 1);
    MyPlayerPrefs::SaveData();
    UpdateMoney();
    if (ml::Button* b = removeAdsButton.Get()) ml::Destroy(b->gameObject());
}

void Shop2::UnlockAll() {
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), kDeveloperUnlocked);
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(1), kDeveloperUnlocked);
}

void Shop2::AllMoney() {
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, kDeveloperMoney);
    MyPlayerPrefs::SaveData();
    UpdateMoney();
}

void Shop2::ToScene(int index) {
    ml::LoadScene(index);
}

void Shop2::UpdateMoney() {
    if (ml::Label* l = coinText.Get()) l->text = std::to_string(MyPlayerPrefs::GetInt(PrefKeys::kMoney));
}

void Shop2::UpdateSkillDisplays() {
    UpdateMoney();
    for (size_t i = 0; i < skillLevelTexts.size() && i < static_cast<size_t>(kSkillCount); ++i) ShowSkill(i);
    if (!skillDisplayTexts.empty())
        if (ml::Label* l = skillDisplayTexts[0].Get())
            l->text = Tools::TranslateText("Move ") + std::to_string(SpeedNumber(PlayerAbility(0))) +
                      Tools::TranslateText("km/s");
    if (skillDisplayTexts.size() > 1)
        if (ml::Label* l = skillDisplayTexts[1].Get())
            l->text = Tools::TranslateText("Produce ") + ShortestDecimal(PlayerAbility(1)) +
                      Tools::TranslateText("%/s");
}

// Bars, price or "Max Level", and the level label of one skill.
void Shop2::ShowSkill(size_t i) {
    const int skill = static_cast<int>(i);
    const auto& abilities = skillAbilities()[i];
    const auto& costs = upgradeCosts()[i];
    const int level = ClampedLevel(skill);
    const float top = abilities.back();
    if (i < skillLevelBars.size()) ScaleX(skillLevelBars[i], abilities[static_cast<size_t>(level)] / top);
    ml::Label* price = i < upgradePriceTexts.size() ? upgradePriceTexts[i].Get() : nullptr;
    const bool atTop =
        SkillLevel(skill) >= static_cast<int>(costs.size()) || level >= static_cast<int>(costs.size());
    if (!atTop) {
        if (price) price->text = std::to_string(costs[static_cast<size_t>(level)]);
        if (i < skillLevelUpgradeBars.size())
            ScaleX(skillLevelUpgradeBars[i], abilities[static_cast<size_t>(level) + 1] / top);
    } else if (price) {
        price->gameObject()->SetActive(false);
        ml::Transform* button = price->transform()->GetParent();
        if (button && button->GetChildCount() > 0)
            if (auto* caption = button->GetChild(0)->GetGameObject()->GetComponent<ml::Label>()) {
                caption->text = Tools::TranslateText("Max Level");
                caption->alignment = ml::TextAnchor::MiddleCenter;
            }
        if (button)
            if (auto* b = button->GetGameObject()->GetComponent<ml::Button>()) b->interactable = false;
        if (i < skillLevelUpgradeBars.size()) ScaleX(skillLevelUpgradeBars[i], 1);
    }
    if (i < skillLevelTexts.size())
        if (ml::Label* l = skillLevelTexts[i].Get())
            l->text = Tools::TranslateText("Level ") + std::to_string(level + 1);
}
