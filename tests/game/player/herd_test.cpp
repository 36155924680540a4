// The herd in the headless level: the baby pool and its probe, columns and towers, the jumps, the
// bounce down a tower, following the ridden animal, spending babies, and the saved herd's return.
#include "game/player/herd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "../player/scene_fixture.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "game/player/baby_animal.h"
#include "game/player/object_pool_manager.h"
#include "tests/support/allocation_counter.h"

namespace herd_test {
namespace {

using namespace Tarvek;
using Pool = ObjectPoolManager;

// A binary fraction, so the jumps' half points and ends fall on whole frames.
constexpr float kDt = 1.0f / 64.0f;
// A jump of 0.5 s, and a little more.
constexpr int kJumpFrames = 32;
// 40 frames are 0.625 s, 8 frames past the landing of a jump begun just before them.
constexpr int kSettleFrames = 40;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds the herd on the level and keeps each number it announces in shown. Begin must run first
// in a test, as herd and pool are null until then. Babies are addressed by the order they joined
// in: baby n belongs to column n % 10, at level n / 10.
class HerdTest : public player_test::SceneFixture {
protected:
    Herd* herd = nullptr;
    Pool* pool = nullptr;
    std::vector<int> shown;

    // Loads the level with `saved` babies of `species` in the save and runs its first frame.
    void Begin(int saved = 0, AnimalType species = AnimalType::COW) {
        Load();
        // The save is filled before the herd is built, because the herd is put back from it.
        data->SetLittleAnimalNumber(saved);
        data->SetPreviousAnimal(species);
        herd = BuildHerd(*world, *player);
        ASSERT_NE(herd, nullptr);
        pool = Pool::Instance(*world);
        ASSERT_NE(pool, nullptr);
        // Subscribed before the first steps, so the number announced for a saved herd is caught
        // too.
        player->onShowBabiesNumber.Subscribe([this](int n) { shown.push_back(n); });
        Step(2, kDt);
    }
    // Past the frames in which a saved herd is rebuilt quietly.
    void PassQuietFrames() {
        while (world->time().frameCount() <= static_cast<uint64_t>(BabyAnimal::kQuietFrames)) Step(1, kDt);
    }
    // The event is handled within the call: the new babies are in player->babies at once, though
    // still in the air until frames are stepped.
    void Join(int count, AnimalType type = AnimalType::COW) {
        for (int i = 0; i < count; ++i) player->onBabyRequested.Invoke(type);
    }
    // The reference outlives the baby's place in the herd, since a spent baby goes back to the
    // pool and is not destroyed. Take it before removing babies, because the number stops being
    // valid then.
    BabyAnimal& Baby(int n) { return *player->babies.at(static_cast<size_t>(n)); }
    // A settled herd of thirty, then one more joining on top of column 0 (babies 0, 10, 20): the
    // tower from the new baby down to the ground.
    std::vector<BabyAnimal*> LandOnColumnZero() {
        Join(30);
        // Landings within the quiet frames cause no bounce, so the extra baby may join only after
        // them.
        PassQuietFrames();
        Step(kSettleFrames, kDt);
        // 30 % 10 = 0 and 30 / 10 = 3, so it aims for level 3 of column 0. It has not landed when
        // this returns.
        Join(1);
        // Top first, the order in which the landing bounce travels.
        return {&Baby(30), &Baby(20), &Baby(10), &Baby(0)};
    }
    int HerdSize() const { return static_cast<int>(player->babies.size()); }
};

// ---------------------------------------------------------------- the pool

TEST_F(HerdTest, PoolStartsWithThirtyParkedBabies) {
    Begin();
    ASSERT_EQ(pool->poolBabies().size(), 30u);
    for (const engine::Pool::Slot& slot : pool->poolBabies()) {
        EXPECT_TRUE(slot.available);
        ASSERT_TRUE(slot.object);
        ExpectNear(slot.object->transform().position(), Pool::kHiddenPosition);
        EXPECT_TRUE(slot.object->activeSelf()) << "parked, never deactivated";
        EXPECT_FALSE(slot.object->GetComponent<BabyAnimal>()->isAlive);
    }
}

TEST_F(HerdTest, ThirtyFirstBabyGrowsPoolToSixty) {
    Begin();
    std::vector<int> slots;
    for (int i = 0; i < 31; ++i) {
        engine::GameObject* baby = pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::SHEEP);
        ASSERT_NE(baby, nullptr);
        slots.push_back(baby->GetComponent<BabyAnimal>()->index);
    }
    EXPECT_EQ(pool->poolBabies().size(), 60u);
    EXPECT_EQ(slots.back(), 30);
    // The first 30 slots are sorted before comparing, so their order is left open while a slot
    // given twice or skipped still shows.
    std::vector<int> first(slots.begin(), slots.end() - 1);
    std::sort(first.begin(), first.end());
    for (int i = 0; i < 30; ++i) EXPECT_EQ(first[static_cast<size_t>(i)], i) << "every first slot handed out once";
    // 60 slots less the 31 handed out.
    EXPECT_EQ(pool->availableCount(), 29);
}

// Spares are built a few a frame until three growths wait, and only then does building stop.
TEST_F(HerdTest, SparesAreBuiltAheadAFewAFrameUpToThreeGrowths) {
    Begin();
    const int afterBegin = pool->spareCount();
    EXPECT_GT(afterBegin, 0);
    // Begin steps two frames, so at most two batches can have been built.
    EXPECT_LE(afterBegin, 2 * Pool::kSparesPerFrame);
    Step(1, kDt);
    EXPECT_EQ(pool->spareCount(), afterBegin + Pool::kSparesPerFrame);
    // As many frames as spares wanted: enough even if a frame built a single one. The exact count
    // then shows that building stopped at the mark.
    Step(Pool::kSparesHigh, kDt);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesHigh);
    EXPECT_EQ(pool->poolBabies().size(), 30u) << "spares are no slots";
}

// A growth served by spares makes no object and touches no heap, and the probe hands out what it
// would have without them; the refill starts once fewer than one growth wait.
TEST_F(HerdTest, AGrowthFromSparesBuildsNothingAndTheRefillWaitsForTheLowMark) {
    Begin();
    Step(Pool::kSparesHigh, kDt);
    ASSERT_EQ(pool->spareCount(), Pool::kSparesHigh);
    // Takes all 30 slots, so that the next request has to grow the pool. Only that request is
    // measured.
    for (int i = 0; i < 30; ++i) pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    const int objects = world->objectCount();
    const uint64_t before = graze::testing::AllocationCount();
    engine::GameObject* thirtyFirst = pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    // Compared before the other checks, so that nothing they allocate is counted.
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    ASSERT_NE(thirtyFirst, nullptr);
    EXPECT_EQ(thirtyFirst->GetComponent<BabyAnimal>()->index, 30);
    EXPECT_EQ(pool->poolBabies().size(), 60u);
    // The growth adopts spares that are already objects of the world, so the world's count stays
    // the same.
    EXPECT_EQ(world->objectCount(), objects);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesHigh - 30);
    Step(2, kDt);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesHigh - 30) << "two growths still wait";
    // One growth a frame: the next leaves one growth waiting, still no building; the one after
    // leaves none, and building starts again.
    for (int i = 0; i < 30; ++i) pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    // This step keeps the two growths in separate frames; two in one frame would refill the spares
    // at once. With 31 babies out, 30 more made 61, one past the 60 slots, so spares fell from 60
    // to 30.
    Step(1, kDt);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesLow);
    // 91 babies need a fourth block of 30 slots, which takes the last 30 spares.
    for (int i = 0; i < 30; ++i) pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    EXPECT_EQ(pool->poolBabies().size(), 120u);
    EXPECT_EQ(pool->spareCount(), 0);
    Step(1, kDt);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesPerFrame);
}

// Two growths in one frame are a burst: the second builds the spares back at once.
TEST_F(HerdTest, TwoGrowthsInOneFrameRefillTheSparesAtOnce) {
    Begin();
    Step(Pool::kSparesHigh, kDt);
    // The 31st request grows the pool to 60 and the 61st to 90, with no step between them. Two
    // adoptions take 60 of the 90 spares, so the full count below can only come from a refill
    // inside the call.
    for (int i = 0; i < 61; ++i) pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    EXPECT_EQ(pool->poolBabies().size(), 90u);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesHigh) << "not the one growth left after two adoptions";
}

// Seating a saved herd grows the pool many times in one frame: that frame builds the spares too.
TEST_F(HerdTest, ASavedHerdLeavesThreeGrowthsOfSpares) {
    Begin(100);
    // 100 babies do not fit in 90 slots, so three growths of 30 have run.
    EXPECT_EQ(pool->poolBabies().size(), 120u);
    // The bound leaves two frames' worth of building open. The exact count is checked once there
    // have been frames enough to finish it.
    EXPECT_GE(pool->spareCount(), Pool::kSparesHigh - 2 * Pool::kSparesPerFrame);
    Step(Pool::kSparesHigh, kDt);
    EXPECT_EQ(pool->spareCount(), Pool::kSparesHigh);
}

struct ProbeCase {
    int freed;  // the one slot given back while the other 29 are out
    int handedOut;
    size_t poolSize;
};
// gtest prints a failing case through this, so the report names the slot.
std::ostream& operator<<(std::ostream& os, const ProbeCase& c) { return os << "slot " << c.freed << " free"; }

class Probe : public HerdTest, public ::testing::WithParamInterface<ProbeCase> {};

// From slot 29 the probe visits 29 + 0, 1, 3, 6, 10, ... (mod 30): 29, 0, 2, 5, 9, 14, 20, 27, 5...
TEST_P(Probe, VisitsOnlySomeSlotsAndGrowsWhenItMissesTheFreeOne) {
    const ProbeCase c = GetParam();
    Begin();
    for (int i = 0; i < 30; ++i) pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    // The probe counts its visits from the slot handed out last, so the cases hold only if that is
    // slot 29.
    ASSERT_EQ(pool->currentIndex(), 29);
    pool->SetHidePoolObject(Pool::PoolType::BABY, c.freed);
    // With slot 2 free the probe tries 29, 0 and 2 and takes it. With slot 3 free it finds
    // nothing, so the pool grows and hands out slot 30, the first new one.
    engine::GameObject* next = pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetComponent<BabyAnimal>()->index, c.handedOut);
    EXPECT_EQ(pool->poolBabies().size(), c.poolSize);
    EXPECT_EQ(pool->poolBabies()[static_cast<size_t>(c.freed)].available, c.handedOut != c.freed)
        << "a free slot the probe missed stays free";
}

// The probe's offsets 0, 1, 3, 6, 10, ... leave only 0, 1 or 3 when divided by 5. Slots 3 and 28
// lie 4 and 29 past slot 29, which both leave 4, so they are missed however long the probe runs.
// Slots 2 and 27 lie 3 and 28 past it, and both are offsets it uses.
INSTANTIATE_TEST_SUITE_P(Slots, Probe,
                         ::testing::Values(ProbeCase{2, 2, 30}, ProbeCase{27, 27, 30}, ProbeCase{3, 30, 60},
                                           ProbeCase{28, 30, 60}));

TEST_F(HerdTest, OtherPoolTypesAreNotImplemented) {
    Begin();
    const auto other = static_cast<Pool::PoolType>(1);
    EXPECT_EQ(pool->GetPoolObject(other, AnimalType::COW), nullptr);
    EXPECT_TRUE(log.Contains("Not implemented"));
    // Puts slot 0 in use, so that a wrong pool type freeing it would be noticed.
    pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::COW);
    pool->SetHidePoolObject(other, 0);
    EXPECT_FALSE(pool->poolBabies()[0].available);
}

TEST_F(HerdTest, InitShowsOnlyTheRequestedSpecies) {
    Begin();
    BabyAnimal* baby = pool->GetPoolObject(Pool::PoolType::BABY, AnimalType::TIGER)->GetComponent<BabyAnimal>();
    // The models are children in the order of AnimalType, so a species' value is also its child
    // index.
    engine::Transform& models = baby->visual->transform();
    ASSERT_EQ(models.childCount(), kAnimalTypeCount);
    for (int i = 0; i < kAnimalTypeCount; ++i)
        EXPECT_EQ(models.GetChild(i)->gameObject().activeSelf(), i == static_cast<int>(AnimalType::TIGER)) << i;
    ASSERT_NE(baby->skinMesh(), nullptr);
    EXPECT_TRUE(baby->skinMesh()->transform().IsChildOf(models.GetChild(static_cast<int>(AnimalType::TIGER))));
    EXPECT_TRUE(baby->isAlive);
    // A baby fresh from the pool counts as riding another; joining the herd as one of the first
    // ten clears this.
    EXPECT_TRUE(baby->isOnOther());
}

// ---------------------------------------------------------------- columns and towers

TEST_F(HerdTest, FirstTenWalkAndLaterOnesStackInTheirColumns) {
    Begin();
    Join(31);
    // Long enough for the ground babies to come to rest, and the towers with them.
    Step(300, kDt);
    ASSERT_EQ(HerdSize(), 31);
    for (int n = 0; n < 31; ++n) {
        BabyAnimal& baby = Baby(n);
        // Baby 23 gives c = 3 and k = 2: third in column 3, directly above baby 13.
        const int c = n % 10, k = n / 10;
        ASSERT_GT(static_cast<int>(herd->column(c).size()), k);
        EXPECT_EQ(herd->column(c)[static_cast<size_t>(k)].get(), &baby.gameObject()) << n;
        if (n < 10) {
            EXPECT_EQ(baby.transform().parent(), nullptr) << n;
            EXPECT_TRUE(baby.agent->enabled()) << n;
            EXPECT_FALSE(baby.isOnOther()) << n;
            EXPECT_FALSE(baby.isStacked) << n;
        } else {
            // Riders hang from the ground baby and not from the baby below them, so their local
            // height is the whole 1.5 * k: baby 20 sits at 3.0.
            EXPECT_EQ(baby.transform().parent(), &Baby(c).transform()) << n << " rides its column's ground baby";
            EXPECT_EQ(baby.babyUnderneath(), &Baby(n - 10)) << n;
            ExpectNear(baby.transform().localPosition(), {0, 1.5f * static_cast<float>(k), 0}, 0.02f);
            // Height is held far tighter than the sideways position, because the sway moves a
            // rider only across.
            EXPECT_NEAR(baby.transform().localPosition().y, 1.5f * static_cast<float>(k), 1e-4f) << n;
            EXPECT_TRUE(baby.isStacked) << n;
            EXPECT_FALSE(baby.agent->enabled()) << n;
        }
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 31);
}

TEST_F(HerdTest, GroundBabiesLandOnWalkableGroundNearThePlayer) {
    Begin();
    // Read before the join, since the landing places are measured from where the player stands
    // then.
    const glm::vec3 at = player->transform().position();
    Join(10);
    Step(kSettleFrames, kDt);
    for (int n = 0; n < 10; ++n) {
        const glm::vec3 p = Baby(n).transform().position();
        EXPECT_LE(std::abs(p.x - at.x), 2.5f + 1.0f) << n;
        EXPECT_LE(std::abs(p.z - at.z), 2.5f + 1.0f) << n;
        EXPECT_TRUE(grid->IsWalkable(p)) << n;
    }
}

struct JumpCase {
    int n;         // herd size before the baby joins
    float height;  // where it lands, above its column's ground baby
    float power;   // how far the jump rises above its straight line
};
std::ostream& operator<<(std::ostream& os, const JumpCase& c) { return os << "baby " << c.n + 1; }

class Jumps : public HerdTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, HalfwayTheJumpRisesByItsPower) {
    const JumpCase c = GetParam();
    Begin();
    Join(c.n);
    Step(kSettleFrames, kDt);
    // Moves the player off the spot where the earlier babies joined, so the measured jump is aimed
    // from a new place.
    player->transform().SetPosition(player->transform().position() + glm::vec3(0.3f, 0, 0.2f));
    Join(1);
    BabyAnimal& baby = Baby(c.n);
    // A walker jumps in world space, a rider in the space of its ground baby, so each is measured
    // in the space its jump is made in. That keeps the ground baby's walking out of a rider's
    // heights.
    const glm::vec3 start = c.n < 10 ? baby.transform().position() : baby.transform().localPosition();
    Step(kJumpFrames / 2, kDt);
    const glm::vec3 mid = c.n < 10 ? baby.transform().position() : baby.transform().localPosition();
    Step(kJumpFrames / 2, kDt);
    const glm::vec3 end = c.n < 10 ? baby.transform().position() : baby.transform().localPosition();
    // Across, the sway lets it trail the baby below while the ground babies still gather.
    if (c.n >= 10) ExpectNear(end, {0, c.height, 0}, 0.3f);
    // Halfway in time the default ease has carried it three quarters of the way.
    const float e = engine::tween::Evaluate(engine::tween::Ease::OutQuad, 0.5f);
    // The rise over the straight line is power * 4e(1 - e), which peaks at the full power when e =
    // 0.5. Here e = 0.75, so three quarters of it remain: baby 11, with a power of 3.5, is 2.625
    // above its line.
    EXPECT_NEAR(mid.y, start.y + e * (end.y - start.y) + c.power * 4 * e * (1 - e), 0.02f);
    EXPECT_NEAR(end.y, c.n >= 10 ? c.height : start.y, 0.02f);
}

// A rider's landing height is 1.5 times its level and its power is that height plus 2. For n = 35
// the level is 3, giving 4.5 and 6.5. Walkers use a power of 8.
INSTANTIATE_TEST_SUITE_P(Heights, Jumps,
                         ::testing::Values(JumpCase{0, 0, 8}, JumpCase{9, 0, 8},  // the tenth still walks
                                           JumpCase{10, 1.5f, 3.5f}, JumpCase{20, 3.0f, 5.0f},
                                           JumpCase{35, 4.5f, 6.5f}));

// ---------------------------------------------------------------- the bounce

TEST_F(HerdTest, LandingBounceRunsDownTheTowerWithAFlash) {
    Begin();
    const std::vector<BabyAnimal*> tower = LandOnColumnZero();
    // -1 means not bounced yet, so a baby that stays still fails the check after the loop.
    std::vector<int> firstBounce(tower.size(), -1);
    bool flashedBelow = false, groundFlashed = false;
    // A flash lifts red, green and blue together well past 1; alpha is left out.
    const auto bright = [](const glm::vec4& tint) { return tint.r > 1.5f && tint.g > 1.5f && tint.b > 1.5f; };
    for (int frame = 0; frame < kJumpFrames + 40; ++frame) {
        world->Step(1.0f / 256.0f * 4.0f);
        for (size_t i = 0; i < tower.size(); ++i) {
            const float scale = tower[i]->visual->transform().localScale().x;
            // Keeps only the first frame in which the scale leaves its rest value, so the levels
            // can be compared by when they started.
            if (firstBounce[i] < 0 && std::abs(scale - tower[i]->baseScale()) > 1e-4f) firstBounce[i] = frame;
        }
        flashedBelow = flashedBelow || bright(tower[1]->skinMesh()->color);
        groundFlashed = groundFlashed || bright(tower[3]->skinMesh()->color);
    }
    for (size_t i = 0; i < tower.size(); ++i) ASSERT_GE(firstBounce[i], 0) << "tower level " << i << " bounced";
    // Index 0 is the top, so the frames must grow on the way down. Equal ones would mean that two
    // levels bounced together.
    for (size_t i = 1; i < tower.size(); ++i) EXPECT_GT(firstBounce[i], firstBounce[i - 1]) << "one phase later";
    EXPECT_TRUE(flashedBelow);
    EXPECT_FALSE(groundFlashed) << "the ground baby has nothing underneath to pass the bounce to";
    // The 72 frames cover the jump and the whole cascade, so each baby must be back at its own
    // scale and tint.
    for (BabyAnimal* baby : tower) {
        EXPECT_FLOAT_EQ(baby->visual->transform().localScale().x, baby->baseScale());
        EXPECT_EQ(baby->skinMesh()->color, baby->baseColor());
    }
}

// A bounce started again while one runs (another landing above, mid-cascade) takes it over: each
// baby still comes to rest exactly and unflashed.
TEST_F(HerdTest, ABounceStartedAgainMidwayTakesOverAndStillEndsAtRest) {
    Begin();
    const std::vector<BabyAnimal*> tower = LandOnColumnZero();
    int restarted = 0;
    for (int frame = 0; frame < kJumpFrames + 40; ++frame) {
        world->Step(1.0f / 64.0f);
        BabyAnimal& middle = *tower[2];
        // Restarts in the first three frames that find the middle baby off its rest scale, so each
        // restart falls inside a running bounce.
        if (restarted < 3 && std::abs(middle.visual->transform().localScale().x - middle.baseScale()) > 1e-4f) {
            // The scale is already off its base here. A bounce that took the current size or tint
            // as its resting value would end wrong, and the checks below would show it.
            middle.Feedback_BounceScale();
            ++restarted;
        }
    }
    ASSERT_EQ(restarted, 3) << "the middle of the tower bounced";
    for (BabyAnimal* baby : tower) {
        EXPECT_FLOAT_EQ(baby->visual->transform().localScale().x, baby->baseScale());
        EXPECT_EQ(baby->skinMesh()->color, baby->baseColor());
        EXPECT_FALSE(baby->isBouncingScale());
    }
    // Ten more frames give a bounce that was replaced, but is still running, the chance to move
    // something.
    Step(10, kDt);
    for (BabyAnimal* baby : tower)
        EXPECT_EQ(baby->visual->transform().localScale(), glm::vec3(baby->baseScale())) << "nothing bounces on";
}

TEST_F(HerdTest, SavedHerdComesBackWithoutBounces) {
    Begin(25, AnimalType::DONKEY);
    ASSERT_EQ(HerdSize(), 25);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 25);
    // Putting the herd back must not count its babies a second time: the save still says 25, not
    // 50.
    EXPECT_EQ(data->GetLittleAnimalNumber(), 25);
    bool bounced = false, flashed = false;
    while (world->time().frameCount() <= static_cast<uint64_t>(BabyAnimal::kQuietFrames)) {
        Step(1, kDt);
        for (int n = 0; n < HerdSize(); ++n) {
            BabyAnimal& baby = Baby(n);
            // Compared exactly, with no tolerance: in the quiet frames a landing must not touch
            // the scale at all.
            bounced = bounced || baby.visual->transform().localScale().x != baby.baseScale();
            flashed = flashed || baby.skinMesh()->color != baby.baseColor();
        }
    }
    EXPECT_FALSE(bounced);
    EXPECT_FALSE(flashed);
    for (int n = 0; n < HerdSize(); ++n) {
        EXPECT_TRUE(
            Baby(n).visual->transform().GetChild(static_cast<int>(AnimalType::DONKEY))->gameObject().activeSelf());
        // Riders count as stacked by the end of the quiet frames, so their landing is carried out
        // and only its bounce is left out.
        EXPECT_EQ(Baby(n).isStacked, n >= 10) << n;
    }
}

TEST_F(HerdTest, TowersTrailTheBabyBelowWhilePlaying) {
    Begin();
    Join(11);
    Step(300, kDt);
    BabyAnimal& ground = Baby(0);
    BabyAnimal& stacked = Baby(10);
    ground.agent->SetEnabled(false);  // only the test moves it now
    Step(1, kDt);
    const float x0 = ground.transform().position().x;
    ASSERT_NEAR(stacked.transform().position().x, x0, 1e-3f);

    ground.transform().SetPosition(ground.transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    // 30 / 64 is 0.469, and times 0.95 it is 0.445: the part of the gap to the baby below that a
    // rider closes in one frame.
    const float t = 30.0f * kDt;
    EXPECT_NEAR(stacked.transform().position().x, x0 + t * 0.95f, 1e-3f) << "it lags behind the move";
    EXPECT_NEAR(stacked.transform().localPosition().y, 1.5f, 1e-4f);
    // Each frame leaves about 0.555 of the gap, so after 60 frames practically nothing of the one
    // unit remains.
    Step(60, kDt);
    EXPECT_NEAR(stacked.transform().position().x, x0 + 1, 1e-2f) << "and catches up";

    game->currentState(StateGameplay::WAITING);
    // The offset is measured, not taken as zero, because catching up only comes close. Outside
    // play the rider moves as a plain child, so this offset has to stay.
    const float offset = stacked.transform().position().x - ground.transform().position().x;
    ground.transform().SetPosition(ground.transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    EXPECT_NEAR(stacked.transform().position().x - ground.transform().position().x, offset, 1e-4f)
        << "no sway outside play";
}

TEST_F(HerdTest, ATowerSwaysBottomFirstSoEachBabyTrailsWhereTheOneBelowIsNow) {
    Begin();
    Join(21);
    Step(300, kDt);
    BabyAnimal& ground = Baby(0);
    ground.agent->SetEnabled(false);
    Step(1, kDt);
    const float x0 = ground.transform().position().x;
    ground.transform().SetPosition(ground.transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    // The middle baby closes 0.445 of the one-unit move, and the top closes 0.445 of that, about
    // 0.198. If the top were stepped first, it would still see the middle one at x0 and not move
    // in this frame.
    const float lag = 30.0f * kDt * 0.95f;
    EXPECT_NEAR(Baby(10).transform().position().x, x0 + lag, 1e-3f);
    // The middle one has moved already this frame, so the top one follows part of its move at once.
    EXPECT_NEAR(Baby(20).transform().position().x, x0 + lag * lag, 1e-3f);
    EXPECT_NEAR(Baby(20).transform().localPosition().y, 3.0f, 1e-4f);
}

TEST_F(HerdTest, ABabyJoiningAStackedHerdTrailsTheTopOnceLanded) {
    Begin();
    Join(11);
    Step(300, kDt);
    Baby(0).agent->SetEnabled(false);
    // These are babies 11 to 20. The last has 20 % 10 = 0, so it jumps onto the tower of the
    // ground baby held still above.
    Join(10);
    BabyAnimal& jumper = Baby(20);
    ASSERT_FALSE(jumper.isStacked);
    // Mid-jump, while the tower below it sways, only its tween moves it: it lands where it aimed.
    Baby(0).transform().SetPosition(Baby(0).transform().position() + glm::vec3(1, 0, 0));
    Step(kJumpFrames / 2, kDt);
    EXPECT_FALSE(jumper.isStacked);
    Step(kJumpFrames / 2, kDt);
    // The landing sets isStacked, and from then on the sway moves the baby.
    ASSERT_TRUE(jumper.isStacked);
    ExpectNear(jumper.transform().localPosition(), {0.0f, 3.0f, 0.0f}, 1e-4f);
    EXPECT_EQ(jumper.babyUnderneath(), &Baby(10));
    const float x = Baby(0).transform().position().x;
    Baby(0).transform().SetPosition(Baby(0).transform().position() + glm::vec3(-2, 0, 0));
    Step(90, kDt);
    EXPECT_NEAR(jumper.transform().position().x, x - 2, 1e-2f) << "it caught up with the tower";
}

TEST_F(HerdTest, EveryTowerTrailsItsOwnGroundBabyWhileOneRidesWithNothingUnderIt) {
    Begin();
    Join(30);
    Step(300, kDt);
    for (int c = 0; c < 10; ++c) Baby(c).agent->SetEnabled(false);
    // Column 3 loses its middle baby: the one above it steps on its own among the swaying ones.
    world->Destroy(&Baby(13).gameObject());
    // The destroyed baby is gone after this step, but its place in player->babies stays, so the
    // numbers of the later babies do not shift and Baby(23) is still the top of column 3.
    Step(1, kDt);
    std::vector<float> x0;
    for (int c = 0; c < 10; ++c) x0.push_back(Baby(c).transform().position().x);
    // How far the top of column 3 stands from its ground baby. With nothing beneath it, it should
    // keep just this distance.
    const float riding = Baby(23).transform().position().x - x0[3];
    // Each ground baby moves by its own amount, so a tower that trailed another's would show.
    for (int c = 0; c < 10; ++c)
        Baby(c).transform().SetPosition(Baby(c).transform().position() + glm::vec3(0.25f * (c + 1), 0, 0));
    Step(1, kDt);
    const float lag = 30.0f * kDt * 0.95f;
    for (int c = 0; c < 10; ++c) {
        const float moved = 0.25f * static_cast<float>(c + 1);
        // Baby 13 was destroyed, so column 3 has no middle baby to read.
        if (c != 3) {
            EXPECT_NEAR(Baby(10 + c).transform().position().x, x0[c] + lag * moved, 1e-3f) << c;
        }
        // In column 4 the ground baby moves 1.25, the middle one follows by 0.557 and the top by
        // 0.248. The top of column 3 makes its ground baby's whole move at once.
        const float top = c == 3 ? x0[c] + moved + riding : x0[c] + lag * lag * moved;
        EXPECT_NEAR(Baby(20 + c).transform().position().x, top, 1e-3f) << c;
        EXPECT_NEAR(Baby(20 + c).transform().localPosition().y, 3.0f, 1e-4f) << c;
    }
}

TEST_F(HerdTest, AMemberReadAfreshMidSwayTrailsOnFromWhereItWas) {
    Begin();
    Join(21);
    Step(300, kDt);
    BabyAnimal& ground = Baby(0);
    ground.agent->SetEnabled(false);
    ground.transform().SetPosition(ground.transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    const float g = ground.transform().position().x;
    const float middle = Baby(10).transform().position().x, top = Baby(20).transform().position().x;
    ASSERT_GT(g - middle, 0.1f) << "mid-sway: still well behind";
    // Every member read again (as when any baby goes): the sway goes on from where each one was.
    herd->MemberChanged(0);
    Step(1, kDt);
    const float lag = 30.0f * kDt * 0.95f;
    // The sway closes 0.445 of what is left, not of the first move: from 0.445 the middle baby
    // goes to about 0.692 of the unit. A reread that put it back in line or started it over would
    // miss this.
    const float middleNow = middle + lag * (g - middle);
    EXPECT_NEAR(Baby(10).transform().position().x, middleNow, 1e-4f);
    // The top follows where the middle one is now, going from about 0.198 to 0.418.
    EXPECT_NEAR(Baby(20).transform().position().x, top + lag * (middleNow - top), 1e-4f);
}

TEST_F(HerdTest, ABabyGoneFromTheMiddleOfATowerLeavesTheOneAboveItRidingStill) {
    Begin();
    Join(26);
    Step(300, kDt);
    BabyAnimal& groundA = Baby(5);
    BabyAnimal& groundB = Baby(6);
    BabyAnimal& above = Baby(25);   // on Baby(15), in groundA's tower
    BabyAnimal& beside = Baby(16);  // on groundB
    ASSERT_EQ(above.babyUnderneath(), &Baby(15));
    groundA.agent->SetEnabled(false);
    groundB.agent->SetEnabled(false);
    Step(1, kDt);
    world->Destroy(&Baby(15).gameObject());
    Step(1, kDt);
    // The reference to the destroyed baby has to read as null by now, since the herd decides by it
    // whether there is a baby to trail.
    ASSERT_EQ(above.babyUnderneath(), nullptr);
    const float aboveOffset = above.transform().position().x - groundA.transform().position().x;
    const float xB = groundB.transform().position().x;
    // Both ground babies make the same move, so the two towers differ only in the missing baby.
    for (BabyAnimal* ground : {&groundA, &groundB})
        ground->transform().SetPosition(ground->transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    EXPECT_NEAR(above.transform().position().x - groundA.transform().position().x, aboveOffset, 1e-4f)
        << "with nothing under it to trail, it rides its tower without lag";
    EXPECT_NEAR(beside.transform().position().x, xB + 30.0f * kDt * 0.95f, 1e-3f) << "the other towers still sway";
    Step(60, kDt);
    EXPECT_NEAR(beside.transform().position().x, xB + 1, 1e-2f);
}

// ---------------------------------------------------------------- following

TEST_F(HerdTest, GroundBabiesAimBehindTheRiddenAnimalEveryFifthFrame) {
    Begin();
    Join(3);
    Step(kSettleFrames, kDt);
    ASSERT_TRUE(player->currentAnimal);
    BabyAnimal& baby = Baby(0);
    int updates = 0;
    glm::vec3 last = baby.agent->destination();
    for (int frame = 0; frame < 50; ++frame) {
        // The animal moves each frame, so a newly set destination differs from the last one and
        // updates can be counted by comparing.
        player->transform().SetPosition(player->transform().position() + glm::vec3(0, 0, 0.1f));
        Step(1, kDt);
        const glm::vec3 now = baby.agent->destination();
        if (now == last) continue;
        ++updates;
        const engine::Transform& ridden = player->currentAnimal->transform();
        // The aim is 2 units behind the ridden animal along its forward direction, taken from its
        // position in the same frame.
        ExpectNear(now, ridden.position() - 2.0f * ridden.forward(), 0.05f);
        last = now;
    }
    // 50 frames at one aim in five.
    EXPECT_EQ(updates, 10);
}

TEST_F(HerdTest, GroundBabiesStopWhileUpgradingAndResumeAfter) {
    Begin();
    Join(4);
    Step(kSettleFrames, kDt);
    // Far enough that the babies are still on their way when the state changes.
    player->transform().SetPosition(player->transform().position() + glm::vec3(0, 0, 15));
    // Five frames are one full round of aiming, so each ground baby has a new path by then.
    Step(5, kDt);
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(Baby(n).agent->hasPath()) << n;

    game->currentState(StateGameplay::UPGRADING);
    Step(1, kDt);
    std::vector<glm::vec3> held;
    // The paths have to be dropped within a single frame, without waiting for the next aim.
    for (int n = 0; n < 4; ++n) {
        EXPECT_FALSE(Baby(n).agent->hasPath()) << n;
        held.push_back(Baby(n).agent->destination());
    }
    player->transform().SetPosition(player->transform().position() + glm::vec3(0, 0, 5));
    // Four rounds of aiming pass while the player moves on, and none may set a new destination.
    Step(20, kDt);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Baby(n).agent->destination(), held[static_cast<size_t>(n)]) << n;

    game->currentState(StateGameplay::PLAYING);
    Step(5, kDt);
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(Baby(n).agent->hasPath()) << n;
}

// ---------------------------------------------------------------- leaving and spending

TEST_F(HerdTest, RemovingTheNewestOfElevenLeavesTenWalking) {
    Begin();
    Join(11);
    Step(kSettleFrames, kDt);
    // Taken before the removal, because number 10 is no longer in the herd after it.
    BabyAnimal& newest = Baby(10);
    herd->RemoveLastChild();
    EXPECT_EQ(HerdSize(), 10);
    EXPECT_EQ(herd->column(0).size(), 1u);
    for (int n = 0; n < 10; ++n) EXPECT_FALSE(Baby(n).isOnOther()) << n;
    EXPECT_EQ(shown.back(), 10);
    EXPECT_TRUE(newest.isAlive) << "bookkeeping only: Death returns it";
    const int slot = newest.index;
    newest.Death();
    EXPECT_TRUE(pool->poolBabies()[static_cast<size_t>(slot)].available);
    // Once it is back in the pool it must hang from nobody, or column 0 would carry the hidden
    // baby about.
    EXPECT_EQ(newest.transform().parent(), nullptr);
    ExpectNear(newest.transform().position(), Pool::kHiddenPosition);
    // The place follows from the herd's size: with ten left, 10 % 10 = 0 chooses column 0 again.
    Join(1);
    Step(kSettleFrames, kDt);
    EXPECT_EQ(Baby(10).transform().parent(), &Baby(0).transform()) << "the next one stacks in column 0 again";
}

// A slot at a fixed place that counts how often it is filled, so a test can tell one filling per
// spend from one per baby.
class StationSlot final : public HerdStationSlot {
public:
    glm::vec3 position{10, 0, -5};
    int filled = 0;
    glm::vec3 SlotPosition() const override { return position; }
    void HasBeenFilled() override { ++filled; }
};

TEST_F(HerdTest, SpentBabiesLeaveTheSwayAndAnEmptiedHerdStepsNothing) {
    Begin();
    Join(11);
    PassQuietFrames();
    Step(kSettleFrames, kDt);
    // Has to be set before spending, as the babies are moved here and fly from here to the slot.
    player->SellPlace = {-4, 0, 2};
    StationSlot slot;
    BabyAnimal& top = Baby(10);
    BabyAnimal& base = Baby(0);
    // Mid-sway: the ground baby has just moved and the top one is still trailing it.
    base.agent->SetEnabled(false);
    base.transform().SetPosition(base.transform().position() + glm::vec3(1, 0, 0));
    Step(1, kDt);
    // Spends the ground babies as well as the rider on top. The rider must leave the sway in this
    // call, or the sway would go on moving it during its flight.
    herd->UpgradeAnimal(&slot, 11);
    EXPECT_EQ(HerdSize(), 0);
    EXPECT_FALSE(top.isStacked);
    EXPECT_EQ(top.babyUnderneath(), nullptr);
    EXPECT_EQ(herd->column(0).size(), 0u) << "the tower's base went too";
    // Eleven flights 0.05 s apart, each 0.5 s long.
    Step(80, kDt);
    // The eleventh flight starts after 0.5 s and ends at 1.0 s, frame 64, well within the 80
    // stepped.
    EXPECT_FALSE(top.isAlive);
    EXPECT_FALSE(base.isAlive);
    EXPECT_EQ(pool->availableCount(), 30);
    // Emptied, the herd takes new babies as at the start: the first ten walk.
    Join(11);
    Step(kSettleFrames, kDt);
    for (int n = 0; n < 10; ++n) EXPECT_FALSE(Baby(n).isOnOther()) << n;
    EXPECT_TRUE(Baby(10).isStacked);
}

TEST_F(HerdTest, SpendingMoreThanTheHerdHoldsSpendsWhatThereIs) {
    Begin();
    Join(2);
    Step(kSettleFrames, kDt);
    int bought = 0;
    player->onPlayerBuy.Subscribe([&bought] { ++bought; });
    player->SellPlace = {-4, 0, 2};
    StationSlot slot;
    // Newest first, the order in which babies are spent, so died[0] belongs to the first one to
    // fly.
    std::vector<BabyAnimal*> spent{&Baby(1), &Baby(0)};
    // Asks for one more than the herd has. The two are spent, and the slot is filled and the
    // purchase announced once for the whole call.
    herd->UpgradeAnimal(&slot, 3);
    EXPECT_EQ(HerdSize(), 0) << "they leave the herd at once";
    EXPECT_EQ(slot.filled, 1);
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(shown.back(), 0);
    for (BabyAnimal* baby : spent) ExpectNear(baby->transform().position(), player->SellPlace);

    std::vector<int> died(spent.size(), -1);
    for (int frame = 0; frame < 60; ++frame) {
        Step(1, kDt);
        for (size_t i = 0; i < spent.size(); ++i)
            if (died[i] < 0 && !spent[i]->isAlive) died[i] = frame;
    }
    ASSERT_GE(died[0], 0);
    ASSERT_GE(died[1], 0);
    // 0.05 s apart: three or four frames of 1/64 s.
    EXPECT_GE(died[1] - died[0], 3);
    EXPECT_LE(died[1] - died[0], 4);
    EXPECT_EQ(pool->availableCount(), 30);
    for (BabyAnimal* baby : spent) ExpectNear(baby->transform().position(), Pool::kHiddenPosition);
}

TEST_F(HerdTest, SpendingFromATowerFliesFromTheSellPlaceUntouchedByTheHerd) {
    Begin();
    Join(12);
    PassQuietFrames();
    Step(kSettleFrames, kDt);
    player->SellPlace = {-4, 0, 2};
    StationSlot slot;
    BabyAnimal& top = Baby(11);
    herd->UpgradeAnimal(&slot, 1);
    // Freed from its ground baby at once, so that the flight runs in world space.
    EXPECT_EQ(top.transform().parent(), nullptr);
    EXPECT_EQ(herd->column(1).size(), 1u);
    // Moving the column's ground baby does not drag the spent baby along.
    Baby(1).transform().SetPosition(Baby(1).transform().position() + glm::vec3(5, 0, 0));
    Step(kJumpFrames / 2, kDt);
    const glm::vec3 mid = top.transform().position();
    const float e = engine::tween::Evaluate(engine::tween::Ease::OutQuad, 0.5f);
    // At three quarters of the way from (-4, 2) to (10, -5) in x and z, the baby should be near x
    // = 6.5 and z = -3.25. Had it stayed a child of Baby(1), the 5 units moved above would put it
    // far off.
    const glm::vec3 line = player->SellPlace + e * (slot.position - player->SellPlace);
    EXPECT_NEAR(mid.x, line.x, 0.3f);
    EXPECT_NEAR(mid.z, line.z, 0.3f);
    Step(kSettleFrames, kDt);
    EXPECT_FALSE(top.isAlive);
}

TEST_F(HerdTest, WithoutASlotNothingIsSpent) {
    Begin();
    Join(3);
    int bought = 0;
    player->onPlayerBuy.Subscribe([&bought] { ++bought; });
    // A null slot ends the call before any baby leaves the herd or a purchase is announced.
    herd->UpgradeAnimal(nullptr, 2);
    EXPECT_EQ(HerdSize(), 3);
    EXPECT_EQ(bought, 0);
}

TEST_F(HerdTest, DeveloperKeyAndJoinsRaiseTheCounterEvent) {
    Begin();
    std::vector<int> joined;
    herd->onBabyJoined.Subscribe([&joined](int n) { joined.push_back(n); });
    Join(2, AnimalType::UNICORN);
    // Raised once per baby with the herd's size after the join, so two joins give 1 and then 2.
    EXPECT_EQ(joined, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Baby(1).visual->transform().GetChild(static_cast<int>(AnimalType::UNICORN))->gameObject().activeSelf());
}

// Once the pool holds them, babies join, jump, land and bounce without touching the heap.
TEST_F(HerdTest, JoiningFromAWarmPoolAllocatesNothing) {
    Begin();
    PassQuietFrames();
    // Room for the numbers recorded later, so the test's own push_back adds nothing to the
    // allocation count.
    shown.reserve(64);
    Join(24);  // ground babies and the first towers
    Step(kSettleFrames, kDt);
    const uint64_t before = graze::testing::AllocationCount();
    // These are babies 24 to 28. The herd ends at 29, under the pool's 30 slots, so no growth
    // falls in the measured stretch. With 8 frames between joins and 32 to a jump, several jumps
    // overlap.
    for (int i = 0; i < 5; ++i) {
        Join(1);
        Step(8, kDt);
    }
    Step(kSettleFrames, kDt);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(HerdSize(), 29);
    EXPECT_TRUE(Baby(28).isStacked);
}

TEST_F(HerdTest, AHerdDestroyedMidJumpEndsItsBabiesJumps) {
    Begin();
    PassQuietFrames();
    Join(12);
    // Four frames into a jump of 32, so all twelve are still in the air, the ten walkers and the
    // two riders.
    Step(4, kDt);
    ASSERT_TRUE(engine::tween::IsTweening(Baby(11).transform()));
    world->Destroy(&herd->gameObject());
    Step(1, kDt);
    // The babies outlive the herd object, so their jumps have to be ended for them; otherwise each
    // would finish by landing on it.
    for (int n = 0; n < 12; ++n) EXPECT_FALSE(engine::tween::IsTweening(Baby(n).transform())) << n;
    Step(kSettleFrames, kDt);  // nothing lands on the herd that is gone
}

}  // namespace
}  // namespace herd_test
