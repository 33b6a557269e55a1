#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The skill shop's tables: what each level of the two permanent skills gives, and what the
// next level costs. Skill 0 is the player's unit speed (world units per second), skill 1 the
// production multiplier of the player's tiles. Levels are stored as 0..49 under "skill0" and
// "skill1". The shop screen itself is built on top of these.
struct Shop2 {
    // skillAbilities[skill][level]; each entry is the decimal written in single precision.
    static const std::array<std::vector<float>, 2>& skillAbilities();
    // upgradeCosts[skill][level]: coins to go from `level` to `level + 1`.
    static const std::array<std::vector<int32_t>, 2>& upgradeCosts();

    // Entry L of a skill's ability list, L being the stored level (clamped into the list).
    static float PlayerAbility(int skill);
    static int SkillLevel(int skill);
};
