#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A list of texts held by reference: the store keeps the caller's list object itself, so a
// caller that changes a list it got from the store changes the live data.
using StringList = std::shared_ptr<std::vector<std::string>>;

// Everything the game remembers between runs: four separate tables by text key. This record
// is the unit that is saved and loaded.
class PlayerPrefsData {
public:
    std::map<std::string, int32_t> intDict;
    std::map<std::string, float> floatDict;
    std::map<std::string, std::string> stringDict;
    std::map<std::string, StringList> stringListDict;
};

// Equal contents (float values compared bit for bit, lists by their texts).
bool SameContents(const PlayerPrefsData& a, const PlayerPrefsData& b);
