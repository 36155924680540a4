/*
 * Tests a pool that builds objects ahead from a template or a factory and hands them out by
 * pointer or by slot number. Taking picks the free slot given back last, growing the pool when
 * none is free, and giving parks the object again, either deactivated or moved far away. The
 * template is registered before the pool is made because the constructor already builds from it,
 * and the world is declared first so that it outlives its pools. Further tests cover objects
 * destroyed behind the pool's back, bad definitions reported to the log, moves, spares built ahead
 * of a growth, and frames without allocation.
 */
#include "engine/core/pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr float kFrame = 1.0f / 60;
using Park = engine::PoolDef::Park;
// Where an object parked by moving away is expected to sit. Tests compare with it exactly, so
// parking has to set the position outright and not shift it.
const glm::vec3 kFar{0.0f, -1000000.0f, 0.0f};

// What a pooled object's hooks saw.
class Bit : public engine::Component {
public:
    // enables and disables count activations, creates shows whether the object was ever woken, and
    // updates tells whether it runs while parked.
    int creates = 0, enables = 0, disables = 0, updates = 0;

protected:
    void OnCreate() override { ++creates; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
    void OnUpdate() override { ++updates; }
};

// Each template makes two objects, the bit and its leaf, so the world's object count is twice the
// number of slots built.
void RegisterBit(engine::World& w) {
    w.RegisterTemplate("Bit", [](engine::World& world, engine::Transform* parent) {
        auto* o = world.CreateObject("bit", parent);
        o->AddComponent<Bit>();
        world.CreateObject("leaf", &o->transform());
        return o;
    });
}

// No name is set here, so reports from such a pool use the template path "Bit" instead.
engine::PoolDef BitDef(int initialSize, int growth, Park park = Park::Deactivate) {
    engine::PoolDef def;
    def.templatePath = "Bit";
    def.initialSize = initialSize;
    def.growth = growth;
    def.park = park;
    return def;
}

}  // namespace

TEST(Pool, BuildsItsInitialSizeParkedInSlotOrder) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(30, 30));
    ASSERT_TRUE(pool.valid());
    EXPECT_EQ(pool.size(), 30);
    EXPECT_EQ(pool.availableCount(), 30);
    // 30 slots of two objects each.
    EXPECT_EQ(w.objectCount(), 60) << "each slot holds one whole template";
    for (int i = 0; i < pool.size(); ++i) {
        const engine::Pool::Slot& s = pool.slot(i);
        ASSERT_TRUE(s.object);
        EXPECT_TRUE(s.available);
        EXPECT_FALSE(s.object->activeSelf());
        // The index can be found from the object as well as the object from the index, and both
        // ways have to agree for every slot.
        EXPECT_EQ(pool.IndexOf(s.object.get()), i);
    }
    // Free slots go out last in, first out, so new ones must be laid down in reverse for slot 0 to
    // come first.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pool.TakeSlot(), i) << "new slots go out lowest first";
}

TEST(Pool, ThirtyFirstTakeGrowsPoolToSixty) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(30, 30));
    std::vector<engine::GameObject*> taken;
    for (int i = 0; i < 30; ++i) taken.push_back(pool.Take());
    EXPECT_EQ(pool.size(), 30);
    EXPECT_EQ(pool.availableCount(), 0);
    engine::GameObject* thirtyFirst = pool.Take();
    ASSERT_NE(thirtyFirst, nullptr);
    EXPECT_EQ(pool.size(), 60);
    // The pool grows from 30 to 60, and the take that caused it uses one of the new slots, which
    // leaves 29.
    EXPECT_EQ(pool.availableCount(), 29);
    // Numbering carries on from the old size, so the objects taken earlier keep their slots.
    EXPECT_EQ(pool.IndexOf(thirtyFirst), 30);
    for (engine::GameObject* o : taken) EXPECT_NE(o, thirtyFirst);
}

TEST(Pool, GrowsByOneWhenAskedAndFromNothing) {
    engine::World w;
    RegisterBit(w);
    // An initial size of zero is valid: the first take finds no slot and triggers the first
    // growth.
    engine::Pool pool(w, BitDef(0, 1));
    EXPECT_EQ(pool.size(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.TakeSlot(), i);
    EXPECT_EQ(pool.size(), 5);
    EXPECT_EQ(pool.availableCount(), 0);
    // The argument is the total number of slots wanted, not the number to add: 5 become 12, and
    // the 7 new ones are all free.
    pool.Reserve(12);
    EXPECT_EQ(pool.size(), 12);
    EXPECT_EQ(pool.availableCount(), 7);
    pool.Reserve(3);
    EXPECT_EQ(pool.size(), 12) << "Reserve never shrinks";
}

TEST(Pool, TheObjectGivenBackLastIsTheNextTaken) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(4, 4));
    engine::GameObject* a = pool.Take();
    engine::GameObject* b = pool.Take();
    engine::GameObject* c = pool.Take();
    pool.Give(a);
    pool.Give(c);
    // a went back first and c last, so c comes out first, then a, and only after them slot 3,
    // which was never taken.
    EXPECT_EQ(pool.Take(), c);
    EXPECT_EQ(pool.Take(), a);
    EXPECT_EQ(pool.IndexOf(b), 1);
    // Reserved slots wait under those given back.
    pool.Give(b);
    pool.Reserve(8);
    EXPECT_EQ(pool.Take(), b);
    // Reserving added slots 4 to 7 beneath the ones already free, so b goes first, then the older
    // slot 3, and the new ones follow from 4 upwards.
    EXPECT_EQ(pool.TakeSlot(), 3);
    EXPECT_EQ(pool.TakeSlot(), 4);
}

TEST(Pool, AChosenSlotIsTakenOnlyWhileItIsFree) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(4, 4, Park::MoveAway));
    // With a number, TakeSlot takes that very slot or returns -1. It never grows the pool, unlike
    // the form without one.
    EXPECT_EQ(pool.TakeSlot(2), 2);
    EXPECT_FALSE(pool.slot(2).available);
    EXPECT_EQ(pool.TakeSlot(2), -1) << "already taken";
    EXPECT_EQ(pool.TakeSlot(4), -1) << "no such slot: the pool does not grow for it";
    EXPECT_EQ(pool.TakeSlot(-1), -1);
    EXPECT_EQ(pool.size(), 4);
    EXPECT_EQ(pool.availableCount(), 3);
    // The others keep their order.
    EXPECT_EQ(pool.TakeSlot(), 0);
    EXPECT_EQ(pool.TakeSlot(), 1);
    EXPECT_EQ(pool.TakeSlot(), 3);
    pool.Give(2);
    EXPECT_EQ(pool.TakeSlot(2), 2);
    EXPECT_EQ(pool.slots().size(), 4u);
}

TEST(Pool, TheSameCallsHandOutTheSameSlotsInEveryWorld) {
    // Plays a fixed pattern of takes and gives in a fresh world and returns the slot numbers held
    // in each round, so two runs can be compared.
    auto run = [] {
        engine::World w;
        RegisterBit(w);
        engine::Pool pool(w, BitDef(3, 2));
        std::vector<int> order;
        std::vector<int> held;
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < round + 1; ++i) held.push_back(pool.TakeSlot());
            // Gives back every second slot held. Round 0 takes 0 and returns it; round 1 takes 0
            // and 1, returns 0 and keeps 1. The pattern leaves gaps and forces growth, which makes
            // the order worth comparing.
            for (size_t i = 0; i < held.size(); i += 2) pool.Give(held[i]);
            std::vector<int> kept;
            for (size_t i = 1; i < held.size(); i += 2) kept.push_back(held[i]);
            // Records all that were held in the round, including the ones just given back.
            order.insert(order.end(), held.begin(), held.end());
            held = kept;
            w.Step(kFrame);
        }
        return order;
    };
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first.front(), 0);
}

TEST(Pool, ParksEitherWay) {
    struct Case {
        Park park;
        // An object parked by moving away stays active, which spares the switching on and off, but
        // its hooks keep running out there.
        bool activeWhileParked;
    };
    for (const Case& c : {Case{Park::Deactivate, false}, Case{Park::MoveAway, true}}) {
        SCOPED_TRACE(c.park == Park::Deactivate ? "deactivate" : "move away");
        engine::World w;
        RegisterBit(w);
        engine::Pool pool(w, BitDef(2, 1, c.park));
        engine::GameObject* o = pool.Take();
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->activeInHierarchy());
        if (c.park == Park::MoveAway) {
            EXPECT_EQ(o->transform().position(), kFar) << "where it goes is the taker's";
        }
        // Moves it off the parking place, so the later check can tell whether giving it back moved
        // it again.
        o->transform().SetPosition({4, 0, 2});
        w.Step(kFrame);
        EXPECT_EQ(o->GetComponent<Bit>()->updates, 1);

        pool.Give(o);
        EXPECT_EQ(o->activeSelf(), c.activeWhileParked);
        const glm::vec3 parkedAt = c.park == Park::MoveAway ? kFar : glm::vec3(4, 0, 2);
        EXPECT_EQ(o->transform().position(), parkedAt) << "only parking away moves it";
        w.Step(kFrame);
        // One update came while it was taken. The step after giving adds a second only for the
        // object that stays active.
        EXPECT_EQ(o->GetComponent<Bit>()->updates, c.activeWhileParked ? 2 : 1);
        EXPECT_EQ(pool.Take(), o);
        EXPECT_TRUE(o->activeInHierarchy());
    }
}

TEST(Pool, ADeactivatedObjectIsCreatedWhenFirstTakenAndKeptAfter) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(1, 1));
    // The component can be reached on an object that has not been active yet; only its hooks are
    // held back.
    Bit* bit = pool.slot(0).object->GetComponent<Bit>();
    EXPECT_EQ(bit->creates, 0) << "built parked, so nothing has woken it yet";
    pool.Give(pool.Take());
    pool.Take();
    EXPECT_EQ(bit->creates, 1);
    // Two takes and one give make two enables and one disable, while creation happens once and is
    // kept through parking.
    EXPECT_EQ(bit->enables, 2);
    EXPECT_EQ(bit->disables, 1);
}

TEST(Pool, TakeAndGiveCallBackAroundParking) {
    engine::World w;
    RegisterBit(w);
    std::vector<std::string> heard;
    engine::PoolDef def = BitDef(2, 1);
    // The callbacks note whether the object is active at that moment. Taking calls back after
    // activation and giving before deactivation, so both see a live object.
    def.onTake = [&](engine::GameObject& o) { heard.push_back(o.activeSelf() ? "take:on" : "take:off"); };
    def.onGive = [&](engine::GameObject& o) { heard.push_back(o.activeSelf() ? "give:on" : "give:off"); };
    engine::Pool pool(w, def);
    EXPECT_TRUE(heard.empty()) << "building is not taking";
    engine::GameObject* o = pool.Take();
    pool.Give(o);
    EXPECT_EQ(heard, (std::vector<std::string>{"take:on", "give:on"}));
}

TEST(Pool, AFactoryBuildsUnderTheParentAndGivenObjectsReturnThere) {
    engine::World w;
    engine::GameObject* holder = w.CreateObject("holder");
    engine::GameObject* elsewhere = w.CreateObject("blade");
    std::vector<engine::Transform*> parents;
    engine::PoolDef def;
    // Receives the parent it should build under. The test collects these to show that each of the
    // two initial builds was given the holder.
    def.make = [&](engine::World& world, engine::Transform* parent) {
        parents.push_back(parent);
        return world.CreateObject("decoration", parent);
    };
    def.parent = &holder->transform();
    def.initialSize = 2;
    def.park = Park::MoveAway;
    engine::Pool pool(w, def);
    EXPECT_EQ(parents, (std::vector<engine::Transform*>{&holder->transform(), &holder->transform()}));
    // Without a name or a template path there is nothing to derive a name from, so a fixed one is
    // used.
    EXPECT_EQ(pool.name(), "pool");

    engine::GameObject* o = pool.Take();
    // The taker may hang the object wherever it likes; giving it back has to undo both the parent
    // and the position.
    o->transform().SetParent(&elsewhere->transform(), false);
    o->transform().SetLocalPosition({0, 1, 0});
    pool.Give(o);
    EXPECT_EQ(o->transform().parent(), &holder->transform());
    EXPECT_EQ(o->transform().position(), kFar);
    EXPECT_EQ(elsewhere->transform().childCount(), 0);
}

TEST(Pool, AnObjectTheWorldDestroyedIsNeverHandedOut) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(3, 1));
    // A copy of the slot's reference, used to check that the object itself has died and not merely
    // that the slot was emptied.
    engine::Ref<engine::GameObject> parked = pool.slot(2).object;
    w.Destroy(parked.get());
    w.Step(kFrame);
    ASSERT_FALSE(parked);
    EXPECT_FALSE(pool.slot(2).object);
    // The dead object is not noticed by taking slots 0 and 1. Only when slot 2 comes up is a new
    // object built for it, and the size stays 3.
    EXPECT_EQ(pool.TakeSlot(), 0);
    EXPECT_EQ(pool.TakeSlot(), 1);
    EXPECT_EQ(pool.TakeSlot(), 2) << "the slot keeps its number";
    ASSERT_TRUE(pool.slot(2).object) << "and builds a fresh object";
    EXPECT_TRUE(pool.slot(2).object->activeInHierarchy());
    // The lookup from object to slot must know the replacement too, or giving it back by pointer
    // would fail.
    EXPECT_EQ(pool.IndexOf(pool.slot(2).object.get()), 2);
    EXPECT_EQ(pool.size(), 3);

    // A taken object that dies stays its taker's slot until given back, by number.
    engine::GameObject* taken = pool.slot(1).object.get();
    w.DestroyImmediate(taken);
    EXPECT_EQ(pool.availableCount(), 0);
    // Given by number because the pointer to the destroyed object can no longer be used. The slot
    // then counts as free although it holds no object until it is taken.
    pool.Give(1);
    EXPECT_EQ(pool.availableCount(), 1);
    EXPECT_EQ(pool.TakeSlot(), 1);
    EXPECT_TRUE(pool.slot(1).object);
}

TEST(Pool, ASceneLoadThatDestroysEverythingLeavesAWorkingPool) {
    engine::World w;
    RegisterBit(w);
    // A scene that builds nothing, so after the load the object count shows whether the pool's
    // objects went with the old scene.
    w.RegisterScene("Next", [](engine::World&) {});
    engine::Pool pool(w, BitDef(4, 4));
    pool.Take();
    w.LoadScene("Next");
    EXPECT_EQ(w.objectCount(), 0);
    std::vector<engine::GameObject*> fresh;
    // Slot 0 is still taken, so three takes refill the emptied slots 1 to 3 and the fourth finds
    // none free, growing the pool from 4 to 8.
    for (int i = 0; i < 4; ++i) fresh.push_back(pool.Take());
    for (engine::GameObject* o : fresh) {
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->alive());
        EXPECT_TRUE(o->activeInHierarchy());
    }
    EXPECT_EQ(pool.size(), 8) << "the slot taken before the load is still its taker's";
}

TEST(Pool, AGoneParentStopsBuildingWithAReport) {
    engine::log::MemorySink sink;
    engine::World w;
    RegisterBit(w);
    engine::GameObject* holder = w.CreateObject("holder");
    engine::PoolDef def = BitDef(1, 1);
    def.parent = &holder->transform();
    def.name = "Bits";
    engine::Pool pool(w, def);
    // The parked object hangs under the holder and dies with it, so the next take has to build a
    // replacement and has no parent to build it under.
    w.DestroyImmediate(holder);
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_TRUE(sink.Contains("Pool \"Bits\": its parent is gone"));
    // The failed take leaves its slot free instead of losing it.
    EXPECT_EQ(pool.availableCount(), 1);
}

TEST(Pool, GivingTwiceOrGivingAStrangerChangesNothing) {
    engine::log::MemorySink sink;
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(3, 1));
    engine::GameObject* a = pool.Take();
    pool.Give(a);
    pool.Give(a);
    EXPECT_TRUE(sink.Contains("Pool \"Bit\": slot 0 is already parked"));
    // Still 3: had the second give put slot 0 on the free list again, the two takes below would
    // receive the same object.
    EXPECT_EQ(pool.availableCount(), 3);
    EXPECT_NE(pool.Take(), pool.Take()) << "one object is never handed to two takers";

    engine::GameObject* stranger = w.CreateObject("stranger");
    pool.Give(stranger);
    pool.Give(nullptr);
    pool.Give(7);
    pool.Give(-1);
    EXPECT_TRUE(sink.Contains("\"stranger\" is not one of its objects"));
    EXPECT_TRUE(sink.Contains("\"nothing\" is not one of its objects"));
    EXPECT_TRUE(sink.Contains("there is no slot 7 to give back"));
    EXPECT_TRUE(sink.Contains("there is no slot -1 to give back"));
    EXPECT_TRUE(stranger->activeSelf());
    // Of the three slots two are taken by the comparison above, and none of the four wrong gives
    // frees one.
    EXPECT_EQ(pool.availableCount(), 1);
}

TEST(Pool, ABadDefinitionIsReportedAndBuildsNothing) {
    struct Case {
        const char* name;
        // Breaks one thing in a definition that is otherwise good, so the report can only come
        // from that one fault.
        std::function<void(engine::PoolDef&)> spoil;
        const char* report;
    };
    // Builds a real object. In the case that uses it the template path stays set as well, and the
    // test shows that the factory is not run then.
    const auto nothing = [](engine::World& world, engine::Transform* parent) {
        return world.CreateObject("made", parent);
    };
    const Case cases[] = {
        {"negative size", [](engine::PoolDef& d) { d.initialSize = -1; }, "initialSize is -1, below zero"},
        {"growth zero", [](engine::PoolDef& d) { d.growth = 0; }, "growth is 0, below 1"},
        {"growth negative", [](engine::PoolDef& d) { d.growth = -30; }, "growth is -30, below 1"},
        {"neither", [](engine::PoolDef& d) { d.templatePath.clear(); }, "it has neither a template path nor a factory"},
        {"both", [&](engine::PoolDef& d) { d.make = nothing; },
         "it has both a template path and a factory; it builds nothing"},
        {"unknown template", [](engine::PoolDef& d) { d.templatePath = "Maps/Nope"; },
         "there is no template at \"Maps/Nope\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::MemorySink sink;
        engine::World w;
        RegisterBit(w);
        engine::PoolDef def = BitDef(3, 3);
        def.name = "Babies";
        c.spoil(def);
        engine::Pool pool(w, def);
        EXPECT_TRUE(sink.Contains(std::string("Pool \"Babies\": ") + c.report)) << c.report;
        EXPECT_FALSE(pool.valid());
        EXPECT_EQ(pool.size(), 0);
        EXPECT_EQ(pool.Take(), nullptr);
        EXPECT_EQ(pool.TakeSlot(), -1);
        // Reserving on an invalid pool has to leave it empty too, not only taking from it.
        pool.Reserve(10);
        EXPECT_EQ(pool.size(), 0);
        // The definition is judged before anything is built, so no half-made slots are left in the
        // world.
        EXPECT_EQ(w.objectCount(), 0);
    }
}

TEST(Pool, AFactoryThatBuildsNothingIsReportedAndTakeGivesNothing) {
    engine::log::MemorySink sink;
    engine::World w;
    engine::PoolDef def;
    def.make = [](engine::World&, engine::Transform*) -> engine::GameObject* { return nullptr; };
    def.initialSize = 5;
    def.growth = 30;
    def.name = "Stars";
    engine::Pool pool(w, def);
    // The definition itself is sound, so the pool is valid; the failure shows only when the
    // factory is run.
    EXPECT_TRUE(pool.valid());
    EXPECT_EQ(pool.size(), 0);
    EXPECT_EQ(pool.Take(), nullptr);
    // One report from building the initial 5 and one from the growth by 30 that the take asked
    // for. An attempt stops at the first empty result, so there are not 35.
    EXPECT_EQ(sink.Count("Pool \"Stars\": the factory built nothing"), 2) << "one report per attempt to grow";
}

TEST(Pool, GoingAwayDestroysOnlyTheParkedObjects) {
    engine::World w;
    RegisterBit(w);
    engine::Ref<engine::GameObject> taken, parked;
    // An empty pool, to be filled by move assignment from inside the scope and to outlive it.
    engine::Pool kept;
    {
        engine::Pool pool(w, BitDef(2, 1));
        taken = pool.Take();
        parked = pool.slot(1).object;
        // The temporary on the right ends at once, so it must have handed over its objects and
        // destroy none of them.
        kept = engine::Pool(w, BitDef(1, 1));
        engine::Pool moved(std::move(kept));
        EXPECT_FALSE(kept.valid()) << "a moved-from pool builds nothing";
        EXPECT_EQ(kept.size(), 0);
        // Moved back before the scope closes; otherwise moved would take its parked object along
        // when it ends.
        kept = std::move(moved);
    }
    // A step lets deferred destruction finish before the references are read.
    w.Step(kFrame);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(parked);
    ASSERT_TRUE(kept.valid());
    EXPECT_EQ(kept.size(), 1);
    EXPECT_NE(kept.Take(), nullptr);
}

TEST(Pool, TakeAndGiveAllocateNothingOnceWarm) {
    for (Park park : {Park::Deactivate, Park::MoveAway}) {
        SCOPED_TRACE(park == Park::Deactivate ? "deactivate" : "move away");
        engine::World w;
        RegisterBit(w);
        engine::GameObject* holder = w.CreateObject("holder");
        engine::GameObject* blade = w.CreateObject("blade");
        engine::PoolDef def = BitDef(64, 16, park);
        def.parent = &holder->transform();
        int takes = 0;
        def.onTake = [&takes](engine::GameObject&) { ++takes; };
        engine::Pool pool(w, def);
        std::vector<engine::GameObject*> held;
        // Room for more than the 40 objects held at once, so the test's own vector does not
        // allocate while it is measured.
        held.reserve(64);
        // One frame of use: 40 taken, 8 returned at once, 32 kept for the next call. The index (i
        // * 7 + frame) % 32 reaches each kept object exactly once because 7 and 32 share no
        // factor. On the first call held is empty, so the loop does not run and nothing is divided
        // by zero.
        auto churn = [&](int frame) {
            // Last frame's objects go back in an order that moves with the frame, so the free list is stirred.
            for (size_t i = 0; i < held.size(); ++i)
                pool.Give(held[(i * 7 + static_cast<size_t>(frame)) % held.size()]);
            held.clear();
            for (int i = 0; i < 40; ++i) held.push_back(pool.Take());
            // Every third object is moved under the blade, so the later gives also have to bring
            // it back to the holder without allocating.
            for (size_t i = 0; i < held.size(); i += 3) held[i]->transform().SetParent(&blade->transform(), false);
            // Some go back before they have run a frame.
            for (int i = 0; i < 8; ++i) {
                pool.Give(held.back());
                held.pop_back();
            }
            w.Step(kFrame);
        };
        for (int frame = 0; frame < 5; ++frame) churn(frame);
        const uint64_t before = graze::testing::AllocationCount();
        for (int frame = 5; frame < 25; ++frame) churn(frame);
        EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
        // At most 40 of the 64 slots are in use at a time, so the pool does not grow and growth
        // plays no part in the allocation count.
        EXPECT_EQ(pool.size(), 64);
        // Five warming frames and twenty measured ones with 40 takes each; objects that go back
        // within the frame count as well.
        EXPECT_EQ(takes, 25 * 40);
    }
}

// ---------------------------------------------------------------- spares built ahead

TEST(Pool, SparesAreNoSlotsUntilAGrowthAdoptsThemOldestFirst) {
    engine::World w;
    RegisterBit(w);
    engine::Pool pool(w, BitDef(2, 3));
    // Taken after the two initial slots were built, so the later checks count only what spares and
    // growth add.
    const int objects = w.objectCount();
    EXPECT_EQ(pool.Prebuild(4), 4);
    EXPECT_EQ(w.objectCount(), objects + 8) << "each spare is one whole template";
    EXPECT_EQ(pool.spareCount(), 4);
    EXPECT_EQ(pool.size(), 2) << "a spare is no slot";
    EXPECT_EQ(pool.availableCount(), 2);
    EXPECT_EQ(pool.TakeSlot(), 0);
    EXPECT_EQ(pool.TakeSlot(), 1);
    EXPECT_EQ(pool.TakeSlot(), 2) << "the growth hands out its lowest new slot, as without spares";
    EXPECT_EQ(pool.size(), 5);
    // The third take grows the pool by 3, which uses three of the four spares and leaves one.
    EXPECT_EQ(pool.spareCount(), 1);
    EXPECT_EQ(w.objectCount(), objects + 8) << "the growth built nothing";
    for (int i = 0; i < pool.size(); ++i) EXPECT_EQ(pool.IndexOf(pool.slot(i).object.get()), i);
    // The last spare serves the next growth, which builds the other two.
    for (int i = 3; i < 6; ++i) EXPECT_EQ(pool.TakeSlot(), i);
    EXPECT_EQ(pool.size(), 8);
    EXPECT_EQ(pool.spareCount(), 0);
    // The second growth also adds 3 slots: one from the last spare and two built new, at two
    // objects each, so 8 + 4 = 12.
    EXPECT_EQ(w.objectCount(), objects + 12);
    for (int i = 0; i < pool.size(); ++i) EXPECT_EQ(pool.IndexOf(pool.slot(i).object.get()), i);
}

TEST(Pool, TheSameCallsHandOutTheSameSlotsWithOrWithoutSpares) {
    // One record for the run without spares and one for the run with them.
    std::vector<int> handed[2];
    for (int withSpares = 0; withSpares < 2; ++withSpares) {
        engine::World w;
        RegisterBit(w);
        engine::Pool pool(w, BitDef(3, 2));
        for (int round = 0; round < 6; ++round) {
            if (withSpares) pool.Prebuild(1);
            handed[withSpares].push_back(pool.TakeSlot());
            handed[withSpares].push_back(pool.TakeSlot());
            // In odd rounds the first of the two slots just taken goes back, so reused slots are
            // compared along with new ones.
            if (round % 2) pool.Give(handed[withSpares][handed[withSpares].size() - 2]);
            // The size is recorded too, so a spare that changed when or how far the pool grows
            // would show up.
            handed[withSpares].push_back(pool.size());
        }
    }
    EXPECT_EQ(handed[0], handed[1]);
}

// A definition whose factory keeps what it built, oldest first.
engine::PoolDef RecordingDef(std::vector<engine::Ref<engine::GameObject>>& built, int growth) {
    engine::PoolDef def;
    def.growth = growth;
    def.park = Park::MoveAway;
    // Captures the caller's vector by reference, so that vector has to outlive the pool made from
    // this definition.
    def.make = [&built](engine::World& world, engine::Transform* parent) {
        engine::GameObject* o = world.CreateObject("bit", parent);
        built.push_back(o);
        return o;
    };
    return def;
}

TEST(Pool, ASpareTheWorldDestroyedIsSkippedAndASpareIsNoneOfItsObjects) {
    engine::World w;
    std::vector<engine::Ref<engine::GameObject>> built;
    engine::Pool pool(w, RecordingDef(built, 2));
    ASSERT_EQ(pool.Prebuild(2), 2);
    // The definition leaves the initial size alone and nothing has been built for it, so both
    // objects here are spares.
    ASSERT_EQ(built.size(), 2u);
    // A spare has no slot number until a growth adopts it, so it cannot be given back by mistake.
    EXPECT_EQ(pool.IndexOf(built[1].get()), -1);
    w.Destroy(built[0].get());
    w.Step(kFrame);
    ASSERT_FALSE(built[0]);
    // The growth by 2 skips the dead first spare, puts the second into slot 0 and builds a third
    // object for slot 1.
    EXPECT_EQ(pool.TakeSlot(), 0);
    EXPECT_EQ(pool.slot(0).object.get(), built[1].get()) << "the dead spare was passed over";
    EXPECT_EQ(pool.IndexOf(built[1].get()), 0);
    ASSERT_EQ(built.size(), 3u) << "and the slot it would have served built afresh";
    EXPECT_EQ(pool.slot(1).object.get(), built[2].get());
    EXPECT_EQ(pool.IndexOf(built[2].get()), 1);
    EXPECT_EQ(pool.spareCount(), 0);
}

TEST(Pool, GoingAwayDestroysItsSparesAndAnEmptyPoolBuildsNone) {
    engine::World w;
    // Declared outside the scope, so the references can still be read after the pools are gone.
    std::vector<engine::Ref<engine::GameObject>> built;
    {
        engine::Pool pool(w, RecordingDef(built, 1));
        ASSERT_EQ(pool.Prebuild(1), 1);
        // From here only moved owns the spare. The emptied pool also ends with this scope and has
        // nothing left to destroy.
        engine::Pool moved(std::move(pool));
        EXPECT_EQ(pool.spareCount(), 0);
        EXPECT_EQ(moved.spareCount(), 1) << "spares move with the pool";
    }
    w.Step(kFrame);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_FALSE(built[0]);
    // Without a definition there is nothing to build from, so prebuilding returns 0, the number of
    // spares really made.
    engine::Pool none;
    EXPECT_EQ(none.Prebuild(3), 0);
    EXPECT_EQ(none.spareCount(), 0);
}

TEST(Pool, AGrowthServedBySparesAllocatesNothing) {
    for (Park park : {Park::Deactivate, Park::MoveAway}) {
        SCOPED_TRACE(park == Park::Deactivate ? "deactivate" : "move away");
        engine::World w;
        RegisterBit(w);
        engine::Pool pool(w, BitDef(16, 16, park));
        // Uses up all 16 slots, so the 32 free ones counted at the end can only be the adopted
        // spares.
        for (int i = 0; i < 16; ++i) pool.Take();
        ASSERT_EQ(pool.Prebuild(32), 32);
        // A deactivated spare is created when first taken: that one is its own cost, so it is not taken here.
        w.Step(kFrame);
        const uint64_t before = graze::testing::AllocationCount();
        // Goes from 16 to 48 slots and adopts all 32 spares. Storage for the new slots has to be
        // set aside before this call as well, or growing the lists would allocate here.
        pool.Reserve(48);
        EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
        EXPECT_EQ(pool.size(), 48);
        EXPECT_EQ(pool.availableCount(), 32);
        EXPECT_EQ(pool.spareCount(), 0);
    }
}
