#include "simulation/Team.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr std::array<const char*, kTeamCount> kNames = {
    "Neutral",     "Red",        "Green",      "Blue",       "Yellow",    "Purple",      "Orange",
    "Gray",        "Brown",      "LightRed",   "LightGreen", "LightBlue", "LightYellow", "LightPurple",
    "LightOrange", "LightGray",  "LightBrown", "DarkRed",    "DarkGreen", "DarkBlue",    "DarkYellow",
    "DarkPurple",  "DarkOrange", "DarkGray",   "DarkBrown",  "Spectator",
};
}  // namespace

const char* TeamName(Team team) {
    auto i = static_cast<int32_t>(team);
    return i >= 0 && i < kTeamCount ? kNames[static_cast<size_t>(i)] : "";
}

std::optional<Team> TeamFromName(const std::string& name) {
    for (int i = 0; i < kTeamCount; ++i)
        if (name == kNames[static_cast<size_t>(i)]) return static_cast<Team>(i);
    return std::nullopt;
}

std::optional<Team> TeamFromNumber(int32_t number) {
    if (number < 0 || number >= kTeamCount) return std::nullopt;
    return static_cast<Team>(number);
}

namespace {

TeamPalette currentPalette = TeamPalette::Standard;

const std::array<ml::Color, kTeamCount>& StandardColors() {
    using ml::Color;
    static const std::array<Color, kTeamCount> table = [] {
        std::array<Color, kTeamCount> t{};
        const Color base[9] = {
            {0.61f, 0.62f, 0.62f, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},        {0, 0, 1, 1},
            {1, 0.75f, 0.1f, 1},      {1, 0, 1, 1}, {1, 0.55f, 0.1f, 1}, {0.25f, 0.25f, 0.2f, 1},
            {0.7f, 0.5f, 0.3f, 1}};
        for (int i = 0; i < 9; ++i) t[static_cast<size_t>(i)] = base[i];
        // Light = base + (0.2, 0.2, 0.2, 1); Dark = base - (0.2, 0.2, 0.2, 0); both from Red on.
        for (int i = 1; i <= 8; ++i) {
            const Color& b = base[i];
            t[8 + static_cast<size_t>(i)] = {b.r + 0.2f, b.g + 0.2f, b.b + 0.2f, b.a + 1.f};
            t[16 + static_cast<size_t>(i)] = {b.r - 0.2f, b.g - 0.2f, b.b - 0.2f, b.a - 0.f};
        }
        t[static_cast<size_t>(Team::Spectator)] = {1, 1, 1, 1};
        return t;
    }();
    return table;
}

// Chosen by a search over the colours of the teams the shipped maps use, each kept near its
// name's hue where the differences allow (Red turns rust, Purple indigo: the red-to-yellow teams
// can only differ in lightness for a red-green blind eye). Teams no shipped map uses keep their
// standard colours. TeamTest checks the differences against the maps.
const std::array<ml::Color, kTeamCount>& ColourBlindSafeColors() {
    using ml::Color;
    static const std::array<Color, kTeamCount> table = [] {
        std::array<Color, kTeamCount> t = StandardColors();
        const std::pair<Team, Color> safe[] = {
            {Team::Neutral, {0.376f, 0.35f, 0.394f, 1}},
            {Team::Red, {0.644f, 0.32f, 0.183f, 1}},
            {Team::Green, {0.253f, 0.95f, 0.796f, 1}},
            {Team::Blue, {0.269f, 0.31f, 0.961f, 1}},
            {Team::Yellow, {1, 1, 0, 1}},
            {Team::Purple, {0.098f, 0, 0.573f, 1}},
            {Team::Orange, {0.823f, 0.582f, 0.104f, 1}},
            {Team::Brown, {0.351f, 0.062f, 0, 1}},
            {Team::LightRed, {0.896f, 0.57f, 0.591f, 1}},
            {Team::LightGreen, {0.465f, 0.889f, 0.284f, 1}},
            {Team::LightBlue, {0.697f, 1, 1, 1}},
            {Team::LightPurple, {0.705f, 0.647f, 0.984f, 1}},
            {Team::LightOrange, {0.87f, 0.626f, 0.29f, 1}},
            {Team::DarkRed, {0.346f, 0.12f, 0.099f, 1}},
            {Team::DarkGreen, {0, 0.38f, 0.017f, 1}},
            {Team::DarkYellow, {0.696f, 0.606f, 0.297f, 1}},
        };
        for (const auto& [team, colour] : safe) t[static_cast<size_t>(team)] = colour;
        return t;
    }();
    return table;
}

}  // namespace

void SetTeamPalette(TeamPalette palette) {
    currentPalette = palette;
}

TeamPalette CurrentTeamPalette() {
    return currentPalette;
}

const std::array<ml::Color, kTeamCount>& TeamColors(TeamPalette palette) {
    return palette == TeamPalette::ColourBlindSafe ? ColourBlindSafeColors() : StandardColors();
}

const std::array<ml::Color, kTeamCount>& TeamColors() {
    return TeamColors(currentPalette);
}

const ml::Color& TeamColor(Team team) {
    auto i = static_cast<size_t>(std::clamp(TeamNumber(team), 0, kTeamCount - 1));
    return TeamColors()[i];
}

bool ColorsEqual(const ml::Color& a, const ml::Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

TeamMark TeamMarkOf(Team team) {
    // By family, in the order of the base teams Red to Brown.
    static constexpr TeamMark kFamily[8] = {TeamMark::Circle,  TeamMark::Triangle, TeamMark::Square,
                                            TeamMark::Diamond, TeamMark::Star,     TeamMark::Cross,
                                            TeamMark::Bar,     TeamMark::Hexagon};
    const int32_t i = TeamNumber(team);
    if (i < TeamNumber(Team::Red) || i > TeamNumber(Team::DarkBrown)) return TeamMark::None;
    return kFamily[(i - 1) % 8];
}

bool TeamMarksShown() {
    return currentPalette == TeamPalette::ColourBlindSafe;
}

std::string TeamMarkImage(Team team) {
    static constexpr const char* kNames[] = {"",     "Circle", "Triangle", "Square", "Diamond",
                                             "Star", "Cross",  "Bar",      "Hexagon"};
    const TeamMark mark = TeamMarkOf(team);
    if (!TeamMarksShown() || mark == TeamMark::None) return "";
    return std::string("Images/Mark") + kNames[static_cast<int>(mark)];
}

std::vector<ml::Vector2> TeamMarkOutline(TeamMark mark, float radius) {
    // Points on a circle from `start` degrees, alternating between two radii (equal for a
    // regular polygon). Sizes are evened out so that each shape looks about as big as the circle.
    auto ring = [radius](int n, float start, float outer, float inner) {
        std::vector<ml::Vector2> out;
        for (int k = 0; k < n; ++k) {
            const float a = (start + 360.f * float(k) / float(n)) * 3.14159265f / 180.f;
            const float r = radius * (k % 2 == 0 ? outer : inner);
            out.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return out;
    };
    auto box = [radius](float w, float h) {
        return std::vector<ml::Vector2>{{-w * radius, -h * radius},
                                        {w * radius, -h * radius},
                                        {w * radius, h * radius},
                                        {-w * radius, h * radius}};
    };
    switch (mark) {
        case TeamMark::None:
            return {};
        case TeamMark::Circle:
            return ring(24, 0, 1, 1);
        case TeamMark::Triangle:
            return ring(3, 90, 1.25f, 1.25f);
        case TeamMark::Square:
            return box(0.85f, 0.85f);
        case TeamMark::Diamond:
            return ring(4, 0, 1.15f, 1.15f);
        case TeamMark::Star:
            return ring(10, 90, 1.25f, 0.55f);
        case TeamMark::Cross: {
            const float a = 0.36f * radius, b = 1.05f * radius;
            return {{-a, -b}, {a, -b}, {a, -a}, {b, -a}, {b, a},   {a, a},
                    {a, b},   {-a, b}, {-a, a}, {-b, a}, {-b, -a}, {-a, -a}};
        }
        case TeamMark::Bar:
            return box(1.1f, 0.45f);
        case TeamMark::Hexagon:
            return ring(6, 0, 1, 1);
    }
    return {};
}
