#include "match/Perks.h"

#include "match/PrefabManager.h"
#include "platform/Engine.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "simulation/Tile.h"

namespace Perks {

namespace {

// The holder's template for an effect, or nullptr while there is no holder.
ml::GameObject* Effect(bool bomb) {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    if (!prefabs) return nullptr;
    return bomb ? prefabs->bombExplosion.Get() : prefabs->perkTriggerEffect.Get();
}

void EffectAt(ml::GameObject* tmpl, ml::Vector3 at) {
    if (tmpl) ml::Instantiate(tmpl, at, 0);
}

}  // namespace

bool CanTarget(Perk perk, bool tileTeamIsPlayer) {
    return perk != Perk::Reinforcements || tileTeamIsPlayer;
}

void Take(Perk perk) {
    const std::string key = PrefKeys::Perk(static_cast<int>(perk));
    MyPlayerPrefs::SetInt(key, MyPlayerPrefs::GetInt(key) - 1);
    // Saved at once: a match left without a win, or a game killed mid-match, must not hand a
    // used perk back on the next start.
    MyPlayerPrefs::SaveData();
}

void Apply(Perk perk, Tile& tile, ml::Vector3 dropPoint) {
    switch (perk) {
        case Perk::Capacity:
            tile.SetMaxPopulation(tile.maxPopulation + kCapacityGain);
            EffectAt(Effect(false), tile.transform()->GetPosition());
            break;
        case Perk::Reinforcements:
            tile.SetPopulation(tile.currentPopulation + kReinforcements);
            EffectAt(Effect(false), tile.transform()->GetPosition());
            break;
        case Perk::Bomb:
            EffectAt(Effect(true), {dropPoint.x, dropPoint.y, 0});
            tile.CauseExplosion(kBombDamage, kBombCollateralDamage);
            break;
    }
}

}  // namespace Perks
