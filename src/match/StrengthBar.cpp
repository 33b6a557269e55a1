#include "match/StrengthBar.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "maps/MapManager.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Graphic.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

void StrengthBar::BuildSegments(Team player) {
    ml::GameObject* first = ratioBar.Get();
    if (!first) return;
    ml::Transform* container = first->transform().GetParent();
    auto addSegment = [&](Team t) {
        ml::GameObject* seg = ml::Instantiate(first, container);
        seg->name = TeamName(t);
        if (auto* img = seg->GetComponent<ml::Image>()) img->color = TeamColor(t);
        seg->transform().SetAsLastSibling();
    };
    for (int i = 0; i < kTeamCount; ++i) {
        Team t = static_cast<Team>(i);
        if (t == Team::Neutral || t == Team::Spectator || t == player) continue;
        addSegment(t);
    }
    first->name = TeamName(Team::Neutral);
    if (auto* img = first->GetComponent<ml::Image>()) img->color = TeamColor(Team::Neutral);
    if (player != Team::Spectator) addSegment(player);
    ShowPlayerColour(player);
}

void StrengthBar::ShowPlayerColour(Team player) {
    const bool plays = player != Team::Spectator;
    if (ml::GameObject* m = youMarker.Get()) m->SetActive(plays);
    // With the colour-blind palette the swatches show the team's mark in its colour.
    auto paint = [player](ml::Image* s) {
        s->color = TeamColor(player);
        s->sprite = TeamMarkImage(player);
        s->preserveAspect = true;
    };
    if (ml::Image* s = youSwatch.Get()) paint(s);
    ml::GameObject* banner = startBanner.Get();
    if (!banner) return;
    banner->SetActive(plays);
    if (!plays) return;
    if (ml::Image* s = startBannerSwatch.Get()) paint(s);
    if (ml::Label* l = startBannerText.Get())
        l->text =
            Tools::Format(Tools::TranslateText("Your colour: {0}"), {Tools::TranslateText(TeamName(player))});
    StartCoroutine(HideBannerLater(kBannerSeconds));
}

void StrengthBar::ShowNotice(const std::string& text) {
    if (ml::GameObject* m = youMarker.Get()) m->SetActive(false);
    ml::GameObject* banner = startBanner.Get();
    if (!banner) return;
    banner->SetActive(true);
    if (auto* rt = banner->GetComponent<ml::RectTransform>())
        rt->sizeDelta = kNoticeSize + ml::Vector2{40, 40};
    if (ml::Image* s = startBannerSwatch.Get()) s->gameObject()->SetActive(false);
    // Two lines across the whole banner, without the swatch.
    if (ml::Label* l = startBannerText.Get()) {
        l->text = Tools::TranslateText(text);
        l->wrap = true;
        l->fontSize = kNoticeFontSize;
        if (auto* rt = l->GetComponent<ml::RectTransform>()) {
            rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
            rt->anchoredPosition = {0, 0};
            rt->sizeDelta = kNoticeSize;
        }
    }
    StartCoroutine(HideBannerLater(kNoticeSeconds));
}

ml::Routine StrengthBar::HideBannerLater(float seconds) {
    co_await ml::WaitSeconds{seconds};
    if (ml::GameObject* banner = startBanner.Get()) banner->SetActive(false);
}

void StrengthBar::Update() {
    if (MapManager::isEditor || !ml::Engine::Get().StepShown()) return;
    if (Node* node = Node::instance.Get()) UpdateShares(*node);
}

void StrengthBar::UpdateShares(Node& node) {
    GameMap* m = node.map.Get();
    if (!m) return;
    // Team counts in enum order without Spectator.
    std::vector<std::pair<Team, int64_t>> counts;
    counts.reserve(kTeamCount - 1);
    for (int i = 0; i < kTeamCount - 1; ++i) counts.emplace_back(static_cast<Team>(i), 0);
    int64_t total = 0;
    for (auto& h : node.movingPopulations)
        if (MovingPopulation* u = h.Get()) {
            int32_t n = u->GetIntegerPopulation();
            auto t = static_cast<size_t>(u->team);
            if (t < counts.size()) counts[t].second += n;
            total += n;
        }
    for (const auto& h : node.MapTiles()) {
        Tile* t = h.Get();
        if (!t || !t->isEnabled) continue;
        auto i = static_cast<size_t>(t->team);
        if (i < counts.size()) counts[i].second += t->currentPopulation;
        total += t->currentPopulation;
    }
    int64_t playerCount = 0;
    Team player = m->GetPlayerTeam();
    if (player != Team::Spectator) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == player; });
        if (it != counts.end()) {
            playerCount = it->second;
            counts.erase(it);
        }
    }
    // Cumulative from the last team to the first; after the last comes the player.
    std::vector<int64_t> value(counts.size());
    int64_t after = playerCount;
    for (size_t i = counts.size(); i-- > 0;) {
        value[i] = counts[i].second + after;
        after = value[i];
    }
    ml::GameObject* first = ratioBar.Get();
    if (!first || !first->transform().GetParent()) return;
    float divisor = total == 0 ? 1.f : static_cast<float>(total);
    ml::Transform* container = first->transform().GetParent();
    for (int j = 0; j < container->GetChildCount(); ++j) {
        float share;
        if (static_cast<size_t>(j) < value.size())
            share = static_cast<float>(value[static_cast<size_t>(j)]) / divisor;
        else if (static_cast<size_t>(j) == value.size())
            share = static_cast<float>(playerCount) / divisor;
        else
            break;
        container->GetChild(j)->SetLocalScale({share, 1, 1});
        if (static_cast<size_t>(j) == value.size()) break;
    }
}
