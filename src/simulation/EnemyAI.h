#pragma once

#include <vector>

class Tile;

// The computer's decisions for the tiles it steers (and for every tile of the menu's demo map):
// at a tile's decision point it finds the nearest enemy through the tile's own territory, then
// either moves strength toward the front or attacks, after a delay set by the difficulty.
class EnemyAI {
public:
    // One decision of `tile`; may start a delayed send on the tile.
    static void Decide(Tile& tile);
    // Sets the tile's nearestEnemy and pathToNearestEnemy (the neighbour to send through) by a
    // breadth-first search over own tiles; neutral land counts only when nothing else is found
    // or it is a weak neighbour. Allocates nothing once its lists have grown to the map's size.
    static void FindNearestEnemy(Tile& tile);
    // Picks the first usable enemy of `foundEnemies` and walks the search's origin marks back to
    // the neighbour of `tile` it is reached through. False when none qualifies.
    static bool TraceEnemy(Tile& tile, const std::vector<Tile*>& foundEnemies, bool includeNeutral);
    // Makes `enemy` the tile's target, with the neighbour it is reached through by the last
    // search's origin marks.
    static void SetTarget(Tile& tile, Tile* enemy);
    // Seconds a computer tile waits before it sends, before the random spread.
    static float CalculateDifficultyDelay(int difficulty);
};
