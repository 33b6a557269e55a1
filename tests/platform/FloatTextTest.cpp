#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/FloatText.h"

namespace {

#if defined(__cpp_lib_to_chars)
std::string ToChars(float v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The portable formatter (the browser build's) writes what the standard library writes, so the
// text formats are byte for byte the same in both builds.
TEST(FloatTextTest, PortableShortestMatchesToChars) {
    std::vector<float> values = {0.f,        -0.f,        1.f,         -1.f,        0.1f,       0.2f,
                                 0.3f,       1.5f,        2.5f,        10.f,        100.f,      1e7f,
                                 1e8f,       1e9f,        1e10f,       123456790.f, 16777216.f, 16777217.f,
                                 8388608.5f, 3.14159265f, 1e-5f,       1e-4f,       0.001f,     1e-7f,
                                 1e-10f,     1e-38f,      1e38f,       FLT_MAX,     FLT_MIN,    FLT_TRUE_MIN,
                                 -FLT_MAX,   0.32f,       80.f,        1.1f,        9.999999f,  99999.99f,
                                 2.f / 3.f,  1234.5678f,  0.00012345f, 1.2e-3f,     4.2e15f,    33554432.f};
    // Powers of two, where the round-trip interval is uneven, and their neighbours.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.f, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.f), std::nextafter(p, FLT_MAX)});
    }
    // Powers of ten and their neighbours: the switch between fixed and scientific notation.
    for (int e = -45; e <= 38; ++e) {
        const float p = std::pow(10.f, float(e));
        values.insert(values.end(), {p, std::nextafter(p, 0.f), std::nextafter(p, FLT_MAX)});
    }
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const float f = FromBits(uint32_t(random()));
        if (std::isfinite(f)) values.push_back(f);
    }
    std::uniform_real_distribution<float> game(-5000.f, 5000.f);  // map coordinates and zooms
    for (int i = 0; i < 50000; ++i) values.push_back(game(random));
    int failures = 0;
    for (float v : values) {
        const std::string expected = ToChars(v), got = ml::FloatText::ShortestPortable(v);
        if (got != expected && ++failures <= 20)
            ADD_FAILURE() << "bits " << std::hex << std::bit_cast<uint32_t>(v) << ": to_chars " << expected
                          << ", portable " << got;
    }
    EXPECT_EQ(failures, 0);
}
#endif

TEST(FloatTextTest, ShortestTexts) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.f, "0"},
                          {-0.f, "-0"},
                          {1.f, "1"},
                          {-2.5f, "-2.5"},
                          {0.1f, "0.1"},
                          {100.f, "100"},
                          {1e10f, "1e+10"},
                          {1e-5f, "1e-05"},
                          {123456790.f, "123456792"},
                          {0.32f, "0.32"},
                          {FLT_MAX, "3.4028235e+38"},
                          {FLT_TRUE_MIN, "1e-45"},
                          {std::numeric_limits<float>::infinity(), "inf"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ml::FloatText::Shortest(c.value), c.text) << c.text;
        EXPECT_EQ(ml::FloatText::ShortestPortable(c.value), c.text) << c.text;
    }
}

TEST(FloatTextTest, ParsesJsonNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"0", true, 0},      {"-0.5", true, -0.5},     {"1e3", true, 1000},
                          {"0.1", true, 0.1},  {"2.5E-3", true, 0.0025}, {"", false, 0},
                          {"+1", false, 0},    {" 1", false, 0},         {"0x10", false, 0},
                          {"1e999", false, 0}, {"1.5x", false, 0}};
    for (const Case& c : cases) {
        double v = -1;
        const bool ok = ml::FloatText::ParseDouble(c.text, c.text + std::strlen(c.text), v);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
