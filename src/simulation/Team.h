#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

// The owner of a tile or unit, stored as a 32-bit integer. Neutral is unowned land, Red to
// DarkBrown are the fighting teams, Spectator is only ever a map's player team (a watched map).
// The value names are translation keys and the text form of a map's player team.
enum class Team : int32_t {
    Neutral = 0,
    Red,
    Green,
    Blue,
    Yellow,
    Purple,
    Orange,
    Gray,
    Brown,
    LightRed,
    LightGreen,
    LightBlue,
    LightYellow,
    LightPurple,
    LightOrange,
    LightGray,
    LightBrown,
    DarkRed,
    DarkGreen,
    DarkBlue,
    DarkYellow,
    DarkPurple,
    DarkOrange,
    DarkGray,
    DarkBrown,
    Spectator,
};

inline constexpr int kTeamCount = 26;

// The exact value name ("LightGray"); "" for a number outside the enumeration.
const char* TeamName(Team team);
// The value of an exact, case-sensitive name.
std::optional<Team> TeamFromName(const std::string& name);
// A stored team number; nullopt when it is not one of the 26 values.
std::optional<Team> TeamFromNumber(int32_t number);
inline int32_t TeamNumber(Team t) {
    return static_cast<int32_t>(t);
}

// The two sets of team colours. Standard is the game's own; ColourBlindSafe keeps every pair of
// teams that meet in a shipped map, and every team against neutral, apart (a CIEDE2000
// difference of at least 20) as seen and under protanopia, deuteranopia and tritanopia. The
// player picks one in the main menu (PrefKeys::kColourBlindTeams). Colours are never simulation
// state: a match plays the same in either.
enum class TeamPalette { Standard, ColourBlindSafe };
void SetTeamPalette(TeamPalette palette);
TeamPalette CurrentTeamPalette();

// Team colours as stored, of the current palette: Light and Dark variants may leave 0..1;
// whoever paints clamps.
const std::array<ml::Color, kTeamCount>& TeamColors();
const std::array<ml::Color, kTeamCount>& TeamColors(TeamPalette palette);
// The colour of a team; numbers outside the enumeration read as the nearest team.
const ml::Color& TeamColor(Team team);
// Whether two colours are the same within float noise.
bool ColorsEqual(const ml::Color& a, const ml::Color& b);

// A shape for each family of teams (Red, LightRed and DarkRed share one), shown with the
// colour-blind palette beside a team's numbers on its tiles and as the outline of its units, so
// that teams differ in more than colour. No shipped map sets two teams of one family against each
// other. Drawing only: a match plays the same with or without them.
enum class TeamMark { None, Circle, Triangle, Square, Diamond, Star, Cross, Bar, Hexagon };
// None for Neutral and Spectator.
TeamMark TeamMarkOf(Team team);
// Whether tiles and units show their marks: with the colour-blind palette.
bool TeamMarksShown();
// The image of a team's mark for the screens' colour swatches ("Images/MarkStar": white inside
// a dark rim, for tinting), while marks are shown; "" otherwise and for teams without a mark.
std::string TeamMarkImage(Team team);
// The outline of a mark centred on the origin, about `radius` across each way (counter-clockwise,
// no repeated closing point); empty for None.
std::vector<ml::Vector2> TeamMarkOutline(TeamMark mark, float radius);
