#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/Graphic.h"

// How much of a tile a player's drag sends: a quarter, a half, three quarters or all of it. All
// of it is the default, and what the computer teams always send; the choice is the player's own
// and is kept in the preferences.
namespace SendShare {

inline constexpr std::array<int, 4> kPercents{25, 50, 75, 100};

// The chosen share in percent; a stored value that is not one of the four reads as 100.
int Percent();
// The proportion a drag hands to the sending tile, 0.25 to 1.
float Proportion();
// Chooses one of the four shares and saves the choice; anything else is ignored.
void Set(int percent);
// The next share up, after 100 % back to 25 %.
void Next();

}  // namespace SendShare

// The share control of the match screen: a thumb-sized button at the screen's edge whose label
// names the share, and the keys 1 to 4 for the four shares.
class SendShareControl : public ml::ComponentT<SendShareControl> {
public:
    ml::Handle<ml::Label> shareText;  // "100%"

    void Update() override;
    std::string TypeName() const override { return "SendShareControl"; }
};
