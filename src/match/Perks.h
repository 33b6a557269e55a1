#pragma once

#include <array>

#include "platform/Math.h"

class Tile;

// The three single-use perks the player drags from the perk panel onto a tile, with every
// amount in one place. The pointer side (picking a slot, aiming, dropping) is the camera
// controller's; this is what a perk does once dropped.
enum class Perk : int {
    Bomb = 0,            // blows up people on the tile and units near it
    Reinforcements = 1,  // adds people to one of the player's tiles
    Capacity = 2,        // raises a tile's maximum
};

namespace Perks {

inline constexpr int kCount = 3;
// Seconds a perk cools down after use; every perk also starts a match cooling down.
inline constexpr std::array<float, kCount> kCooldowns{15, 20, 20};
inline constexpr int kBombDamage = 25;           // people lost by the tile hit
inline constexpr int kBombCollateralDamage = 7;  // people lost by every unit nearby
inline constexpr int kReinforcements = 20;
inline constexpr int kCapacityGain = 10;
// Coins for one perk and for ten in the perk shop.
inline constexpr std::array<int, kCount> kPrices{25, 30, 25};
inline constexpr std::array<int, kCount> kBulkPrices{200, 250, 200};
inline constexpr int kBulkAmount = 10;

// Whether the perk may be dropped on a tile of `tileTeamIsPlayer` (reinforcements only go to
// the player's own tiles).
bool CanTarget(Perk perk, bool tileTeamIsPlayer);
// Takes one perk from the player's stock and saves the store.
void Take(Perk perk);
// The perk's effect on the tile it was dropped on; `dropPoint` is the world point under the
// pointer (where the bomb's explosion shows).
void Apply(Perk perk, Tile& tile, ml::Vector3 dropPoint);

}  // namespace Perks
