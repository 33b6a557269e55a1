#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the match asks of the screens built above it when the player leaves or the match ends.
// The match scene's builder fills these in from the menus; an empty entry is logged and skipped.
struct MatchExits {
    // Leaves for another scene through the advertising gate.
    std::function<void(int scene)> leaveTo;
    // Shows the end-of-match popup: its title, its button's caption and whether the button
    // plays the next level (else the same map again).
    std::function<void(const std::string& title, const std::string& button, bool isNextLevel)> showGameOver;
    // Shows on that popup the coins a win paid.
    std::function<void(int coins)> showCoinsWon;
    // Shows on that popup, after a loss, the line that says what turned the match.
    std::function<void(const std::string& reason)> showLossReason;
    // Shows on that popup, after a win, that it was the player's fastest on this map.
    std::function<void()> showNewBest;
    // Offers on that popup, after a win, to send the kept fastest win on the map (by its
    // document hash) to the map server as a record.
    std::function<void(uint64_t mapHash)> offerRecord;
    // Sends one rating of a community map to the map server (mode 1 like, 2 dislike, 3 report);
    // the reply is not read.
    std::function<void(int mode, int32_t serverMapId)> sendMetrics;
};
