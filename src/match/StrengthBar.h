#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Routine.h"
#include "simulation/Team.h"

class Node;

// The bar across the top of the match screen: one segment per team, each frame sized to the
// share of all people on the map (tiles and units in transit) that it and the teams after it
// hold. The segments stand Neutral first, then the other teams in enumeration order, then the
// player's own team, so the player's colour reads from the left end, where a "You" marker in
// that colour sits under the bar. When a match starts, a banner names the player's colour for a
// few seconds.
class StrengthBar : public ml::ComponentT<StrengthBar> {
public:
    // The first segment, set by the scene; its parent holds every segment.
    ml::Handle<ml::GameObject> ratioBar;
    ml::Handle<ml::GameObject> youMarker;  // under the bar's left end
    ml::Handle<ml::Image> youSwatch;
    ml::Handle<ml::GameObject> startBanner;
    ml::Handle<ml::Image> startBannerSwatch;
    ml::Handle<ml::Label> startBannerText;
    static constexpr float kBannerSeconds = 3;
    static constexpr float kNoticeSeconds = 6;
    static constexpr float kNoticeFontSize = 28;
    static constexpr ml::Vector2 kNoticeSize{720, 130};

    // When a map is placed for play: copies the first segment for every team, colours the
    // "You" marker and shows the start banner (neither on a watched battle).
    void BuildSegments(Team player);
    // Shows the start banner with an untranslated notice in place of the player's colour.
    void ShowNotice(const std::string& text);
    // Sizes the segments from the match's tiles and units.
    void UpdateShares(Node& node);

    void Update() override;
    std::string TypeName() const override { return "StrengthBar"; }

private:
    void ShowPlayerColour(Team player);
    ml::Routine HideBannerLater(float seconds);
};
