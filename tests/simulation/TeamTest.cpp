#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulation/Shop2.h"
#include "simulation/Team.h"
#include "simulation/Tile.h"

TEST(Team, NamesAndNumbersRoundTrip) {
    for (int i = 0; i < kTeamCount; ++i) {
        Team t = static_cast<Team>(i);
        ASSERT_EQ(TeamFromName(TeamName(t)), t);
        EXPECT_EQ(TeamFromNumber(i), t);
    }
    EXPECT_STREQ(TeamName(Team::LightGray), "LightGray");
    EXPECT_EQ(TeamFromName("red"), std::nullopt);
    EXPECT_EQ(TeamFromNumber(26), std::nullopt);
    EXPECT_EQ(TeamFromNumber(-1), std::nullopt);
}

TEST(Team, ColoursAreStoredUnclampedAndShownClamped) {
    struct Case {
        Team team;
        ml::Color stored, shown;
    } cases[] = {
        {Team::Neutral, {0.61f, 0.62f, 0.62f, 1}, {0.61f, 0.62f, 0.62f, 1}},
        {Team::LightRed, {1.2f, 0.2f, 0.2f, 2}, {1, 0.2f, 0.2f, 1}},
        {Team::LightGray, {0.45f, 0.45f, 0.4f, 2}, {0.45f, 0.45f, 0.4f, 1}},
        {Team::DarkRed, {0.8f, -0.2f, -0.2f, 1}, {0.8f, 0, 0, 1}},
        {Team::DarkYellow, {0.8f, 0.55f, -0.1f, 1}, {0.8f, 0.55f, 0, 1}},
        {Team::DarkGray, {0.05f, 0.05f, 0, 1}, {0.05f, 0.05f, 0, 1}},
        {Team::Spectator, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (auto& c : cases) {
        const ml::Color& s = TeamColor(c.team);
        EXPECT_NEAR(s.r, c.stored.r, 1e-6) << TeamName(c.team);
        EXPECT_NEAR(s.g, c.stored.g, 1e-6) << TeamName(c.team);
        EXPECT_NEAR(s.b, c.stored.b, 1e-6) << TeamName(c.team);
        EXPECT_NEAR(s.a, c.stored.a, 1e-6) << TeamName(c.team);
        ml::Color shown = s.Clamped();
        EXPECT_NEAR(shown.r, c.shown.r, 1e-6);
        EXPECT_NEAR(shown.g, c.shown.g, 1e-6);
        EXPECT_NEAR(shown.b, c.shown.b, 1e-6);
        EXPECT_NEAR(shown.a, c.shown.a, 1e-6);
    }
}

TEST(Shop2, TablesHoldTheWrittenDecimals) {
    const auto& a = Shop2::skillAbilities();
    ASSERT_EQ(a[0].size(), 50u);
    ASSERT_EQ(a[1].size(), 50u);
    EXPECT_EQ(a[0][0], 0.30f);
    EXPECT_EQ(a[0][17], 0.47f) << "each entry is the decimal, not a sum of steps";
    EXPECT_EQ(a[0][48], 0.78f);
    EXPECT_EQ(a[0][49], 0.80f);
    EXPECT_EQ(a[1][1], 1.05f);
    EXPECT_EQ(a[1][27], 2.35f);
    EXPECT_EQ(a[1][48], 3.40f);
    EXPECT_EQ(a[1][49], 3.50f);
    const auto& c = Shop2::upgradeCosts();
    ASSERT_EQ(c[0].size(), 49u);
    ASSERT_EQ(c[1].size(), 49u);
    EXPECT_EQ(c[0][28], 800);
    EXPECT_EQ(c[0][29], 850);
    EXPECT_EQ(c[0][47], 1300);
    EXPECT_EQ(c[0][48], 1350);
    EXPECT_EQ(c[1][0], 100);
    EXPECT_EQ(c[1][48], 2500);
}

namespace {

// What an eye sees of a colour: CIE L*a*b* (D65) of an sRGB colour, after one of Machado,
// Oliveira and Fernandes' (2009) full-severity simulations in linear RGB.
enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };

struct Lab {
    double L, a, b;
};

Lab Seen(const ml::Color& colour, Vision vision) {
    static const double kMatrices[3][3][3] = {
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
    };
    const ml::Color c = colour.Clamped();
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    double rgb[3] = {linear(c.r), linear(c.g), linear(c.b)};
    if (vision != Vision::Normal) {
        const auto& m = kMatrices[int(vision) - 1];
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0, 1.0);
        std::copy(out, out + 3, rgb);
    }
    const double X = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
    const double Y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double Z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

double Radians(double degrees) {
    return degrees * 3.14159265358979323846 / 180;
}

// The CIEDE2000 colour difference (Sharma, Wu and Dalal's formulation).
double Ciede2000(const Lab& x, const Lab& y) {
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b), cMean = (c1 + c2) / 2;
    const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
    const double C1 = std::hypot(a1, x.b), C2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        double h = std::atan2(b, a) * 180 / 3.14159265358979323846;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = C1 == 0 ? 0 : hue(x.b, a1), h2 = C2 == 0 ? 0 : hue(y.b, a2);
    double dh = 0;
    if (C1 * C2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = y.L - x.L, dC = C2 - C1, dH = 2 * std::sqrt(C1 * C2) * std::sin(Radians(dh / 2));
    const double lMean = (x.L + y.L) / 2, CMean = (C1 + C2) / 2;
    double hMean = h1 + h2;
    if (C1 * C2 != 0) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                     0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rC = 2 * std::sqrt(std::pow(CMean, 7) / (std::pow(CMean, 7) + std::pow(25.0, 7)));
    const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sC = 1 + 0.045 * CMean, sH = 1 + 0.015 * CMean * t;
    const double rT = -std::sin(Radians(2 * dTheta)) * rC;
    return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                     rT * (dC / sC) * (dH / sH));
}

// The teams of each shipped map, neutral included.
std::vector<std::set<int>> ShippedMapTeams() {
    std::vector<std::set<int>> out;
    const std::filesystem::path maps = std::filesystem::path(MARCHLANDS_TEST_DATA) / "../../Resources/Maps";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(maps)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const auto doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("tiles")) continue;
        std::set<int> teams{0};
        for (const auto& tile : doc["tiles"]) teams.insert(tile.value("t", 0));
        out.push_back(teams);
    }
    return out;
}

}  // namespace

// Worked pairs from Sharma, Wu and Dalal's test data, so the differences below mean what they say.
TEST(TeamColours, Ciede2000MatchesPublishedPairs) {
    EXPECT_NEAR(Ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
    EXPECT_NEAR(Ciede2000({50, -1.3802, -84.2814}, {50, 0, -82.7485}), 1.0000, 1e-4);
    EXPECT_NEAR(Ciede2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
    EXPECT_NEAR(Ciede2000({2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}), 0.9082, 1e-4);
}

// The colour-blind-safe palette keeps apart every pair of teams that meet in a shipped map
// (neutral counts as a team), for normal vision and the three dichromacies; the standard palette
// does not, which is why the choice exists.
TEST(TeamColours, TheSafePaletteKeepsMeetingTeamsApartForEveryEye) {
    const auto maps = ShippedMapTeams();
    ASSERT_GT(maps.size(), 30u);
    std::set<std::pair<int, int>> pairs;
    for (const auto& teams : maps)
        for (int a : teams)
            for (int b : teams)
                if (a < b) pairs.insert({a, b});
    auto closest = [&](TeamPalette palette, std::string* which) {
        double least = 1e9;
        for (const auto& [a, b] : pairs)
            for (Vision v : {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia}) {
                const auto& colours = TeamColors(palette);
                const double d = Ciede2000(Seen(colours[size_t(a)], v), Seen(colours[size_t(b)], v));
                if (d < least) {
                    least = d;
                    if (which)
                        *which = std::string(TeamName(Team(a))) + " / " + TeamName(Team(b)) + " seen " +
                                 std::to_string(int(v));
                }
            }
        return least;
    };
    std::string which;
    EXPECT_GE(closest(TeamPalette::ColourBlindSafe, &which), 20) << which;
    EXPECT_LT(closest(TeamPalette::Standard, nullptr), 20);
    // Switching only changes what TeamColors gives.
    SetTeamPalette(TeamPalette::ColourBlindSafe);
    EXPECT_EQ(&TeamColors(), &TeamColors(TeamPalette::ColourBlindSafe));
    EXPECT_EQ(TeamColor(Team::Orange), TeamColors(TeamPalette::ColourBlindSafe)[size_t(Team::Orange)]);
    SetTeamPalette(TeamPalette::Standard);
    EXPECT_EQ(TeamColor(Team::Orange), TeamColors(TeamPalette::Standard)[size_t(Team::Orange)]);
}

// With the colour-blind palette teams also differ in shape: every fighting team has a mark, no
// two teams that meet in a shipped map share one, and each mark is a simple counter-clockwise
// outline of about the size asked for.
TEST(TeamMarks, MeetingTeamsDifferInShape) {
    EXPECT_EQ(TeamMarkOf(Team::Neutral), TeamMark::None);
    EXPECT_EQ(TeamMarkOf(Team::Spectator), TeamMark::None);
    EXPECT_EQ(TeamMarkOf(static_cast<Team>(99)), TeamMark::None);
    for (int i = TeamNumber(Team::Red); i <= TeamNumber(Team::DarkBrown); ++i)
        EXPECT_NE(TeamMarkOf(Team(i)), TeamMark::None) << TeamName(Team(i));
    for (const auto& teams : ShippedMapTeams())
        for (int a : teams)
            for (int b : teams)
                if (a < b && a != 0) {
                    EXPECT_NE(TeamMarkOf(Team(a)), TeamMarkOf(Team(b)))
                        << TeamName(Team(a)) << " and " << TeamName(Team(b)) << " meet";
                }
    EXPECT_TRUE(TeamMarkOutline(TeamMark::None, 1).empty());
    for (int m = int(TeamMark::Circle); m <= int(TeamMark::Hexagon); ++m) {
        const std::vector<ml::Vector2> outline = TeamMarkOutline(TeamMark(m), 2);
        ASSERT_GE(outline.size(), 3u) << m;
        double area = 0, reach = 0;
        for (size_t k = 0; k < outline.size(); ++k) {
            const ml::Vector2 p = outline[k], q = outline[(k + 1) % outline.size()];
            area += double(p.x) * q.y - double(q.x) * p.y;
            reach = std::max(reach, double(std::hypot(p.x, p.y)));
        }
        EXPECT_GT(area / 2, 2.0) << m << ": counter-clockwise with some area";
        EXPECT_GT(reach, 1.6) << m;
        EXPECT_LT(reach, 2.6) << m;
    }
    // Marks show with the colour-blind palette only; the screens' swatches have an image of each.
    EXPECT_FALSE(TeamMarksShown());
    EXPECT_EQ(TeamMarkImage(Team::Purple), "");
    SetTeamPalette(TeamPalette::ColourBlindSafe);
    EXPECT_TRUE(TeamMarksShown());
    EXPECT_EQ(TeamMarkImage(Team::LightPurple), "Images/MarkStar");
    EXPECT_EQ(TeamMarkImage(Team::Neutral), "");
    const std::filesystem::path resources = std::filesystem::path(MARCHLANDS_TEST_DATA) / "../../Resources";
    for (int i = TeamNumber(Team::Red); i <= TeamNumber(Team::Brown); ++i)
        EXPECT_TRUE(std::filesystem::exists(resources / (TeamMarkImage(Team(i)) + ".png")))
            << TeamMarkImage(Team(i));
    SetTeamPalette(TeamPalette::Standard);
}
