#pragma once
// The progression rules: what each species' next level-up, evolution or purchase costs in babies,
// which evolution model it shows, whether it must be bought, unlocked or simply levelled, its spell
// tier, and the four character stats with their prices. Everything saved goes through the save
// store; the records here are runtime copies rebuilt at every start.
//
// Index: records · the tuning holder · the stats manager (events, fields, operations, hooks).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/content/data/tuning.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

// One species: its validated tuning (the same load every other reader uses) and the state the rules
// and the stations keep for it this run.
struct AnimalStats {
    const content::SpeciesTuning* tuning = nullptr;
    int _currentCostUpgrade = 0;
    // Index into tuning->spells of the current tier; -1 for a species without spells.
    int currentSpell = -1;
    // Evolutions applied, which is also the index of the next one.
    int _currentIndexEvolution = 0;
    bool hasBeenUnlockedRecently = false;
    bool isUnlocked = false;

    int buyCost() const { return tuning ? tuning->buyCost : 1; }
    int baseCostUpgrade() const { return tuning ? tuning->baseCostUpgrade : 5; }
    bool needToBeUnlock() const { return tuning && tuning->needToBeUnlock; }
    bool needToBeBought() const { return tuning && tuning->needToBeBought; }
    int power() const { return tuning ? tuning->power : 0; }
    const std::vector<content::EvolutionTuning>& evolutions() const;
    const std::vector<content::SpellTuning>& spells() const;
};

// The global tuning holder: the numbers of stats.json as the player, the animal, the grass field and
// the incubator read them. The first one of a world wins; a second removes itself.
class TestStatsUtils final : public TKBehaviour {
public:
    static TestStatsUtils* Instance(engine::World& world) { return Registry::Of(world).Get<TestStatsUtils>(); }

    float maxSpeedPercent = 0;
    float minSpeedPercent = 0;
    float difficultyModifier = 0;
    float difficultyMax = 0;
    float playerBaseSpeed = 12;
    float scalingSpeed = 0.1f;
    float scalingRange = 0.1f;
    float scalingStrengh = 0.1f;
    float scalingProductivity = 0.1f;
    float timerDragonMax = 3600;

    // Lowered by this while the game's ABCloseFields is on.
    static constexpr float kCloseFieldsSlowdown = 3;
    // The game's ABCloseFields, handed in by the scene (the controller stands above this layer).
    bool closeFields = false;

    // Before every reader of its numbers is created.
    static constexpr int kExecutionOrder = -1;
    int ExecutionOrder() const override { return kExecutionOrder; }

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

class StatsManager final : public TKBehaviour, public SpeciesRoster {
public:
    static StatsManager* Instance(engine::World& world) { return Registry::Of(world).Get<StatsManager>(); }

    // The level-up price rises at every level n with n mod step = 1: the cow's step, everyone else's.
    static constexpr int kCowPriceStep = 2;
    static constexpr int kPriceStep = 3;
    // Its start (the replay of pending unlocks) runs after every listener that starts with it, so
    // the carousel, subscribed at its own start, hears each replayed unlock.
    static constexpr int kExecutionOrder = 1;
    int ExecutionOrder() const override { return kExecutionOrder; }

    // ---- events
    // A species was newly unlocked (the carousel queues it for presentation).
    engine::Event<AnimalType> onUnlockAnimal;
    // A character stat was upgraded (the ridden animal rescales).
    engine::Event<> onStatsChange;

    // ---- fields, in their given order
    // One record per species, in AnimalType order.
    std::array<AnimalStats, kAnimalTypeCount> animalsStats{};
    // Bonus reward templates by BonusType (FIRE, RESCUE_ANIMAL).
    std::array<std::string, 2> rewardList{};
    std::array<float, kStatsTypeCount> _statsChar{};
    std::array<float, kStatsTypeCount> baseStats{};
    std::array<int, kStatsTypeCount> statsCharPrice{};

    // ---- operations
    UpgradeType GetUnlockType(AnimalType type) const;
    void UnlockAnimal(AnimalType type) override;
    // A presented unlock is done: the pending flag is cleared (and saved), the species unlocked.
    void IsUnlockedAnimal(AnimalType type);
    void SetBaseIsUnlocked(AnimalType type, bool unlocked);
    void MarkAnimalLocked(AnimalType type) override { SetBaseIsUnlocked(type, false); }
    int GetBuyCost(AnimalType type) const;
    // A copy of rewardList[type] at the template's own place, without parent; null for NONE or a
    // missing template (said once).
    engine::GameObject* InstantiateReward(BonusType type);
    float GetCurrentStat(StatsType type) const;
    void UpgradeStat(StatsType type);
    int GetCurrentUpgradeCost(AnimalType type, int level) const;
    // The price step after a basic level-up to `newLevel`.
    void HaveBeenUpgraded(AnimalType type, int newLevel);
    // The evolution offered at exactly `level` (the cursor moves onto it), or -1.
    int GetCostEvolutionUpgrade(AnimalType type, int level);
    int GetNextEvolutionLevel(AnimalType type) const;
    int GetCurrentEvolutionLevel(AnimalType type) const;
    // Start-up replay: the model of the last evolution passed below `level`, or "" for none.
    std::string SetupEvolution(AnimalType type, int level);
    // Applies the next evolution; its model.
    std::string UnlockEvolution(AnimalType type);
    int GetCurrentEvolutionNumber(AnimalType type) const;
    // The model of evolution `indexEvolution` (1 the first), or "" before the first.
    std::string GetCurrentEvolution(AnimalType type, int indexEvolution) const;
    // The current spell tier, or null for a species without spells.
    const content::SpellTuning* GetSpell(AnimalType type) const;
    bool CheckIfPossibleAmeliorationSpell(AnimalType type) const;
    const content::SpellTuning* UpgradeSpell(AnimalType type);
    int GetCurrentSpellIndex(AnimalType type) const;

    AnimalStats& Record(AnimalType type) { return animalsStats[static_cast<size_t>(type)]; }
    const AnimalStats& Record(AnimalType type) const { return animalsStats[static_cast<size_t>(type)]; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnQuit() override;
    void OnDestroy() override;

private:
    void UpdateCost(AnimalType type);
    void SetupSpells();
    void SetupPricesCharUpgrade();
    void SetupStats();
    void PriceUpdateAfterBuy(StatsType type);

    std::array<bool, 2> _saidNoReward{};
};

}  // namespace Tarvek
