#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playerdata/PlayerPrefsData.h"

// The byte form of a save file:
//   magic "MLPREFS" + NUL (8 bytes) | format version (u32) | record length (u64) |
//   record | CRC-32 of every byte before it (u32)
// The record is the class name "PlayerPrefsData" followed by the four tables in field order,
// each as an entry count and its entries in key order. A text is its byte length (u32) and
// its bytes; a float is its bit pattern; a list is its length and its texts. Integers are
// little-endian. Any truncation, extension or damaged byte fails the length or the checksum
// test, so a damaged file reads as unreadable and never as partial data.
class PlayerPrefsFormat {
public:
    static constexpr uint32_t kVersion = 1;

    enum class Status { Ok, Damaged, NewerVersion, WrongRecord };

    struct Result {
        Status status = Status::Damaged;
        std::optional<PlayerPrefsData> data;  // set when status is Ok
    };

    static std::string Encode(const PlayerPrefsData& data);
    static Result Decode(std::string_view bytes);
};
