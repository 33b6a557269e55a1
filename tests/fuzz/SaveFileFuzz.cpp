#include "fuzz/FuzzTargets.h"
#include "playerdata/PlayerPrefsFormat.h"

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
    return {};
}
