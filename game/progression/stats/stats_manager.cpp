// The progression rules. Index: records · the tuning holder · creation and start · prices · stats ·
// evolutions · unlocks · spells · rewards.
#include "game/progression/stats/stats_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/progression/save/data_manager.h"

namespace Tarvek {

namespace {

// Shared empty lists let evolutions() and spells() return a reference even for a record without
// tuning, so callers can loop or take the size without a null check.
const std::vector<content::EvolutionTuning> kNoEvolutions;
const std::vector<content::SpellTuning> kNoSpells;

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// ---------------------------------------------------------------- records

const std::vector<content::EvolutionTuning>& AnimalStats::evolutions() const {
    return tuning ? tuning->evolutions : kNoEvolutions;
}

const std::vector<content::SpellTuning>& AnimalStats::spells() const { return tuning ? tuning->spells : kNoSpells; }

// ---------------------------------------------------------------- the tuning holder

void TestStatsUtils::OnCreate() {
    TKBehaviour::OnCreate();
    // The first instance wins. A later one asks for its own destruction and must return before the
    // registration below, or it would replace the first.
    if (Registry::Of(world()).Get<TestStatsUtils>()) {
        world().Destroy(this);
        return;
    }
    // Without a tuning the fields keep the values they already have.
    if (const auto* tuning = world().Get<content::Tuning>()) {
        const content::StatsTuning& s = tuning->stats;
        maxSpeedPercent = s.maxSpeedPercent;
        minSpeedPercent = s.minSpeedPercent;
        difficultyModifier = s.difficultyModifier;
        difficultyMax = s.difficultyMax;
        playerBaseSpeed = s.playerBaseSpeed;
        scalingSpeed = s.scalingSpeed;
        scalingRange = s.scalingRange;
        scalingStrengh = s.scalingStrengh;
        scalingProductivity = s.scalingProductivity;
        timerDragonMax = s.timerDragonMax;
    }
    // Must follow the copy from the tuning, which would otherwise overwrite the slowed speed.
    if (closeFields) playerBaseSpeed -= kCloseFieldsSlowdown;
    registry().Set<TestStatsUtils>(this);
}

void TestStatsUtils::OnDestroy() {
    registry().Release<TestStatsUtils>(this);
    TKBehaviour::OnDestroy();
}

// ---------------------------------------------------------------- creation and start

void StatsManager::OnCreate() {
    // As with TestStatsUtils, a second manager removes itself before it registers or touches any
    // record.
    if (Registry::Of(world()).Get<StatsManager>()) {
        world().Destroy(this);
        return;
    }
    registry().Set<StatsManager>(this);
    // The same object is also registered under the SpeciesRoster interface, so OnDestroy has two
    // entries to release.
    registry().Set<SpeciesRoster>(this, this);
    TKBehaviour::OnCreate();
    const auto* tuning = world().Get<content::Tuning>();
    if (!tuning) engine::log::Error("StatsManager: no tuning was installed, so every species keeps the defaults");
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        AnimalStats& record = animalsStats[static_cast<size_t>(i)];
        // The record only points into the world's tuning and does not own it, so the tuning must
        // outlive the records. A tuning set beforehand is kept.
        if (tuning && !record.tuning) record.tuning = &tuning->Species(static_cast<AnimalType>(i));
    }
    if (tuning) {
        // A base stat of 0 counts as unset and is filled from the tuning; any other value given
        // earlier wins.
        for (int i = 0; i < kStatsTypeCount; ++i)
            if (baseStats[static_cast<size_t>(i)] == 0) baseStats[static_cast<size_t>(i)] = tuning->stats.baseStats[i];
    }
    if (!dataManager()) engine::log::Error("StatsManager: there is no DataManager in the scene; nothing is saved");
    // The setup steps below rely on the work above: spells are read through each record's tuning,
    // and the stat values fall back on baseStats.
    for (int i = 0; i < kAnimalTypeCount; ++i) UpdateCost(static_cast<AnimalType>(i));
    SetupSpells();
    SetupPricesCharUpgrade();
    SetupStats();
}

void StatsManager::OnFirstFrame() {
    // Unlocks never presented before the last run ended are offered again.
    if (DataManager* data = dataManager()) {
        // The pending flag was saved by UnlockAnimal and is cleared only by IsUnlockedAnimal, so
        // an offer left unanswered is raised again on each start.
        for (int i = 0; i < kAnimalTypeCount; ++i) {
            const auto type = static_cast<AnimalType>(i);
            const bool pending = data->GetAnimalToUnlock(type);
            animalsStats[static_cast<size_t>(i)].hasBeenUnlockedRecently = pending;
            if (pending) UnlockAnimal(type);
        }
        // Every player is offered the unicorn, until the station has unlocked it.
        if (data->GetLevelAnimal(AnimalType::UNICORN) == 0) UnlockAnimal(AnimalType::UNICORN);
    }
}

void StatsManager::OnQuit() {
    // Only the counters in memory are cleared; the saved progress stays as it is.
    for (AnimalStats& record : animalsStats) {
        record._currentCostUpgrade = 0;
        record._currentIndexEvolution = 0;
    }
    TKBehaviour::OnQuit();
}

void StatsManager::OnDestroy() {
    registry().Release<StatsManager>(this);
    registry().Release<SpeciesRoster>(this);
    TKBehaviour::OnDestroy();
}

UpgradeType StatsManager::GetUnlockType(AnimalType type) const {
    const AnimalStats& r = Record(type);
    // The order decides: a species that must be both bought and unlocked is reported as BUY.
    if (r.needToBeBought()) return UpgradeType::BUY;
    if (r.needToBeUnlock()) return UpgradeType::UNLOCKABLE;
    return UpgradeType::BASIC_UPGRADE;
}

int StatsManager::GetBuyCost(AnimalType type) const { return Record(type).buyCost(); }

void StatsManager::SetBaseIsUnlocked(AnimalType type, bool unlocked) { Record(type).isUnlocked = unlocked; }

// ---------------------------------------------------------------- prices

void StatsManager::UpdateCost(AnimalType type) {
    const DataManager* data = dataManager();
    // The price is the base cost plus the saved progress: base 5 with progress 3 costs 8. Without
    // a DataManager it is the base cost alone.
    Record(type)._currentCostUpgrade =
        Record(type).baseCostUpgrade() + (data ? data->GetProgressUpgradeCostAnimal(type) : 0);
}

int StatsManager::GetCurrentUpgradeCost(AnimalType type, int /*level*/) const {
    // The price depends on saved progress, not on the level passed in; UpdateCost must have run
    // since that progress last changed.
    return Record(type)._currentCostUpgrade;
}

void StatsManager::HaveBeenUpgraded(AnimalType type, int newLevel) {
    // The cow's price rises every second level, the others' every third.
    const int step = type == AnimalType::COW ? kCowPriceStep : kPriceStep;
    // The price moves on the first level of each step: with a step of 3 that is at levels 1, 4 and
    // 7, with a step of 2 at 1, 3 and 5.
    if (newLevel % step != 1) return;
    if (DataManager* data = dataManager())
        data->SetProgressUpgradeCostAnimal(type, data->GetProgressUpgradeCostAnimal(type) + 1);
    // Recomputed from the progress just saved, so the cached price and the save agree.
    UpdateCost(type);
}

// ---------------------------------------------------------------- stats

void StatsManager::SetupPricesCharUpgrade() {
    // Loads the stat values, despite the method's name; the prices are loaded by SetupStats. A
    // saved 0 stands for the base stat, so baseStats must be filled first.
    const DataManager* data = dataManager();
    for (int i = 0; i < kStatsTypeCount; ++i) {
        const float saved = data ? data->GetStats(static_cast<StatsType>(i)) : 0;
        _statsChar[static_cast<size_t>(i)] = saved == 0 ? baseStats[static_cast<size_t>(i)] : saved;
    }
}

// Loads the price of each stat from the save, or 0 when there is no DataManager.
void StatsManager::SetupStats() {
    const DataManager* data = dataManager();
    for (int i = 0; i < kStatsTypeCount; ++i)
        statsCharPrice[static_cast<size_t>(i)] = data ? data->GetStatsCost(static_cast<StatsType>(i)) : 0;
}

float StatsManager::GetCurrentStat(StatsType type) const { return _statsChar[static_cast<size_t>(type)]; }

void StatsManager::UpgradeStat(StatsType type) {
    float increment = 0;
    if (const TestStatsUtils* t = TestStatsUtils::Instance(world())) {
        switch (type) {
            case StatsType::SPEED: increment = t->scalingSpeed; break;
            case StatsType::RANGE: increment = t->scalingRange; break;
            case StatsType::STRENGTH: increment = t->scalingStrengh; break;
            case StatsType::PRODUCTIVITY: increment = t->scalingProductivity; break;
        }
    } else {
        engine::log::Error("StatsManager: no TestStatsUtils in the scene, so {} does not rise", Name(type));
    }
    const auto i = static_cast<size_t>(type);
    // The order matters to listeners: the value and its price are already raised in memory when
    // onStatsChange fires, but the stat itself is saved only afterwards. A listener should read
    // GetCurrentStat, not the save.
    _statsChar[i] += increment;
    PriceUpdateAfterBuy(type);
    onStatsChange.Invoke();
    if (DataManager* data = dataManager()) data->SetStats(type, _statsChar[i]);
}

void StatsManager::PriceUpdateAfterBuy(StatsType type) {
    const auto i = static_cast<size_t>(type);
    // Each purchase makes the next one dearer by exactly 1, and the new price is saved at once.
    statsCharPrice[i] += 1;
    if (DataManager* data = dataManager()) data->SetStatsCost(type, statsCharPrice[i]);
}

// ---------------------------------------------------------------- evolutions

int StatsManager::GetCostEvolutionUpgrade(AnimalType type, int level) {
    // More than a lookup: on a match it moves the species' index to that evolution, so a following
    // UnlockEvolution applies it. With evolutions at levels 5, 10 and 20 and index 0, asking for
    // level 10 sets the index to 1 and returns that entry's cost. A level without an evolution
    // returns -1 and leaves the index alone.
    AnimalStats& r = Record(type);
    const auto& evolutions = r.evolutions();
    // Starting from the current index keeps evolutions already passed from being found again.
    for (size_t i = static_cast<size_t>(std::max(r._currentIndexEvolution, 0)); i < evolutions.size(); ++i) {
        if (evolutions[i].levelNeeded != level) continue;
        r._currentIndexEvolution = static_cast<int>(i);
        return evolutions[i].cost;
    }
    return -1;
}

int StatsManager::GetNextEvolutionLevel(AnimalType type) const {
    const AnimalStats& r = Record(type);
    const auto& evolutions = r.evolutions();
    // The index names the next evolution to apply, so once it equals the list's size there is none
    // left.
    if (r._currentIndexEvolution >= static_cast<int>(evolutions.size())) return -1;
    return evolutions[static_cast<size_t>(r._currentIndexEvolution)].levelNeeded;
}

int StatsManager::GetCurrentEvolutionLevel(AnimalType type) const {
    const AnimalStats& r = Record(type);
    if (r._currentIndexEvolution <= 0) return 0;
    // The last applied evolution sits just before the index: index 2 means entry 1.
    return r.evolutions()[static_cast<size_t>(r._currentIndexEvolution - 1)].levelNeeded;
}

std::string StatsManager::SetupEvolution(AnimalType type, int level) {
    AnimalStats& r = Record(type);
    const auto& evolutions = r.evolutions();
    bool found = false;
    // Finds the last evolution below the level, relying on a list sorted by level, as it stops at
    // the first entry that is not lower. With evolutions at 5, 10 and 20, level 12 ends on entry
    // 1, and UnlockEvolution then moves the index to 2. Level 10 stops at entry 0, because an
    // evolution due at exactly this level is left as the next one.
    for (int i = r._currentIndexEvolution;
         i < static_cast<int>(evolutions.size()) && evolutions[static_cast<size_t>(i)].levelNeeded < level; ++i) {
        found = true;
        r._currentIndexEvolution = i;
    }
    // An empty string tells the caller that no model has to change.
    return found ? UnlockEvolution(type) : std::string();
}

std::string StatsManager::UnlockEvolution(AnimalType type) {
    AnimalStats& r = Record(type);
    engine::log::Debug("Unlocked -> Evolution number {}", r._currentIndexEvolution);
    const auto& evolutions = r.evolutions();
    // Needed before the access below: the index equals the size once every evolution is applied,
    // and is 0 on an empty list.
    if (r._currentIndexEvolution < 0 || r._currentIndexEvolution >= static_cast<int>(evolutions.size())) {
        engine::log::Error("StatsManager: {} has no evolution {} to apply", Name(type), r._currentIndexEvolution);
        return {};
    }
    std::string model = evolutions[static_cast<size_t>(r._currentIndexEvolution)].model;
    // From here the index counts this evolution as applied and points to the next.
    ++r._currentIndexEvolution;
    return model;
}

int StatsManager::GetCurrentEvolutionNumber(AnimalType type) const { return Record(type)._currentIndexEvolution; }

std::string StatsManager::GetCurrentEvolution(AnimalType type, int indexEvolution) const {
    const AnimalStats& r = Record(type);
    // indexEvolution counts from 1, so 1 is the first entry and 0 means none. Nothing is returned
    // until at least one evolution has been applied.
    if (r._currentIndexEvolution <= 0 || indexEvolution <= 0 ||
        indexEvolution > static_cast<int>(r.evolutions().size()))
        return {};
    return r.evolutions()[static_cast<size_t>(indexEvolution - 1)].model;
}

// ---------------------------------------------------------------- unlocks

void StatsManager::UnlockAnimal(AnimalType type) {
    AnimalStats& r = Record(type);
    engine::log::Debug("Unlock {} {}", Name(type), TrueFalse(r.isUnlocked));
    // This method only offers the species: isUnlocked is read here but not set. IsUnlockedAnimal
    // sets it when the offer is completed.
    if (r.isUnlocked) return;
    r.hasBeenUnlockedRecently = true;
    // Saved before the event, so a listener that answers at once with IsUnlockedAnimal clears the
    // flag last and the offer does not come back on the next start.
    if (DataManager* data = dataManager()) data->SetAnimalToUnlock(type, true);
    if (onUnlockAnimal.subscriberCount() > 0) onUnlockAnimal.Invoke(type);
    engine::log::Debug("Invoke {}", Name(type));
}

void StatsManager::IsUnlockedAnimal(AnimalType type) {
    AnimalStats& r = Record(type);
    // Completes an unlock, though the name reads like a question: it withdraws the pending offer,
    // in memory and in the save, and marks the species unlocked.
    r.hasBeenUnlockedRecently = false;
    if (DataManager* data = dataManager()) data->SetAnimalToUnlock(type, false);
    r.isUnlocked = true;
}

// ---------------------------------------------------------------- spells

void StatsManager::SetupSpells() {
    const DataManager* data = dataManager();
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        AnimalStats& r = animalsStats[static_cast<size_t>(i)];
        const int tiers = static_cast<int>(r.spells().size());
        // -1 marks a species without spells. Skipping the rest also keeps std::clamp from getting
        // an upper bound of -1 below its lower bound of 0, which is undefined.
        if (tiers == 0) {
            r.currentSpell = -1;
            continue;
        }
        const int saved = data ? data->GetCurrentSpellAnimal(static_cast<AnimalType>(i)) : 0;
        // The saved tier is checked against the tier limit, not against this species' list.
        if (saved >= tiers)
            engine::log::Error("StatsManager: {} has no spell tier {}; its last tier ({}) is used",
                               Name(static_cast<AnimalType>(i)), saved, tiers - 1);
        // A saved tier 4 in a list of three becomes 2. Only the value in memory is corrected; the
        // save keeps 4 until the next upgrade.
        r.currentSpell = std::clamp(saved, 0, tiers - 1);
    }
}

const content::SpellTuning* StatsManager::GetSpell(AnimalType type) const {
    const AnimalStats& r = Record(type);
    // Null means the species has no usable spell. Otherwise the pointer leads into the tuning's
    // list, so it is valid only as long as that list.
    if (r.currentSpell < 0 || r.currentSpell >= static_cast<int>(r.spells().size())) return nullptr;
    return &r.spells()[static_cast<size_t>(r.currentSpell)];
}

bool StatsManager::CheckIfPossibleAmeliorationSpell(AnimalType type) const {
    const int index = GetCurrentSpellIndex(type);
    // With three tiers, index 1 can still rise because 2 < 3, while index 2 is the last.
    return index != -1 && index + 1 < static_cast<int>(Record(type).spells().size());
}

const content::SpellTuning* StatsManager::UpgradeSpell(AnimalType type) {
    AnimalStats& r = Record(type);
    const int index = GetCurrentSpellIndex(type);
    if (index == -1 || index + 1 >= static_cast<int>(r.spells().size())) {
        engine::log::Error("StatsManager: {} is at its last spell tier; nothing to upgrade", Name(type));
        // The caller still gets the current spell at the last tier, and null only when the species
        // has none.
        return GetSpell(type);
    }
    r.currentSpell = index + 1;
    if (DataManager* data = dataManager()) data->SetCurrentSpellAnimal(type, r.currentSpell);
    return GetSpell(type);
}

int StatsManager::GetCurrentSpellIndex(AnimalType type) const {
    const AnimalStats& r = Record(type);
    // Any index outside the list is reported as -1, so callers have a single value to test.
    return r.currentSpell >= 0 && r.currentSpell < static_cast<int>(r.spells().size()) ? r.currentSpell : -1;
}

// ---------------------------------------------------------------- rewards

engine::GameObject* StatsManager::InstantiateReward(BonusType type) {
    // NONE is a normal answer, not an error, so it leaves before the list is indexed and nothing
    // is logged.
    if (type == BonusType::NONE) return nullptr;
    const std::string& path = rewardList[static_cast<size_t>(type)];
    if (path.empty() || !world().HasTemplate(path)) {
        // Each bonus type is reported once, but the template is looked up on every call, so one
        // that becomes available later is still used.
        if (!_saidNoReward[static_cast<size_t>(type)])
            engine::log::Error("StatsManager: no reward template for {}{}", Name(type),
                               path.empty() ? std::string() : fmt::format(" (\"{}\")", path));
        _saidNoReward[static_cast<size_t>(type)] = true;
        return nullptr;
    }
    return world().Instantiate(path);
}

}  // namespace Tarvek
