#include "platform/Random.h"

#include <chrono>

namespace ml {
namespace {

// xoshiro256** seeded through splitmix64.
struct State {
    uint64_t s[4];
    State() { Seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())); }
    void Seed(uint64_t seed) {
        for (auto& v : s) {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            v = z ^ (z >> 31);
        }
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t Next() {
        uint64_t result = Rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void Random::InitState(uint64_t seed) {
    S().Seed(seed);
}

Random::State Random::GetState() {
    return {S().s[0], S().s[1], S().s[2], S().s[3]};
}

void Random::SetState(const State& state) {
    // An all-zero state would give zeros for ever; no generator ever reaches it.
    if (state == State{}) return;
    for (size_t i = 0; i < 4; ++i) S().s[i] = state[i];
}

uint64_t Random::NextBits() {
    return S().Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(S().Next() % span));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 so that both ends can come up.
    return static_cast<float>(S().Next() >> 40) / 16777215.f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace ml
