/*
 * Collects hints during a teaching match and shows them one at a time. Sends reported through
 * OnPlayerSent and the per-frame look at the match only mark a hint as pending; Update later picks
 * one, once the plate has been empty long enough. Showing a hint records it as seen in the
 * preferences, and a seen hint is not marked again.
 */
#include "match/LearningHints.h"

#include "maps/MapManager.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "match/SendShare.h"
#include "platform/Time.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

namespace {

// Game seconds of the match before these hints apply.
constexpr double kSpeedHintAfter = 30;  // game seconds at the first speed
constexpr double kPerkHintAfter = 15;

bool HasPerk() {
    for (int i = 0; i < Perks::kCount; ++i)
        if (MyPlayerPrefs::GetInt(PrefKeys::Perk(i)) >= 1) return true;
    return false;
}

}  // namespace

bool LearningHints::Teaches() {
    // The unlocked count matters as well as the level being played: with 6 levels unlocked,
    // replaying level 3 shows no hints.
    return !MapManager::isEditor && !MatchReplay::Watching() && !MapManager::isPlayerMap &&
           MapManager::mapCategory == 0 && MapManager::mapIndex >= 1 && MapManager::mapIndex <= kLastLevel &&
           MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) <= kLastLevel;
}

bool LearningHints::Seen(Hint h) {
    // One bit per hint, at its place in the enum: a stored 5 (binary 101) means Merge and
    // WeakerFirst were seen. Reordering the enum would change what saved values mean.
    return (MyPlayerPrefs::GetInt(PrefKeys::kHintsSeen) >> h) & 1;
}

void LearningHints::Awake() {
    instance = this;
}

void LearningHints::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void LearningHints::OnPlayerSent(const Tile& from, const Tile& target, int sent) {
    LearningHints* self = instance.Get();
    if (!self || !Teaches()) return;
    ++self->sends_;
    // A draw counts as too strong: 10 sent against 10 raises the hint.
    if (target.team != from.team && target.currentPopulation >= sent) self->Notice(WeakerFirst);
    if (from.currentPopulation <= 1)
        for (const auto& h : from.adjacentTiles)
            if (const Tile* n = h.Get();
                n && n->isEnabled && n->team != from.team && n->team != Team::Neutral)
                self->Notice(EmptyLand);
    if (self->sends_ >= 3 && SendShare::Percent() == 100) self->Notice(Share);
}

void LearningHints::Notice(Hint h) {
    if (!Seen(h)) pending_[h] = true;
}

void LearningHints::Dismiss() {
    if (ml::GameObject* p = plate.Get()) p->SetActive(false);
    showing_ = -1;
    // The next hint now waits the full quiet time. The field starts out at that limit instead, so
    // the first hint of a match need not wait.
    quietFor_ = 0;
}

void LearningHints::Update() {
    Node* node = Node::instance.Get();
    if (!Teaches() || !node || !node->map || node->gameOver()) {
        if (showing_ >= 0 || (plate && plate->activeSelf())) Dismiss();
        return;
    }
    WatchTheMatch();
    if (showing_ >= 0) {
        shownFor_ += ml::Time::unscaledDeltaTime;
        if (shownFor_ >= kShownSeconds) Dismiss();
        return;
    }
    quietFor_ += ml::Time::unscaledDeltaTime;
    if (quietFor_ < kQuietSeconds) return;
    // When several are pending, the one earliest in the enum wins; the others stay pending for a
    // later turn.
    for (int h = 0; h < kHintCount; ++h)
        if (pending_[h] && !Seen(static_cast<Hint>(h))) {
            Show(static_cast<Hint>(h));
            return;
        }
}

// What the match shows without a send: two own lands side by side, a long match at one speed,
// perks in stock.
void LearningHints::WatchTheMatch() {
    Node* node = Node::instance.Get();
    const Team player = node->map->GetPlayerTeam();
    // The flags are checked first so that the walk over tiles and neighbours stops running each
    // frame once the hint is noted.
    if (!pending_[Merge] && !Seen(Merge))
        for (const auto& h : node->MapTiles())
            if (const Tile* t = h.Get(); t && t->isEnabled && t->team == player)
                for (const auto& a : t->adjacentTiles)
                    if (const Tile* n = a.Get(); n && n->isEnabled && n->team == player) {
                        Notice(Merge);
                        break;
                    }
    played_ += ml::Time::deltaTime;
    if (played_ >= kSpeedHintAfter && node->gameSpeedMode == 2) Notice(Speed);
    if (played_ >= kPerkHintAfter && MapManager::mapIndex >= 2 && HasPerk()) Notice(Perks);
}

void LearningHints::Show(Hint h) {
    pending_[h] = false;
    // The OR keeps the bits of hints seen earlier.
    MyPlayerPrefs::SetInt(PrefKeys::kHintsSeen, MyPlayerPrefs::GetInt(PrefKeys::kHintsSeen) | (1 << h));
    MyPlayerPrefs::SaveData();  // once means once, even if the game is closed the next moment
    showing_ = h;
    shownFor_ = 0;
    if (ml::Label* l = hintText.Get()) l->text = Tools::TranslateText(kTexts[static_cast<size_t>(h)]);
    if (ml::GameObject* p = plate.Get()) p->SetActive(true);
}
