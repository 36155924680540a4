/*
 * Follows the grass through play: laid out, cut, flown to an animal, regrown, moved ahead of the
 * walker and drawn in batches. Tests drive the manager through GrassCutted(), GrassGrow() and
 * MoveGrassAB(), or by walking, and step the world because flights and spread moves finish in
 * later frames. The field is three parts of 20 rows; a row carries its part's z and a blade its
 * row number, so world z is their sum. In the calls here, the last two arguments of MoveGrassAB(),
 * a and b, put the part at 60a + 160b. Landed blades lie 10000 below their row until regrowth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/tween/ease.h"
#include "fields_fixture.h"
#include "game/fields/ground_manager.h"
#include "tests/support/allocation_counter.h"

namespace fields_test {
namespace {

using engine::GameObject;

// ---------------------------------------------------------------- the authored field

TEST_F(FieldsFixture, GeneratesSixtyRowsInThreeParts) {
    Build();
    ASSERT_EQ(grass->grassRows.size(), 60u);
    EXPECT_EQ(grass->numberObject, 60);
    EXPECT_FLOAT_EQ(grass->baseNumberGrass(), 240);
    EXPECT_FLOAT_EQ(grass->currentNumberGrass(), 240);
    EXPECT_EQ(grass->baseScaleGrass(), glm::vec3(1, 2, 1));
    for (int r = 0; r < 60; ++r) {
        EXPECT_EQ(Row(r).gameObject().name(), std::to_string(r));
        ASSERT_EQ(Row(r).childCount(), 4);
        // Parts 0 and 1 both open on field 0 and part 2 on field 1, hence the change at row 40.
        EXPECT_EQ(grass->grassRows[static_cast<size_t>(r)].currentState, r < 40 ? 0 : 1);
        const auto& expected = r < 20 ? mat0 : r < 40 ? mat1 : mat2;
        for (int i = 0; i < 4; ++i) {
            GameObject& b = Blade(r, i);
            EXPECT_EQ(b.transform().localPosition(), glm::vec3(-1 + 0.5f * i, 0, r));
            EXPECT_EQ(b.GetComponent<engine::render::MeshRenderer>()->sharedMaterial(), expected) << r;
            const glm::vec3 e = b.transform().localEulerAngles();
            // Build() sets randomRotation to {true, false, true}, and it is the x and z turns that
            // are expected to stay 0; the y turn is left unchecked.
            EXPECT_NEAR(e.x, 0, 1e-3);
            EXPECT_NEAR(e.z, 0, 1e-3);
        }
    }
}

TEST_F(FieldsFixture, GridPointsWithoutGroundGetNoBlade) {
    // The ground covers |x| ≤ 1.25; a wider grid leaves its outer points bare.
    engine::GameObject* ground = world->CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 30});
    ground->AddComponent<engine::BoxCollider>(glm::vec3(2.5f, 1, 70));
    engine::GameObject* object = world->CreateObject("GrassManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<GrassManager>();
    manager->spacing = {1, 1};
    manager->field = {6, 60};
    manager->grassObject = "Test/Blade";
    manager->GenerateField();
    ASSERT_EQ(object->transform().childCount(), 60);
    // x = -3 … 2: only -1, 0 and 1 lie over the ground.
    for (int r = 0; r < 60; ++r) EXPECT_EQ(object->transform().GetChild(r)->childCount(), 3) << r;
}

TEST_F(FieldsFixture, SuppressionDestroysEveryChild) {
    Build();
    // A child the manager did not generate, to show that suppression empties the whole transform
    // and not just the listed rows. The counts are read without a step, so the children must leave
    // at once.
    world->CreateObject("Not a row", &grass->transform());
    grass->SuppressField();
    EXPECT_EQ(grass->transform().childCount(), 0);
    EXPECT_EQ(grass->numberObject, 0);
    EXPECT_TRUE(grass->grassRows.empty());
}

TEST_F(FieldsFixture, TooFewRowsIsReported) {
    engine::GameObject* object = world->CreateObject("GrassManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<GrassManager>();
    // No field is generated first; activation alone must report the 30 rows against the 60 that
    // three parts of 20 need.
    manager->field = {2, 30};
    object->SetActive(true);
    EXPECT_TRUE(manager->grassRows.empty());
    EXPECT_TRUE(log.Contains("the field needs at least 60 rows"));
}

TEST_F(FieldsFixture, AManagerOfAnotherLiveWorldDoesNotStopThisOne) {
    Build();
    engine::World other;
    GrassManager* second = other.CreateObject("GrassManager")->AddComponent<GrassManager>();
    other.Step(kFrame);
    EXPECT_EQ(GrassManager::Instance(other), second) << "the other world has its own manager";
    EXPECT_EQ(GrassManager::Instance(*world), grass) << "and this world keeps its own";
    EXPECT_NE(second->gameObject().GetComponent<GrassManager>(), nullptr);
}

TEST_F(FieldsFixture, SecondManagerDestroysItself) {
    Build();
    engine::GameObject* other = world->CreateObject("Another");
    // Only the component goes: `other` is still read after the step, so its object has to survive.
    other->AddComponent<GrassManager>();
    world->Step(kFrame);
    EXPECT_EQ(GrassManager::Instance(*world), grass);
    EXPECT_EQ(other->GetComponent<GrassManager>(), nullptr);
}

TEST_F(FieldsFixture, FieldStrengthReadsTheFieldList) {
    Build();
    EXPECT_EQ(grass->FieldCount(), 10);
    EXPECT_EQ(grass->FieldStrength(0), 0);
    EXPECT_EQ(grass->FieldStrength(7), 35);
    EXPECT_EQ(grass->FieldStrength(10), 0);
    EXPECT_TRUE(log.Contains("no field 10"));
}

// ---------------------------------------------------------------- cutting

TEST_F(FieldsFixture, CutBladeFliesIntoTheAnimalThenHidesBelowItsRow) {
    Build();
    // The animal stands away from row 5, so the blade's world position is kept only if reparenting
    // makes up for the offset.
    animal->transform().SetPosition({0, 0, 3});
    std::vector<float> percents;
    grass->onGrassCutted.Subscribe([&](float p) { percents.push_back(p); });
    GameObject& blade = Blade(5, 1);
    const glm::vec3 before = blade.transform().position();

    const FieldSettings got = grass->GrassCutted(blade, animal->transform());
    EXPECT_EQ(got.grassValue, grass->fieldSettings[0].grassValue);
    EXPECT_EQ(got.fieldColor, grass->fieldSettings[0].fieldColor);
    EXPECT_EQ(blade.transform().parent(), &animal->transform());
    EXPECT_EQ(blade.transform().position(), before);
    EXPECT_FALSE(blade.GetComponent<engine::SphereCollider>()->enabled());
    ASSERT_EQ(percents.size(), 1u);
    EXPECT_NEAR(percents[0], 1.0f / 240, 1e-6);
    EXPECT_FLOAT_EQ(grass->currentNumberGrass(), 239);

    // Eating it again in the air gives nothing and counts nothing.
    EXPECT_EQ(grass->GrassCutted(blade, animal->transform()).grassValue, 0);
    EXPECT_EQ(percents.size(), 1u);

    // These checks bracket the flight: after 0.25 s the blade has shrunk but is still counted, and
    // by 0.625 s it must be down.
    Steps(2);  // 0.25 s
    EXPECT_LT(blade.transform().localScale().y, 2.0f);
    EXPECT_EQ(grass->flyingCount(), 1);
    Steps(3);  // 0.625 s: landed
    EXPECT_EQ(grass->flyingCount(), 0);
    EXPECT_EQ(blade.transform().parent(), &Row(5));
    // Scale and collider are restored on landing, so the drop of 10000 is what keeps the blade out
    // of reach until GrassGrow() lifts it.
    EXPECT_EQ(blade.transform().position(), before - glm::vec3(0, 10000, 0));
    EXPECT_EQ(blade.transform().localScale(), glm::vec3(1, 2, 1));
    EXPECT_TRUE(blade.GetComponent<engine::SphereCollider>()->enabled());
}

// An animal destroyed with blades in its mouth takes them along: they never land, nothing reads
// them after, and their slots serve the next cuts.
TEST_F(FieldsFixture, BladesInTheMouthOfADestroyedAnimalNeverLandAndFreeTheirSlots) {
    Build();
    GameObject* eater = world->CreateObject("eater");
    GrassManager& fields = *grass;
    for (int i = 0; i < 3; ++i) fields.GrassCutted(Blade(5, 0), eater->transform());  // each leaves its row
    Steps(1);
    EXPECT_EQ(fields.flyingCount(), 3);
    world->Destroy(eater);
    Steps(6);  // past the flight's end
    EXPECT_EQ(fields.flyingCount(), 3) << "counted until a cut needs the slots";
    // i / 4 steps through rows 6 to 23, four blades a row and two from the last: 70 cuts. If the
    // three lost blades still held slots, the count would read 73.
    for (int i = 0; i < 70; ++i) fields.GrassCutted(Blade(6 + i / 4, 0), animal->transform());
    EXPECT_EQ(fields.flyingCount(), 70) << "the three lost ones were taken back";
    Steps(6);
    EXPECT_EQ(fields.flyingCount(), 0);
}

TEST_F(FieldsFixture, CutsThrowACrunchInTheirFieldsColourAndAWideMowerDoesNotFloodIt) {
    Build();
    auto* bits = world->CreateObject("Crunch")->AddComponent<engine::render::ParticleSystem>();
    // With no emission of its own and room for 500, the system holds just what the cuts throw, and
    // the cap does not clip the counts below.
    bits->playOnAwake = false;
    bits->rateOverTime = 0;
    bits->SetMaxParticles(500);
    grass->crunch = bits;
    grass->MoveGrassAB(1, 3, 1, 0);  // rows 20-39 show field 3

    const glm::vec3 at = Blade(25, 0).transform().position();
    grass->GrassCutted(Blade(25, 0), animal->transform());
    EXPECT_EQ(bits->particleCount(), GrassManager::kCrunchParticles);
    EXPECT_LT(glm::distance(bits->transform().position(), at), 0.5f);
    // The field's colour, lightened toward a pale yellow.
    const glm::vec3 c = glm::vec3(grass->fieldSettings[3].fieldColor->GetPixel(1, 1)) / 255.0f;
    // The colour goes 35% of the way to (1, 1, 0.8). Field 3's blue is 0.2, so it becomes 0.2 +
    // 0.35 · 0.6 = 0.41.
    EXPECT_NEAR(bits->startColor.r, c.r + 0.35f * (1.0f - c.r), 1e-5);
    EXPECT_NEAR(bits->startColor.g, c.g + 0.35f * (1.0f - c.g), 1e-5);
    EXPECT_NEAR(bits->startColor.b, c.b + 0.35f * (0.8f - c.b), 1e-5);

    // Twelve more cuts in the same frame as the one above. That first cut already used part of the
    // frame's allowance, so the total stops at kCrunchCutsPerFrame bursts.
    for (int r = 0; r < 12; ++r) grass->GrassCutted(Blade(r, 1), animal->transform());
    EXPECT_EQ(bits->particleCount(), GrassManager::kCrunchParticles * GrassManager::kCrunchCutsPerFrame);
    Steps(1);
    grass->GrassCutted(Blade(40, 1), animal->transform());
    EXPECT_GT(bits->particleCount(), GrassManager::kCrunchParticles * GrassManager::kCrunchCutsPerFrame)
        << "a new frame crunches again";
}

TEST_F(FieldsFixture, CutValuesTheFieldOfTheBladesRow) {
    Build();
    grass->MoveGrassAB(1, 4, 1, 0);
    // The first and last row of each part, to catch an edge that is off by one: row 19 still
    // belongs to part 0, row 20 already to part 1 with the field just given to it.
    const std::vector<std::tuple<int, int>> cases = {{0, 0}, {19, 0}, {20, 4}, {39, 4}, {40, 1}, {59, 1}};
    for (auto [row, fieldIndex] : cases) {
        const FieldSettings got = grass->GrassCutted(Blade(row, 0), animal->transform());
        EXPECT_EQ(got.grassValue, grass->fieldSettings[static_cast<size_t>(fieldIndex)].grassValue) << row;
        EXPECT_EQ(got.strengh, grass->FieldStrength(fieldIndex)) << row;
    }
}

// The parameter is the blade's tag. Both values contain "Special" but are different words, and a
// blade wearing either one must count as a bonus.
class BonusTag : public FieldsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(BonusTag, BonusBladeIsWorthTwoHundredAndAStar) {
    Build();
    int stars = 0;
    grass->onBonusGrassCutted.Subscribe([&] { ++stars; });
    GameObject& blade = Blade(45, 2);
    blade.SetTag(GetParam());
    GameObject* decoration = world->Instantiate("Test/Bonus", &blade.transform());
    ASSERT_NE(decoration, nullptr);
    EXPECT_EQ(decoration->GetComponentInChildren<engine::render::MeshRenderer>()->sharedMaterial(),
              grass->matBonusGrass);
    // Kept to show that the 200 goes into the returned copy only: field 1's own settings serve its
    // other blades and must stay at 1.25.
    const float shared = grass->fieldSettings[1].grassValue;

    const FieldSettings got = grass->GrassCutted(blade, animal->transform());
    EXPECT_EQ(got.grassValue, 200);
    EXPECT_EQ(got.strengh, grass->fieldSettings[1].strengh);
    EXPECT_EQ(got.fieldColor, grass->fieldSettings[1].fieldColor);
    EXPECT_EQ(grass->fieldSettings[1].grassValue, shared);
    EXPECT_EQ(blade.tag(), "Grass");
    EXPECT_EQ(stars, 1);
    world->Step(kFrame);
    EXPECT_EQ(blade.GetComponentInChildren<BonusGrass>(true), nullptr);
    EXPECT_EQ(CountNamed("Star"), 1);

    // Cut again after it regrows: plain grass now.
    Steps(5);
    // A chance of -1 lies below the lowest draw, 0, so the regrown blade is surely plain.
    grass->GrassGrow(Row(45), -1);
    EXPECT_EQ(grass->GrassCutted(blade, animal->transform()).grassValue, shared);
    EXPECT_EQ(stars, 1);
}

INSTANTIATE_TEST_SUITE_P(Tags, BonusTag, ::testing::Values("SpecialGrass", "MySpecial"));

// ---------------------------------------------------------------- regrowth

TEST_F(FieldsFixture, RegrowthStandsCutBladesAndRollsBonuses) {
    Build();
    GameObject& blade = Blade(3, 0);
    const glm::vec3 standing = blade.transform().position();
    grass->GrassCutted(blade, animal->transform());
    // Five frames, 0.625 s, let the blade land before its row regrows; one still in the air would
    // miss the regrowth.
    Steps(5);
    ASSERT_EQ(blade.transform().position().y, standing.y - 10000);

    grass->GrassGrow(Row(3), -1);
    EXPECT_EQ(blade.transform().position(), standing);
    EXPECT_EQ(blade.tag(), "Grass");

    // Inactive decorations count too, so one merely hidden but left on the blade would show.
    auto decorations = [&](GameObject& b) {
        std::vector<BonusGrass*> found;
        b.GetComponentsInChildren<BonusGrass>(found, true);
        return found.size();
    };
    // Chance 0 still makes a bonus of a draw of exactly 0, so "every blade" is chance 1.
    grass->GrassGrow(Row(3), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Blade(3, i).tag(), "SpecialGrass");
        EXPECT_EQ(decorations(Blade(3, i)), 1u);
    }
    grass->GrassGrow(Row(3), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(decorations(Blade(3, i)), 1u) << "a bonus keeps its one decoration";
    grass->GrassGrow(Row(3), -1);
    world->Step(kFrame);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Blade(3, i).tag(), "Grass");
        EXPECT_EQ(decorations(Blade(3, i)), 0u);
    }
}

TEST_F(FieldsFixture, BladeStillFlyingWhenItsRowMovesLandsHiddenAndStandsAtTheNextRegrowth) {
    Build();
    GameObject& blade = Blade(7, 3);
    // The place within the row, (0.5, 0, 7), outlasts the move: the blade lands at world z 60 + 7
    // = 67, 10000 down, and after the next move stands at 160 + 7 = 167.
    const glm::vec3 local = blade.transform().localPosition();
    grass->GrassCutted(blade, animal->transform());
    Steps(2);
    grass->MoveGrassAB(0, 1, 1, 0);  // part 0 to local z 60, regrown
    EXPECT_EQ(blade.transform().parent(), &animal->transform());
    EXPECT_EQ(Row(7).childCount(), 3);

    Steps(3);
    ASSERT_EQ(blade.transform().parent(), &Row(7));
    EXPECT_EQ(blade.transform().localPosition(), local - glm::vec3(0, 10000, 0));
    EXPECT_EQ(blade.transform().position().z, 60 + local.z);

    grass->MoveGrassAB(0, 3, 0, 1);
    EXPECT_EQ(blade.transform().position(), glm::vec3(local.x, 0, 160 + local.z));
}

// ---------------------------------------------------------------- drawing the parts

TEST_F(FieldsFixture, EachPartsStandingBladesAreOneBatchInThePartsMaterial) {
    Build();
    ASSERT_EQ(grass->partBatchCount(), 3);
    const std::shared_ptr<engine::render::Material> expected[3] = {mat0, mat1, mat2};
    for (int g = 0; g < 3; ++g) {
        engine::render::InstanceBatch* batch = grass->partBatch(g);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->material, expected[g]) << g;
        EXPECT_EQ(batch->count(), 80) << g;
        EXPECT_EQ(batch->shownCount(), 80) << g;
    }
    for (int r = 0; r < 60; ++r)
        for (int i = 0; i < 4; ++i) {
            GameObject& b = Blade(r, i);
            EXPECT_EQ(grass->PartOf(b), r / 20) << r;
            EXPECT_TRUE(grass->ShownInPart(b)) << r;
            // Its own renderer stays for its flight, switched off while the batch draws it.
            EXPECT_FALSE(b.GetComponent<engine::render::MeshRenderer>()->enabled()) << r;
        }
    EXPECT_EQ(engine::render::Renderer::Of(*world).instanceBatchCount(), 3);
    EXPECT_EQ(grass->PartOf(*walker), -1);
}

TEST_F(FieldsFixture, ACutBladeFliesDrawnByItselfAndComesBackToItsBatchWhenItsRowRegrows) {
    Build();
    GameObject& blade = Blade(25, 2);
    engine::render::InstanceBatch& part = *grass->partBatch(1);
    auto* own = blade.GetComponent<engine::render::MeshRenderer>();
    grass->GrassCutted(blade, animal->transform());
    // The cut hands the drawing over at once, with no step between: the batch drops the blade and
    // its own renderer takes it, so it is neither missing nor drawn twice.
    EXPECT_FALSE(grass->ShownInPart(blade));
    EXPECT_EQ(part.shownCount(), 79);
    EXPECT_TRUE(own->enabled());
    Steps(5);  // landed under its row
    // Once landed it is drawn by neither: its own renderer goes off, and the batch leaves it out
    // until regrowth.
    EXPECT_FALSE(own->enabled());
    EXPECT_FALSE(grass->ShownInPart(blade));
    EXPECT_EQ(part.shownCount(), 79);
    // The other parts did not change.
    EXPECT_EQ(grass->partBatch(0)->shownCount(), 80);
    EXPECT_EQ(grass->partBatch(2)->shownCount(), 80);

    grass->MoveGrassAB(1, 2, 1, 1);  // part 1 to local z 220, regrown
    EXPECT_EQ(part.shownCount(), 80);
    for (int r = 20; r < 40; ++r)
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(grass->ShownInPart(Blade(r, i))) << r;
    // Rows 20 to 39 average 29.5 and the part sits at 60 + 160 = 220, so the middle is 249.5.
    // Bounds left behind by the move would still be centred near 29.5.
    EXPECT_NEAR(part.bounds().center.z, 220 + 29.5f, 0.5f);
}

TEST_F(FieldsFixture, ABladeFlyingWhileItsRowMovesStaysOutOfTheBatchUntilTheNextRegrowth) {
    Build();
    GameObject& blade = Blade(7, 3);
    grass->GrassCutted(blade, animal->transform());
    Steps(2);
    grass->MoveGrassAB(0, 1, 1, 0);
    // Regrowth passes over a blade in the air, so the moved batch shows 80 - 1 = 79, and the
    // blade's own renderer goes on drawing it until it lands.
    EXPECT_FALSE(grass->ShownInPart(blade));
    EXPECT_EQ(grass->partBatch(0)->shownCount(), 79);
    EXPECT_TRUE(blade.GetComponent<engine::render::MeshRenderer>()->enabled());
    Steps(3);
    EXPECT_FALSE(grass->ShownInPart(blade));
    EXPECT_FALSE(blade.GetComponent<engine::render::MeshRenderer>()->enabled());
    grass->MoveGrassAB(0, 3, 0, 1);
    EXPECT_TRUE(grass->ShownInPart(blade));
    EXPECT_EQ(grass->partBatch(0)->shownCount(), 80);
}

TEST_F(FieldsFixture, SuppressingTheFieldTakesItsBatchesAway) {
    Build();
    grass->SuppressField();
    Steps(1);
    EXPECT_EQ(grass->partBatchCount(), 0);
    EXPECT_EQ(engine::render::Renderer::Of(*world).instanceBatchCount(), 0);
    EXPECT_EQ(CountNamed("GrassBatches"), 0);
}

TEST_F(FieldsFixture, MovedRowsAreReFiledInThePhysicsGrid) {
    Build();
    grass->MoveGrassAB(0, 1, 1, 0);
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(*world);
    std::vector<engine::Collider*> hits;
    // Blade (5, 0) stood at z 5 and now stands at 65. No step comes between the move and the
    // query, so the move itself has to file the colliders anew, and the old place must come up
    // empty.
    const int at = physics.OverlapSphere({-1, 0, 65}, 0.05f, hits, engine::LayerMask::Of(8));
    ASSERT_EQ(at, 1);
    EXPECT_EQ(&hits[0]->gameObject(), &Blade(5, 0));
    EXPECT_EQ(physics.OverlapSphere({-1, 0, 5}, 0.05f, hits, engine::LayerMask::Of(8)), 0);
    EXPECT_EQ(physics.ReportUnmarkedMoves(), 0);
}

// ---------------------------------------------------------------- the advancing routine

struct Move {
    // Z is the walker's unit in the frame the part changed; z is the part's local z afterwards.
    int Z, part;
    float z;
    int field;
    friend bool operator==(const Move&, const Move&) = default;
};

std::ostream& operator<<(std::ostream& os, const Move& m) {
    return os << "{Z " << m.Z << ": part " << m.part << " to " << m.z << " field " << m.field << "}";
}

// Records what the advancing routine does while the walker goes: a move is found by comparing the
// parts before and after each frame.
class Walk : public FieldsFixture {
protected:
    std::vector<Move> moves;

    void WalkFromTo(int from, int to) {
        const int step = to >= from ? 1 : -1;
        // Works in both directions and visits both ends; the loop tests for the end after the
        // step, because `to` itself must still be walked.
        for (int Z = from;; Z += step) {
            float z[3];
            int f[3];
            for (int g = 0; g < 3; ++g) z[g] = PartZ(g), f[g] = PartField(g);
            WalkTo(Z);
            // A move that left both the place and the field as they were would not be recorded.
            for (int g = 0; g < 3; ++g)
                if (PartZ(g) != z[g] || PartField(g) != f[g]) moves.push_back({Z, g, PartZ(g), PartField(g)});
            if (Z == to) break;
        }
    }
};

TEST_F(Walk, ForwardFromTwentySix) {
    Build();
    WalkFromTo(20, 143);
    // Part 0 starts on 0 to 19. With the walker at 43 it lies behind and goes to 60 to 79, past
    // part 2's 40 to 59; parts 1 and 2 follow 20 units apart. At 143 part 0 opens the next stretch
    // at 160, which leaves 120 to 159 without grass.
    const std::vector<Move> expected = {{43, 0, 60, 1}, {63, 1, 60, 2}, {83, 2, 60, 2}, {143, 0, 160, 3}};
    EXPECT_EQ(moves, expected);
    // The moved part shows its field's texture on its shared material.
    EXPECT_EQ(mat0->mainTexture, grass->fieldSettings[3].fieldColor);
    EXPECT_EQ(mat1->mainTexture, grass->fieldSettings[2].fieldColor);
}

TEST_F(Walk, BackwardsAcrossAStretch) {
    Build();
    WalkFromTo(20, 200);
    moves.clear();
    WalkFromTo(200, 30);
    // At 200 the three parts sit at offset 160. Going back, the farthest comes in first: part 2
    // moves from 200-219 to 100-119 at 142, then parts 1 and 0 follow. The last three undo the
    // first three forward moves one unit below their thresholds: 43 on the way out, 42 on the way
    // back.
    const std::vector<Move> expected = {{142, 2, 60, 2}, {122, 1, 60, 2}, {102, 0, 60, 1},
                                        {82, 2, 0, 1},   {62, 1, 0, 0},   {42, 0, 0, 0}};
    EXPECT_EQ(moves, expected);
}

TEST_F(Walk, GrassEndsAfterTheLastField) {
    // Leaves fields 0 to 4. A stretch has six places, two for a field, so stretch 1 runs 3, 3, 4,
    // 4 and would go on with field 5. There is none, so nothing moves after 203.
    fieldCount = 5;
    Build();
    WalkFromTo(20, 400);
    const std::vector<Move> expected = {{43, 0, 60, 1},   {63, 1, 60, 2},   {83, 2, 60, 2},  {143, 0, 160, 3},
                                        {163, 1, 160, 3}, {183, 2, 160, 4}, {203, 0, 220, 4}};
    EXPECT_EQ(moves, expected);
}

TEST_F(Walk, AJumpAheadIsServedAtOnce) {
    Build();
    WalkTo(150);  // 10 units before stretch 1, where play resumes at field 3
    // One frame is enough, although the walker never stood at 43, where part 0's earlier move to
    // 60 is due.
    EXPECT_EQ(PartZ(0), 160);
    EXPECT_EQ(PartField(0), 3);
    WalkTo(170);
    EXPECT_EQ(PartZ(1), 160);
    EXPECT_EQ(PartField(1), 3);
}

TEST_F(Walk, MovingAPartRegrowsItsCutBlades) {
    Build();
    GameObject& blade = Blade(2, 2);
    grass->GrassCutted(blade, animal->transform());
    Steps(5);
    WalkFromTo(20, 43);
    // Row 2 moved by 60, so the blade stands at 2 + 60 = 62, with y back from -10000 to 0.
    EXPECT_EQ(blade.transform().position().y, 0);
    EXPECT_EQ(blade.transform().position().z, 62);
}

// ---------------------------------------------------------------- a move spread over frames

// Where each blade stands and what it is, and the random draw that comes next: what a move leaves.
struct BladeState {
    std::string tag;
    glm::vec3 position;
    // bonus is true when a decoration hangs on the blade, whatever the tag says; shown is true
    // when the part's batch draws it.
    bool bonus, shown;
    friend bool operator==(const BladeState&, const BladeState&) = default;
};

class SpreadWalk : public Walk {
protected:
    // The player rides along with the followed walker, so its animal is where the field is laid.
    void RideTo(int Z) {
        player->transform().SetPosition({0, 0, static_cast<float>(Z) + 0.5f});
        WalkTo(Z);
    }

    std::vector<BladeState> Blades() {
        std::vector<BladeState> out;
        for (int r = 0; r < 60; ++r)
            for (int i = 0; i < Row(r).childCount(); ++i) {
                GameObject& b = Blade(r, i);
                out.push_back({b.tag(), b.transform().position(), b.GetComponentInChildren<BonusGrass>(true) != nullptr,
                               grass->ShownInPart(b)});
            }
        return out;
    }

    // A walk from 20 to `to` riding one unit a frame; one blade of row 10 is cut as part 0 moves,
    // so it is in the air when its row's rolls are drawn and lands while the row may still wait.
    void RideWith(int bladesPerFrame, int to) {
        // A budget of 1 << 30 places a whole part in one frame; 4 is one row a frame.
        grass->bladesPlacedPerFrame = bladesPerFrame;
        for (int Z = 20; Z <= to; ++Z) {
            // Part 0 moves when the walker reaches 43, so the cut comes just before that frame's
            // step.
            if (Z == 43) grass->GrassCutted(Blade(10, 1), animal->transform());
            RideTo(Z);
        }
        // A part has 20 rows, so even at one row a frame 30 frames outlast the last move.
        Steps(30);  // every row placed
    }

    void Rebuild() {
        // The same argument as in the fixture, so the random sequence starts over and the second
        // run meets the same draws. SetUp() has to follow, because the templates and the tuning
        // went with the old world.
        world = std::make_unique<engine::World>(7);
        SetUp();
        Build();
    }
};

TEST_F(SpreadWalk, ASpreadMoveRegrowsEveryBladeAsAMoveAtOnceWithTheSameRandomSequence) {
    Build();
    RideWith(1 << 30, 400);
    const std::vector<BladeState> atOnce = Blades();
    // One more draw tells whether both runs used up as many numbers: a roll too many or too few
    // would shift this value.
    const float nextAtOnce = world->random().Range(0.0f, 1.0f);
    int bonuses = 0;
    for (const BladeState& b : atOnce) bonuses += b.bonus;

    Rebuild();
    RideWith(4, 400);  // one row a frame
    EXPECT_EQ(grass->rowsAwaitingPlacement(), 0);
    const std::vector<BladeState> spread = Blades();
    ASSERT_EQ(spread.size(), atOnce.size());
    for (size_t i = 0; i < spread.size(); ++i) {
        EXPECT_EQ(spread[i].tag, atOnce[i].tag) << i;
        EXPECT_EQ(spread[i].position, atOnce[i].position) << i;
        EXPECT_EQ(spread[i].bonus, atOnce[i].bonus) << i;
        EXPECT_EQ(spread[i].shown, atOnce[i].shown) << i;
    }
    EXPECT_EQ(world->random().Range(0.0f, 1.0f), nextAtOnce) << "the moves drew as many numbers";
    EXPECT_GT(bonuses, 0) << "bonuses were rolled, so a roll reaching another blade would show";
}

TEST_F(SpreadWalk, AMoveRollsEachBladeAsRegrowingItsRowsInOrderWould) {
    fieldCount = 600;  // field 500 rolls a bonus on half the blades
    Build();
    // By hand: each row of part 0 moved, then regrown with the field's chance.
    for (int r = 0; r < 20; ++r) {
        Row(r).SetLocalPosition({0, 0, 60});
        // A field's chance is its index over 1000, so 0.5 is what MoveGrassAB() uses for field 500
        // below.
        grass->GrassGrow(Row(r), 0.5f);
    }
    const std::vector<BladeState> byHand = Blades();
    const float nextByHand = world->random().Range(0.0f, 1.0f);

    Rebuild();
    grass->MoveGrassAB(0, 500, 1, 0);
    const std::vector<BladeState> moved = Blades();
    ASSERT_EQ(moved.size(), byHand.size());
    int bonuses = 0;
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].tag, byHand[i].tag) << i;
        EXPECT_EQ(moved[i].bonus, byHand[i].bonus) << i;
        EXPECT_EQ(moved[i].position, byHand[i].position) << i;
        bonuses += moved[i].bonus;
    }
    // Half of part 0's 80 blades is 40. The limits lie far out on both sides and rule out a roll
    // that gives nearly none or nearly all of them.
    EXPECT_GT(bonuses, 10);
    EXPECT_LT(bonuses, 70);
    EXPECT_EQ(world->random().Range(0.0f, 1.0f), nextByHand);
}

TEST_F(SpreadWalk, TheCutBladeLandingOnAWaitingRowStaysHiddenAfterItsRowIsPlaced) {
    Build();
    grass->bladesPlacedPerFrame = 4;
    GameObject& blade = Blade(10, 1);
    for (int Z = 20; Z < 43; ++Z) RideTo(Z);
    grass->GrassCutted(blade, animal->transform());
    RideTo(43);  // part 0 moves: row 10 waits
    // Riding on to 47 and one step more make six frames since the cut: enough for the flight, too
    // few for one row a frame to get to row 10.
    for (int Z = 44; Z < 48; ++Z) RideTo(Z);
    Steps(1);
    ASSERT_EQ(blade.transform().parent(), &Row(10)) << "landed";
    EXPECT_TRUE(grass->RowAwaitsPlacement(10));
    Steps(10);
    EXPECT_FALSE(grass->RowAwaitsPlacement(10));
    EXPECT_EQ(blade.transform().position().y, -10000) << "it came back after its roll, as after a move at once";
    EXPECT_EQ(Blade(10, 0).transform().position(), glm::vec3(-1, 0, 70));
}

TEST_F(SpreadWalk, NoRowWaitsWithinTheAnimalsReachRidingFastEitherWay) {
    Build();
    grass->bladesPlacedPerFrame = 4;  // a part takes 20 frames, while the animal rides 60 units
    // The placement margin plus the animal's own radius: a row nearer than this may no longer
    // wait.
    const float reach = GrassManager::kPlacementMargin + animal->radius();
    int waited = 0;
    std::vector<bool> waiting(60, false);
    constexpr int kRide = 3;
    auto check = [&](int Z) {
        RideTo(Z);
        const float at = animal->transform().position().z;
        for (int r = 0; r < 60; ++r) {
            const bool now = grass->RowAwaitsPlacement(r);
            waited += now;
            // A waiting row lies beyond the animal's reach; a row placed this frame was at most one
            // frame's ride inside it, still clear of the animal itself.
            if (Row(r).childCount() == 0) continue;
            const float distance = std::abs(Row(r).GetChild(0)->position().z - at);
            if (now) {
                EXPECT_GE(distance, reach) << "row " << r << " waits at Z " << Z;
            } else if (waiting[static_cast<size_t>(r)]) {
                // The animal can come 3 units closer between the last frame a row waited and the
                // frame that placed it, hence the slack.
                EXPECT_GE(distance, reach - kRide) << "row " << r << " placed at Z " << Z;
            }
            waiting[static_cast<size_t>(r)] = now;
        }
    };
    for (int Z = 20; Z <= 400; Z += kRide) check(Z);
    for (int Z = 400; Z >= 30; Z -= kRide) check(Z);
    EXPECT_GT(waited, 0) << "moves did spread";
}

TEST_F(SpreadWalk, TheAnimalComingNearAWaitingMovePlacesAllOfItAtOnce) {
    Build();
    grass->bladesPlacedPerFrame = 4;
    for (int Z = 20; Z <= 43; ++Z) RideTo(Z);
    // The move has just begun, so more than half of the part's 20 rows must still wait; otherwise
    // the check after the jump would prove nothing.
    ASSERT_GT(grass->rowsAwaitingPlacement(), 10);
    // The walker stays at 43, so the animal's nearness alone has to bring the rows down. It stands
    // at row 15, 60 + 15 = 75, and rows 0 and 19 must come with it.
    player->transform().SetPosition({0, 0, 75});  // among part 0's new rows, 60 to 79
    Steps(1);
    EXPECT_EQ(grass->rowsAwaitingPlacement(), 0);
    for (int r = 0; r < 20; ++r) EXPECT_EQ(Row(r).localPosition().z, 60) << r;
}

// ---------------------------------------------------------------- mowing check

struct MowCase {
    // A field can be mown when fieldStrength - level - power - 15 · evolution is at most
    // difficultyMax. A running speed reward or the cheat passes it whatever the sum.
    int fieldStrength, level, power, evolution;
    float difficultyMax, rewardSpeed;
    bool cheat, expected;
};

class Mow : public FieldsFixture, public ::testing::WithParamInterface<MowCase> {};

TEST_P(Mow, SimulateGrassCut) {
    const MowCase c = GetParam();
    Build();
    grass->fieldSettings[3].strengh = c.fieldStrength;
    tuning->species[static_cast<size_t>(AnimalType::COW)].power = c.power;
    tuning->stats.difficultyMax = c.difficultyMax;
    animal->evolution = c.evolution;
    animal->cheat = c.cheat;
    player->rewardSpeed = c.rewardSpeed;
    for (int i = 0; i < c.level; ++i) player->AnimalHaveLvUp(AnimalType::COW);
    ASSERT_EQ(animal->GetLevelAnimal(), c.level);
    EXPECT_EQ(grass->SimulateGrassCut(3), c.expected);
}

// Pairs sit on both sides of the limit: 40 - 3 - 2 - 15 = 20 passes and 41 gives 21, which fails.
// The last case compares two negative numbers, -30 against -25.
INSTANTIATE_TEST_SUITE_P(Cases, Mow,
                         ::testing::Values(MowCase{20, 0, 2, 0, 18, 0, false, true},   // 18 ≤ 18
                                           MowCase{21, 0, 2, 0, 18, 0, false, false},  // 19 > 18
                                           MowCase{40, 3, 2, 1, 20, 0, false, true},   // 40-3-2-15 = 20
                                           MowCase{41, 3, 2, 1, 20, 0, false, false},
                                           MowCase{500, 0, 0, 0, 0, 1, false, true},  // speed reward runs
                                           MowCase{500, 0, 0, 0, 0, 0, true, true},   // cheat
                                           MowCase{-30, 0, 0, 0, -25, 0, false, true}));

TEST_F(FieldsFixture, SimulateGrassCutOutsideTheFieldsIsRefused) {
    Build();
    EXPECT_FALSE(grass->SimulateGrassCut(10));
    // One past the last field and one before the first are both refused.
    EXPECT_FALSE(grass->SimulateGrassCut(-1));
    EXPECT_TRUE(log.Contains("SimulateGrassCut of field 10"));
}

// ---------------------------------------------------------------- colour cycle, quit, ground

TEST_F(FieldsFixture, BonusColourRunsThereAndBack) {
    Build();  // the cycle started with the first frame's step behind it
    auto& colour = grass->matBonusGrass->color;
    const float e = engine::tween::Evaluate(engine::tween::kDefaultEase, 0.5f);
    // Build() ran one frame and these are three more: 4 · 0.125 = 0.5 s, halfway through the first
    // leg of 1 s. On the way back the gradient runs from white to black, so at 1.5 s red reads 1 -
    // e.
    Steps(3);  // 0.5 s in
    EXPECT_NEAR(colour.r, e, 1e-4);
    Steps(8);  // 1.5 s in: on the way back
    EXPECT_NEAR(colour.r, 1 - e, 1e-4);
    Steps(4);  // 2 s: back at the start
    EXPECT_NEAR(colour.r, 0, 1e-4);
}

TEST_F(FieldsFixture, QuitPutsThePartTexturesBack) {
    Build();
    WalkTo(90);
    WalkTo(150);
    // Copied before Quit() destroys the manager and its settings. The asserts show that the
    // textures had changed, so finding the first ones later means they were put back. The
    // materials themselves are held by the fixture and outlive the manager.
    const auto first = grass->fieldSettings[0].fieldColor, second = grass->fieldSettings[1].fieldColor;
    ASSERT_NE(mat0->mainTexture, first);
    ASSERT_NE(mat2->mainTexture, second);
    world->Quit();  // the manager is gone after this
    EXPECT_EQ(mat0->mainTexture, first);
    EXPECT_EQ(mat1->mainTexture, first);
    EXPECT_EQ(mat2->mainTexture, second);
}

TEST_F(FieldsFixture, GroundManagerStaysOnlyInTheThreeFieldLayout) {
    for (bool three : {false, true}) {
        engine::GameObject* object = world->CreateObject("Ground");
        object->SetActive(false);
        object->AddComponent<GroundManager>()->isAbThree = three;
        // Turns false once the object is destroyed, so the outcome can be asked for without
        // touching a dead object.
        engine::Ref<engine::GameObject> kept(object);
        object->SetActive(true);
        world->Step(kFrame);
        EXPECT_EQ(static_cast<bool>(kept), three);
        if (kept) {
            EXPECT_NE(kept->GetComponent<GroundManager>(), nullptr);
        }
    }
}

TEST(FieldTexture, PixelOneOneIsTheFieldColour) {
    const auto texture = MakeFieldTexture(engine::render::Rgba8(47, 191, 143), 2);
    EXPECT_EQ(texture->GetPixel(1, 1), glm::u8vec4(47, 191, 143, 255));
    // (1, 1) is the pixel that carries the field's colour. (1, 6) differs, so the texture has a
    // pattern, and reading another pixel could give another colour.
    EXPECT_NE(texture->GetPixel(1, 6), glm::u8vec4(47, 191, 143, 255));
}

}  // namespace
}  // namespace fields_test

namespace fields_test {
namespace {

// Once the pools have grown, eating blades and their flights allocate nothing.
TEST_F(FieldsFixture, CuttingAllocatesNothingOnceWarm) {
    Build();
    auto cutRow = [&](int r) {
        // A cut blade leaves its row until it lands, so the first child is always a standing one.
        for (int i = 0; i < 4; ++i) grass->GrassCutted(Blade(r, 0), animal->transform());
        Steps(6);
    };
    // Two rows warm the pools, and their flights have landed before the count starts; the measured
    // rows repeat the same work.
    cutRow(10);
    cutRow(11);
    const uint64_t before = graze::testing::AllocationCount();
    cutRow(12);
    cutRow(13);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(Blade(13, 0).transform().position().y, -10000);
}

// A decoration taken off a blade waits hidden for the next bonus roll, which then builds nothing.
TEST_F(FieldsFixture, BonusDecorationsComeBackForTheNextBonuses) {
    Build();
    auto decorationOf = [&](GameObject& b) -> GameObject* {
        BonusGrass* d = b.GetComponentInChildren<BonusGrass>(true);
        return d ? &d->gameObject() : nullptr;
    };
    // Ten fields bring three decorations at the start, 240 · 0.009 = 2.16 rounded up, so this roll
    // of four builds one more and the pool then holds four.
    grass->GrassGrow(Row(3), 1);
    std::vector<GameObject*> first;
    for (int i = 0; i < 4; ++i) first.push_back(decorationOf(Blade(3, i)));
    // One decoration comes off because its blade is eaten, three because their blades regrow
    // plain; both ways must give it back for reuse.
    grass->GrassCutted(Blade(3, 0), animal->transform());  // eaten
    grass->GrassGrow(Row(3), -1);                          // the other three re-rolled plain
    for (GameObject* d : first) {
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->activeInHierarchy()) << "hidden while it waits";
    }

    // The eaten blade is in the air; the other three take decorations back, with the new row's four.
    Steps(6);
    grass->GrassGrow(Row(8), 1);
    grass->GrassGrow(Row(8), -1);
    const uint64_t before = graze::testing::AllocationCount();
    grass->GrassGrow(Row(8), 1);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u) << "blades that held one have room for it";
    for (int i = 0; i < 4; ++i) {
        GameObject* d = decorationOf(Blade(8, i));
        ASSERT_NE(d, nullptr) << i;
        // With four decorations in existence, row 8 has to wear the ones row 3 wore, in whatever
        // order.
        EXPECT_NE(std::find(first.begin(), first.end(), d), first.end()) << i;
        EXPECT_TRUE(d->activeInHierarchy());
        EXPECT_EQ(d->transform().localPosition(), glm::vec3(0));
    }
}

struct BonusRoomCase {
    int fieldCount;
    // The chance is the last field's index over 1000: 30 fields give 240 · 0.029 = 6.96, so 7;
    // three give 0.48, so 1; a single field gives 0.
    int decorations;  // 240 blades times the last part's chance, rounded up
};

class BonusRoom : public FieldsFixture, public ::testing::WithParamInterface<BonusRoomCase> {};

// The field makes its bonus decorations as it starts, so bonus rolls in play build none.
TEST_P(BonusRoom, TheFieldMakesItsDecorationsForTheLastPartsChance) {
    fieldCount = GetParam().fieldCount;
    Build();
    ASSERT_EQ(grass->baseNumberGrass(), 240);
    EXPECT_EQ(grass->bonusDecorations().size(), GetParam().decorations);
    EXPECT_EQ(grass->bonusDecorations().availableCount(), GetParam().decorations);
    // A row rolled with chance 1 needs four, so only the case of seven goes on; it ends with 7 - 4
    // = 3 waiting.
    if (GetParam().decorations < 4) return;
    const int objects = world->objectCount();
    grass->GrassGrow(Row(3), 1);
    EXPECT_EQ(world->objectCount(), objects) << "the row's four bonuses were waiting";
    EXPECT_EQ(grass->bonusDecorations().size(), GetParam().decorations);
    // Worn once, they go to blades that never wore one: each blade was made with room for it.
    grass->GrassGrow(Row(3), -1);
    grass->GrassGrow(Row(5), -1);  // a plain regrowth first: the row's first move costs the physics once
    const uint64_t before = graze::testing::AllocationCount();
    grass->GrassGrow(Row(5), 1);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(grass->bonusDecorations().availableCount(), GetParam().decorations - 4);
}

INSTANTIATE_TEST_SUITE_P(Parts, BonusRoom,
                         ::testing::Values(BonusRoomCase{1, 0}, BonusRoomCase{3, 1}, BonusRoomCase{30, 7}));

}  // namespace
}  // namespace fields_test

namespace fields_test {
namespace {

// Recycling a part re-positions and re-files its blades without allocating; only a bonus roll that
// succeeds creates something (its decoration).
TEST_F(FieldsFixture, RecyclingAPartWithoutBonusesAllocatesNothing) {
    Build();
    // Two moves, to 60 and back to 0, warm up whatever grows on first use. The third, to 60 + 160
    // = 220, is the one counted.
    grass->MoveGrassAB(0, 0, 1, 0);
    Steps(1);
    grass->MoveGrassAB(0, 0, 0, 0);  // field 0: a bonus only on a draw of exactly 0
    Steps(1);
    const uint64_t before = graze::testing::AllocationCount();
    grass->MoveGrassAB(0, 0, 1, 1);
    Steps(1);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(PartZ(0), 220);
}

}  // namespace
}  // namespace fields_test
