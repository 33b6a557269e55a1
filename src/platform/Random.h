#pragma once

#include <array>
#include <cstdint>

namespace ml {

// The one random source of the game. Same seed, same sequence on every machine (the
// generator and the mappings to ranges are our own, not the standard library's
// implementation-defined distributions).
class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float value();
    static uint64_t NextBits();

    // The generator's whole state, to take a sequence up again exactly where it was (a replay
    // starts from the state its match started from).
    using State = std::array<uint64_t, 4>;
    static State GetState();
    static void SetState(const State& state);
};

}  // namespace ml
