// libFuzzer entry for one target, chosen by FUZZ_TARGET at compile time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"
#include "fuzz/ReplayCheckFuzz.h"
#include "scenes/GameSetup.h"

// The platform set up as the game and the test binary set it up, so that the targets find the
// game's resources (the shipped maps, layouts, fonts and texts) wherever the executable was
// copied and whatever folder it runs in: the source tree's, unless MARCHLANDS_RESOURCES names
// another.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("MARCHLANDS_RESOURCES", MARCHLANDS_FUZZ_RESOURCES, 0);
    ConfigureGamePlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "property broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
