#pragma once

#include <string>

// Every key the game keeps in the preference store, in one place. Keys are exact,
// case-sensitive texts; a composite key is its prefix followed directly by its parts, with
// numbers in decimal. The comment on each gives its table and what it reads as when absent.
namespace PrefKeys {

inline constexpr const char* kMoney = "money";                // int, 0: coins owned
inline constexpr const char* kPlayedBefore = "playedBefore";  // int, 0: first-run defaults applied
inline constexpr const char* kRemovedAds = "removedAds";      // int, 0: interstitials bought off
inline constexpr const char* kPlayAdsTimer =
    "playAdsTimer";  // int, 0: gated scene switches since the last interstitial
inline constexpr const char* kReviewTime = "reviewTime";  // int, 0: matches started (100 once asked)
inline constexpr const char* kScheduledNotification = "scheduledNotification";  // int, 0: reminder scheduled
inline constexpr const char* kLanguage = "language";            // text, "": interface language name
inline constexpr const char* kDeltaCategory = "deltaCategory";  // int, 0: category last shown in level select
inline constexpr const char* kPlayerMaps = "playerMaps";        // text list, empty: player map documents
inline constexpr const char* kAuthor = "author";                // text, "": author last typed for upload
inline constexpr const char* kAuthorInput = "authorInput";      // text, "": browser author search
inline constexpr const char* kMapInput = "mapInput";            // text, "": browser map-name search
inline constexpr const char* kSoundOff = "soundOff";            // int, 0: every sound switched off
inline constexpr const char* kFullScreen = "fullScreen";        // int, 0: the window fills the screen
inline constexpr const char* kWindowWidth = "windowWidth";      // int, 0: last window width (0: default)
inline constexpr const char* kWindowHeight = "windowHeight";    // int, 0: last window height
inline constexpr const char* kSendShare = "sendShare";          // int, 0: percent a drag sends (0: 100)
inline constexpr const char* kHintsSeen = "hintsSeen";          // int, 0: bit per first-levels hint shown
inline constexpr const char* kColourBlindTeams =
    "colourBlindTeams";  // int, 0: colour-blind-safe team colours

// int, 0: number owned of perk 0 (bomb), 1 (reinforcements), 2 (capacity).
inline std::string Perk(int index) {
    return "perk" + std::to_string(index);
}
// int, 0: levels of category 0 (campaign), 1 (election maps), 2 (AI battles) won for the first time.
inline std::string LevelsUnlocked(int category) {
    return "levelsUnlocked" + std::to_string(category);
}
// int, 0: level of skill 0 (unit speed) and 1 (tile production).
inline std::string Skill(int index) {
    return "skill" + std::to_string(index);
}

// text, "": last news message seen for a language setting (the value of "language").
inline std::string LastMessage(const std::string& language) {
    return "lastMessage" + language;
}

// Facts about a downloaded player map, by its local map id.
inline std::string IsOnlineMap(const std::string& mapId) {
    return "is_online_map" + mapId;
}  // int, 0
inline std::string NameOfMap(const std::string& mapId) {
    return "name_of_map" + mapId;
}  // text, ""
inline std::string AuthorOfMap(const std::string& mapId) {
    return "author_of_map" + mapId;
}  // text, ""
inline std::string MapIdOfMap(const std::string& mapId) {
    return "mapid_of_map" + mapId;
}  // int, 0

// int, 0: flags of a server map by its server name and author (so two local copies of one
// server map share them).
inline std::string LikedMaps(const std::string& name, const std::string& author) {
    return "liked_maps_" + name + author;
}
inline std::string DislikedMaps(const std::string& name, const std::string& author) {
    return "disliked_maps_" + name + author;
}
inline std::string ReportedMaps(const std::string& name, const std::string& author) {
    return "reported_maps_" + name + author;
}
inline std::string Downloaded(const std::string& name, const std::string& author) {
    return "downloaded" + name + author;
}

// int, 0: an upload of this map under this author was sent. No prefix; the author as sent,
// which is "-" for an empty author.
inline std::string Uploaded(const std::string& mapName, const std::string& author) {
    return mapName + (author.empty() ? std::string("-") : author);
}

}  // namespace PrefKeys
