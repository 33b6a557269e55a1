#include <zlib.h>

#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PlayerPrefsFormat.h"
#include "scenes/GameScenes.h"

namespace {

// The game as a player who kept this save would start it: the store holds the decoded record
// and the main menu comes up (language, unlocked screens, coins, notices) for a few frames.
std::string StartMenuFrom(const PlayerPrefsData& data) {
    FuzzMatch::Ensure("Templates");
    if (!MyPlayerPrefs::instance) return "the store was not created";
    MyPlayerPrefs::instance->d = std::make_shared<PlayerPrefsData>(data);
    MyPlayerPrefs::saveStatus = {};
    FuzzMatch::Show(GameScenes::kMainMenu, 3);
    return {};
}

}  // namespace

std::string FuzzSaveFile(std::string_view bytes) {
    auto result = PlayerPrefsFormat::Decode(bytes);
    if (result.data.has_value() != (result.status == PlayerPrefsFormat::Status::Ok)) {
        return "record present does not match the status";
    }
    if (!result.data) return {};
    const std::string encoded = PlayerPrefsFormat::Encode(*result.data);
    auto again = PlayerPrefsFormat::Decode(encoded);
    if (!again.data) return "a decoded record does not decode after encoding";
    if (!SameContents(*again.data, *result.data)) return "a decoded record changes through encoding";
    if (PlayerPrefsFormat::Encode(*again.data) != encoded) return "encoding is not stable";
    return StartMenuFrom(*result.data);
}

std::string FuzzSaveFileRecord(std::string_view record) {
    std::string bytes("MLPREFS\0", 8);
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    u32(PlayerPrefsFormat::kVersion);
    u32(uint32_t(record.size()));
    u32(uint32_t(uint64_t(record.size()) >> 32));
    bytes.append(record);
    u32(uint32_t(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()))));
    return FuzzSaveFile(bytes);
}
