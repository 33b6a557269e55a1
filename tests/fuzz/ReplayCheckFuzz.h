#pragma once

#include <string>
#include <string_view>

// The map server's replay checker (tools/replaycheck) on hostile replays. The first byte picks
// how the rest is read: as a replay file (a community map's, on the map of the recorded win in
// tests/data/replays), or as changes to that recorded win: cut, commands reordered, repeated by
// the thousand or moved past the end, sends from lands the player does not own, perks the player
// does not have, huge stocks, longer or shorter steps, a faster claimed time, another result,
// spoiled or missing state hashes. The checker must refuse with a reason or accept only a win
// at the replay's last step in its claimed time, give the same verdict twice, and end.
std::string FuzzReplayCheck(std::string_view bytes);
// Ends the checker's game in this process (the corpus test calls this so later tests start
// clean).
void DropReplayCheckFuzz();
