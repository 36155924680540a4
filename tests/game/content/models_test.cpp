/*
 * Builds animals, babies and riders in a fresh world for each test and checks their shape, sharing
 * and animation. The helpers at the top look up parts by name and measure meshes; the tests
 * compare those measures between stages, species and copies. The animation tests set a trigger or
 * a bool, step the world so that the animator changes state, and prepare a frame before they read
 * a moving pose, because stepping alone does not keep the pose up to date.
 */
#include "game/content/data/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "game/content/data/tuning.h"

using namespace Tarvek;
using namespace Tarvek::content;
namespace render = engine::render;

namespace {

// Depth first, with a parent tried before its children, and the starting transform can itself be
// the match. If a name occurs twice, the first one on that path wins; null means that no part
// below has it.
engine::Transform* Find(engine::Transform& t, std::string_view name) {
    if (t.gameObject().name() == name) return &t;
    for (int i = 0; i < t.childCount(); ++i)
        if (engine::Transform* f = Find(*t.GetChild(i), name)) return f;
    return nullptr;
}

// Looks for the renderer on the named part itself, not on parts below it. Null when the model has
// no part of that name.
render::MeshRenderer* RendererOf(engine::GameObject& model, std::string_view part) {
    engine::Transform* t = Find(model.transform(), part);
    return t ? t->gameObject().GetComponent<render::MeshRenderer>() : nullptr;
}

std::vector<render::MeshRenderer*> Renderers(engine::GameObject& model) {
    std::vector<render::MeshRenderer*> out;
    model.GetComponentsInChildren<render::MeshRenderer>(out, true);
    return out;
}

// The model's extent in its own space at rest, and its average vertex colour.
struct Look {
    glm::vec3 size{0};
    glm::vec3 colour{0};
};

// Joins the boxes of the model's renderers and averages over vertices, not over parts, so a part
// with many vertices weighs more in the colour than a large one with few.
Look LookOf(engine::GameObject& model) {
    render::Bounds box;
    bool first = true;
    glm::vec3 sum(0);
    int count = 0;
    // Undoes the model's own placement, so the size does not depend on where the model stands or
    // how it is turned or scaled in the world.
    const glm::mat4 toModel = model.transform().worldToLocalMatrix();
    for (render::MeshRenderer* r : Renderers(model)) {
        const glm::mat4 m = toModel * r->transform().localToWorldMatrix();
        const render::Bounds b = r->mesh->bounds().Transformed(m);
        // The first box replaces the default one instead of growing it, so the extent of an empty
        // Bounds cannot get into the result.
        if (first) {
            box = b;
            first = false;
        } else {
            box.Encapsulate(b);
        }
        for (const render::Vertex& v : r->mesh->vertices()) sum += glm::vec3(v.color);
        count += r->mesh->vertexCount();
    }
    // A model without vertices gets a zero colour instead of a division by zero.
    return {box.size(), count ? sum / static_cast<float>(count) : glm::vec3(0)};
}

// The highest point of the mesh straight above (x, z): a ray cast down through its triangles.
float TopOf(const render::Mesh& mesh, float x, float z) {
    // Also the result when no triangle lies over the point. It is so low that the height checks in
    // the tests then fail instead of passing by accident.
    float top = -1e9f;
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    // Written as i + 2 < size because size - 2 would wrap around for an empty index list. A
    // trailing incomplete triangle is not read.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const glm::vec3 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
        // Barycentric coordinates of (x, z) in the triangle seen from above.
        const glm::vec2 p(x, z), pa(a.x, a.z), pb(b.x, b.z), pc(c.x, c.z);
        // Twice the signed area of the triangle seen from above, and the divisor of the weights.
        // It is near zero for a vertical triangle, which covers no area from above and is skipped.
        // With a (0,0), b (1,0), c (0,1) and the point (0.25,0.25), d is 1 and the weights are
        // 0.5, 0.25 and 0.25.
        const float d = (pb.y - pc.y) * (pa.x - pc.x) + (pc.x - pb.x) * (pa.y - pc.y);
        if (std::abs(d) < 1e-9f) continue;
        const float l1 = ((pb.y - pc.y) * (p.x - pc.x) + (pc.x - pb.x) * (p.y - pc.y)) / d;
        const float l2 = ((pc.y - pa.y) * (p.x - pc.x) + (pa.x - pc.x) * (p.y - pc.y)) / d;
        const float l3 = 1 - l1 - l2;
        // A negative weight means the point is outside. The small tolerance keeps a point on an
        // edge shared by two triangles from being rejected by both through rounding.
        if (l1 < -1e-4f || l2 < -1e-4f || l3 < -1e-4f) continue;
        // The weights sum to 1, so this is the height of the triangle's plane at the point. The
        // maximum keeps the back of a body and drops its belly; winding plays no part.
        top = std::max(top, l1 * a.y + l2 * b.y + l3 * c.y);
    }
    return top;
}

// googletest constructs the fixture anew for each test, so no model or blueprint carries over from
// one test to the next.
class Models : public ::testing::Test {
protected:
    engine::World world;
};

TEST_F(Models, EveryAnimalIsARigOfNamedPartsUnderAnAnimator) {
    for (int t = 0; t < kAnimalTypeCount; ++t)
        for (int e = 0; e < kEvolutionStages; ++e) {
            const auto type = static_cast<AnimalType>(t);
            engine::GameObject* model = BuildAnimal(world, type, e);
            SCOPED_TRACE(model->name());
            EXPECT_EQ(model->name(), std::string(SpeciesName(type)) + "_Evolution" + std::to_string(e));
            auto* animator = model->GetComponent<render::Animator>();
            ASSERT_NE(animator, nullptr);
            EXPECT_EQ(animator->runtimeAnimatorController(), ModelLibrary::Of(world).animalController());
            engine::Transform* body = Find(model->transform(), kPartBody);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->parent(), &model->transform());
            // The parent is compared directly, so a head or leg hung on some part between it and
            // the body would fail, even though Find would still reach it.
            for (const char* part : {kPartHead, kPartTail, kLegNames[0], kLegNames[1], kLegNames[2], kLegNames[3]}) {
                engine::Transform* p = Find(model->transform(), part);
                ASSERT_NE(p, nullptr) << part;
                EXPECT_EQ(p->parent(), body) << part << " hangs from the body, so a roll takes it along";
                EXPECT_NE(RendererOf(*model, part), nullptr) << part;
            }
            EXPECT_TRUE(RendererOf(*model, kPartBody)->castShadow);
        }
}

TEST_F(Models, LegsReachTheGroundAndStandUnderTheBody) {
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        engine::GameObject* model = BuildAnimal(world, static_cast<AnimalType>(t), 0);
        for (const char* leg : kLegNames) {
            render::MeshRenderer* r = RendererOf(*model, leg);
            // The model has not been moved since it was built, so the ground is y = 0. A leg may
            // end at most 0.03 above or below it.
            const render::Bounds b = r->bounds();
            EXPECT_NEAR(b.min().y, 0.0f, 0.03f) << model->name() << " " << leg;
        }
        engine::Transform* fl = Find(model->transform(), "leg_fl");
        engine::Transform* br = Find(model->transform(), "leg_br");
        EXPECT_LT(fl->localPosition().x, 0.0f) << "the left legs are on -x";
        EXPECT_GT(fl->localPosition().z, br->localPosition().z) << "the front legs are ahead, along +z";
    }
}

// Each stage is measured against the one just before it, and stage 0 only supplies the first
// measures. Growth of more than 8 percent per step adds up: 1.08 * 1.08 is about 1.17, so stage 2
// is over 16 percent taller and longer than stage 0. Width is left free.
TEST_F(Models, EachEvolutionIsBiggerAndMoreOrnateThanTheOneBefore) {
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const auto type = static_cast<AnimalType>(t);
        Look previous;
        int previousVertices = 0;
        for (int e = 0; e < kEvolutionStages; ++e) {
            engine::GameObject* model = BuildAnimal(world, type, e);
            const Look look = LookOf(*model);
            int vertices = 0;
            for (render::MeshRenderer* r : Renderers(*model)) vertices += r->mesh->vertexCount();
            if (e > 0) {
                EXPECT_GT(look.size.y, previous.size.y * 1.08f) << model->name();
                EXPECT_GT(look.size.z, previous.size.z * 1.08f) << model->name();
                EXPECT_GT(vertices, previousVertices) << model->name() << " adds ornaments";
            }
            previous = look;
            previousVertices = vertices;
        }
    }
}

TEST_F(Models, SpeciesAreToldApartByShapeOrColour) {
    std::vector<Look> looks;
    for (int t = 0; t < kAnimalTypeCount; ++t)
        looks.push_back(LookOf(*BuildAnimal(world, static_cast<AnimalType>(t), 0)));
    for (int a = 0; a < kAnimalTypeCount; ++a)
        for (int b = a + 1; b < kAnimalTypeCount; ++b) {
            const float colour = glm::length(looks[a].colour - looks[b].colour);
            const glm::vec3 ratio = looks[a].size / looks[b].size;
            // The logarithm makes twice as big and half as big count the same, so the order of the
            // pair does not matter. A lone 35 percent difference along one axis gives ln 1.35,
            // just over 0.3, and passes even with equal colours.
            const float shape = glm::length(glm::log(ratio));
            EXPECT_GT(colour + shape, 0.3f)
                << Name(static_cast<AnimalType>(a)) << " and " << Name(static_cast<AnimalType>(b)) << " look alike";
        }
    // A set drops duplicates, so its size matches the species count only when no two main colours
    // are equal. The components go into a vector because that already has the ordering a set
    // needs.
    std::set<std::vector<float>> mains;
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const render::Color c = SpeciesColor(static_cast<AnimalType>(t));
        mains.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(mains.size(), static_cast<size_t>(kAnimalTypeCount));
}

TEST_F(Models, ModelsOfOneKindShareMeshesAndMaterialAndAreBuiltOnce) {
    ModelLibrary& lib = ModelLibrary::Of(world);
    engine::GameObject* a = BuildAnimal(world, AnimalType::TIGER, 1);
    // Read after the first tiger is built, so its blueprint is already counted and the second
    // build must add none.
    const int blueprints = lib.blueprintCount();
    engine::GameObject* b = BuildAnimal(world, AnimalType::TIGER, 1);
    EXPECT_EQ(lib.blueprintCount(), blueprints);
    const auto ra = Renderers(*a), rb = Renderers(*b);
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        EXPECT_EQ(ra[i]->mesh, rb[i]->mesh);
        EXPECT_EQ(ra[i]->sharedMaterial(), lib.animalMaterial());
    }
    EXPECT_EQ(RendererOf(*a, "leg_fl")->mesh, RendererOf(*a, "leg_br")->mesh) << "one leg mesh, four legs";
    // Sharing ends at the stage: the body of stage 2 is a different mesh object from the body of
    // stage 1.
    EXPECT_NE(RendererOf(*BuildAnimal(world, AnimalType::TIGER, 2), kPartBody)->mesh, RendererOf(*a, kPartBody)->mesh);
    EXPECT_EQ(BuildAnimal(world, AnimalType::TIGER, 9)->name(), "Tiger_Evolution2") << "clamped";
}

// The species take turns, so the babies use two meshes per species and one material between them.
// That is what lets the renderer gather them into at most one batch per mesh, however many babies
// there are.
TEST_F(Models, ThreeHundredBabiesAreAFewInstancedDraws) {
    render::Renderer& renderer = render::Renderer::Of(world);
    engine::GameObject* eye = world.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 40, -30});
    eye->transform().LookAt({0, 0, 10});
    eye->AddComponent<render::Camera>();
    std::set<const render::Mesh*> meshes;
    for (int i = 0; i < 300; ++i) {
        engine::GameObject* baby = BuildBaby(world, static_cast<AnimalType>(i % kAnimalTypeCount));
        // Rows of 20, one apart along x and 1.5 apart along z: baby 45 stands at x = 5 - 10 = -5
        // and z = 2 * 1.5 = 3. The instance count below expects each baby to be drawn, so the
        // whole block has to stay in the camera's view.
        baby->transform().SetPosition({(i % 20) - 10.0f, 0, (i / 20) * 1.5f});
        auto* body = RendererOf(*baby, kPartBody);
        body->color = render::Color(0.5f + 0.001f * i, 1, 1, 1);  // a tint of its own costs nothing
        for (render::MeshRenderer* r : Renderers(*baby)) {
            meshes.insert(r->mesh.get());
            EXPECT_EQ(r->sharedMaterial(), ModelLibrary::Of(world).babyMaterial());
        }
    }
    EXPECT_EQ(meshes.size(), static_cast<size_t>(2 * kAnimalTypeCount)) << "a body and a leg mesh per species";
    // Has to come before frameBatches() is read, and after the babies are placed and tinted.
    renderer.PrepareFrame({640, 480});
    int meshBatches = 0, instances = 0;
    // Batches of other kinds are left out, so that they cannot disturb the two totals.
    for (const render::BatchInfo& b : renderer.frameBatches())
        if (b.kind == render::BatchKind::Mesh) {
            ++meshBatches;
            instances += b.instances;
        }
    EXPECT_LE(meshBatches, 2 * kAnimalTypeCount);
    // Five parts per baby, one body and four legs, which makes 1500. A lower total would mean that
    // some part was not drawn.
    EXPECT_EQ(instances, 300 * 5);
}

TEST_F(Models, ABabyIsSmallAndItsLegsHangFromItsRoot) {
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const auto type = static_cast<AnimalType>(t);
        engine::GameObject* baby = BuildBaby(world, type);
        SCOPED_TRACE(baby->name());
        EXPECT_EQ(baby->GetComponent<render::Animator>()->runtimeAnimatorController(),
                  ModelLibrary::Of(world).babyController());
        // Unlike an adult's legs, which hang from the body, these are siblings of the body, so
        // moving the body does not carry them along.
        for (const char* leg : kLegNames) EXPECT_EQ(Find(baby->transform(), leg)->parent(), &baby->transform());
        const Look small = LookOf(*baby), adult = LookOf(*BuildAnimal(world, type, 0));
        EXPECT_LT(small.size.x * small.size.z, adult.size.x * adult.size.z * 0.7f) << "a smaller footprint";
        // Towers stack babies 1.5 apart: the next one stands on this one's back.
        engine::Transform* body = Find(baby->transform(), kPartBody);
        // The ray goes down at the body's own origin, and its hit is in body space, so the body's
        // local height is added to get the height above the baby's root. The range leaves some
        // play around the 1.5 spacing.
        const float back = body->localPosition().y + TopOf(*RendererOf(*baby, kPartBody)->mesh, 0, 0);
        EXPECT_GT(back, 1.3f);
        EXPECT_LT(back, 1.6f);
    }
}

TEST_F(Models, TheBabyVisualHoldsOneModelPerSpeciesInOrder) {
    engine::GameObject* visual = BuildBabyVisual(world);
    ASSERT_EQ(visual->transform().childCount(), kAnimalTypeCount);
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        engine::GameObject& child = visual->transform().GetChild(t)->gameObject();
        EXPECT_EQ(child.name(), std::string(SpeciesName(static_cast<AnimalType>(t))) + "_Baby");
        EXPECT_EQ(child.activeSelf(), t == 0);
        // A species not yet built is an empty child with the right name, and having children of
        // its own is what tells a built one apart. The child index has to equal the AnimalType
        // value.
        EXPECT_EQ(child.transform().childCount() > 0, t == 0) << "only the shown species is built";
    }
    // Asked for, a species is built in its own place, still hidden, and only once.
    engine::GameObject* tiger = BabyModelOf(world, *visual, AnimalType::TIGER);
    ASSERT_NE(tiger, nullptr);
    EXPECT_EQ(visual->transform().GetChild(static_cast<int>(AnimalType::TIGER)), &tiger->transform());
    EXPECT_GT(tiger->transform().childCount(), 0);
    EXPECT_NE(Find(tiger->transform(), kPartBody), nullptr);
    EXPECT_FALSE(tiger->activeSelf());
    EXPECT_EQ(visual->transform().childCount(), kAnimalTypeCount);
    // Asking again returns the same object instead of building a second tiger.
    EXPECT_EQ(BabyModelOf(world, *visual, AnimalType::TIGER), tiger);
    // Building in place must leave the order and the names of the other species as they were,
    // since species are looked up by index.
    for (int t = 0; t < kAnimalTypeCount; ++t)
        EXPECT_EQ(visual->transform().GetChild(t)->gameObject().name(),
                  std::string(SpeciesName(static_cast<AnimalType>(t))) + "_Baby");
}

TEST_F(Models, TheBabyVisualCanShowAnotherSpeciesFirst) {
    engine::GameObject* visual = BuildBabyVisual(world, nullptr, AnimalType::SHEEP);
    // Exactly one child is active, and it is still found at its usual index: the chosen species is
    // shown, not moved to the front.
    for (int t = 0; t < kAnimalTypeCount; ++t)
        EXPECT_EQ(visual->transform().GetChild(t)->gameObject().activeSelf(), t == static_cast<int>(AnimalType::SHEEP));
}

TEST_F(Models, TheRiderSitsOnTheBodyAtItsSeat) {
    for (int t = 0; t < kAnimalTypeCount; ++t)
        for (int e = 0; e < kEvolutionStages; ++e) {
            const auto type = static_cast<AnimalType>(t);
            engine::GameObject* model = BuildAnimal(world, type, e);
            engine::GameObject* rider = MountRider(world, *model, type, e);
            ASSERT_NE(rider, nullptr);
            EXPECT_EQ(rider->transform().parent()->gameObject().name(), kPartBody);
            // Exact equality, because the seat is handed over as the local position and is not
            // computed a second time.
            EXPECT_EQ(rider->transform().localPosition(), RiderSeat(type, e));
            // On the back: at the height of the body's surface right under the seat, neither sunk
            // into it nor floating above it.
            const glm::vec3 seat = RiderSeat(type, e);
            // The seat and the mesh vertices are both in the body's space, so they are compared
            // without any transform. A seat beside the back would get the far-off sentinel of
            // TopOf and fail.
            EXPECT_NEAR(seat.y, TopOf(*RendererOf(*model, kPartBody)->mesh, seat.x, seat.z), 0.1f) << model->name();
            if (e > 0) {
                EXPECT_GT(RiderSeat(type, e).y, RiderSeat(type, e - 1).y) << model->name();
            }
        }
    engine::GameObject* nobody = world.CreateObject("no body");
    // Without a body part there is nothing to sit on, and the answer is null instead of a rider
    // placed elsewhere.
    EXPECT_EQ(MountRider(world, *nobody, AnimalType::COW, 0), nullptr);
}

TEST_F(Models, TemplatesCoverEveryModelTheTuningNames) {
    // Comes first, because Instantiate and HasTemplate below look up by path what is registered
    // here.
    RegisterModels(world);
    Tuning tuning;
    // An empty text means success. Anything else is the loader's message, which the failed
    // assertion then prints.
    ASSERT_EQ(LoadTuning(GRAZE_ASSETS_DIR, tuning), "");
    for (const SpeciesTuning& s : tuning.species)
        for (const EvolutionTuning& e : s.evolutions) {
            engine::GameObject* model = world.Instantiate(e.model);
            ASSERT_NE(model, nullptr) << e.model;
            EXPECT_NE(model->GetComponent<render::Animator>(), nullptr);
        }
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        EXPECT_TRUE(world.HasTemplate(ModelPath(static_cast<AnimalType>(t), 0)));
        EXPECT_TRUE(world.HasTemplate(BabyModelPath(static_cast<AnimalType>(t))));
    }
    ASSERT_NE(world.Instantiate(kRiderModelPath), nullptr);
    EXPECT_EQ(ParseModelPath("Models/Unicorn/Evolution2")->type, AnimalType::UNICORN);
    // Stages count from 0, so Evolution2 is the last one and a path to Evolution3 is refused
    // instead of being clamped as BuildAnimal does.
    EXPECT_FALSE(ParseModelPath("Models/Unicorn/Evolution3").has_value());
}

// ---------------------------------------------------------------- animation

class Animation : public ::testing::Test {
protected:
    engine::World world;
    engine::log::MemorySink log;
    engine::GameObject* model = nullptr;
    render::Animator* animator = nullptr;

    // Steps one frame after building, so the tests start from an animator that has already been
    // updated once, and the rest poses they read come after that update.
    void Build(bool baby) {
        model = baby ? BuildBaby(world, AnimalType::SHEEP) : BuildAnimal(world, AnimalType::DONKEY, 1);
        animator = model->GetComponent<render::Animator>();
        world.Step(1 / 60.0f);
    }
    void Run(float seconds) {
        // Fixed frames of a sixtieth of a second, so Run(0.3f) takes about 18 steps. The sum is a
        // float, and rounding can add one more frame, so the tests leave a margin around their
        // times.
        for (float t = 0; t < seconds; t += 1 / 60.0f) world.Step(1 / 60.0f);
    }
    // A model is posed for the frames that are drawn; this prepares one without a screen.
    void Draw() { render::Renderer::Of(world).PrepareFrame({64, 64}); }
};

// Builds every stage of every species and every baby first, then steps once for all of them. A
// warning in the log fails the test with its own text.
TEST_F(Animation, ControllersBindToEveryModelWithoutAMissingPart) {
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        for (int e = 0; e < kEvolutionStages; ++e) BuildAnimal(world, static_cast<AnimalType>(t), e);
        BuildBaby(world, static_cast<AnimalType>(t));
    }
    world.Step(1 / 60.0f);
    for (const auto& line : log.lines()) EXPECT_NE(line.level, engine::log::Level::Warning) << line.text;
}

TEST_F(Animation, EveryStateTheGameAsksForIsThere) {
    for (const auto& controller :
         {ModelLibrary::Of(world).animalController(), ModelLibrary::Of(world).babyController()}) {
        // "Walk" and "Walking" are two states: the first is entered by a trigger, the second
        // follows the isWalking bool.
        for (const char* state : {"Idle", "Walk", "Walking", "Roll", "Jump1", "Jump2", "Spin", "Jump"})
            EXPECT_GE(controller->FindState(state), 0) << state;
        EXPECT_EQ(controller->states()[static_cast<size_t>(controller->defaultState())].name, "Idle");
        EXPECT_GE(controller->FindParameter("isWalking"), 0);
    }
}

// Animation is already a googletest Test, so only the parameter interface is added. TestWithParam
// would bring in Test a second time.
class TriggerEntersItsState : public Animation, public ::testing::WithParamInterface<const char*> {};

TEST_P(TriggerEntersItsState, FromIdleAndFromWalk) {
    Build(false);
    animator->SetTrigger(GetParam());
    world.Step(1 / 60.0f);
    EXPECT_EQ(animator->currentStateName(), GetParam());
    // Moves the animator away, so that the second request is a real change of state. For most
    // cases that is Walk; the Walk case itself goes through Idle.
    animator->SetTrigger(std::string(GetParam()) == "Walk" ? "Idle" : "Walk");
    world.Step(1 / 60.0f);
    animator->SetTrigger(GetParam());
    world.Step(1 / 60.0f);
    EXPECT_EQ(animator->currentStateName(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerEntersItsState,
                         ::testing::Values("Walk", "Idle", "Roll", "Jump1", "Jump2", "Spin", "Jump"));

TEST_F(Animation, AskingForTheWalkWhileWalkingDoesNotRestartIt) {
    Build(false);
    animator->SetTrigger("Walk");
    Run(0.3f);
    // About 0.3 seconds have been played by now. A restart would drop the time back to about one
    // frame, well below this value.
    const float before = animator->stateTime();
    animator->SetTrigger("Walk");
    world.Step(1 / 60.0f);
    EXPECT_GT(animator->stateTime(), before);
}

TEST_F(Animation, TheShopStrutFollowsIsWalkingAndLeavesTheRidersWalkAlone) {
    Build(false);
    animator->SetBool("isWalking", true);
    world.Step(1 / 60.0f);
    EXPECT_EQ(animator->currentStateName(), "Walking");
    animator->SetBool("isWalking", false);
    world.Step(1 / 60.0f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    // The rider's walk never sets the bool; it must not be cut short by it.
    animator->SetTrigger("Walk");
    Run(1.0f);
    // The bool is still false here, so a way out of Walk that tested it would have ended the walk
    // within this second.
    EXPECT_EQ(animator->currentStateName(), "Walk");
}

// Roll is still playing after three seconds and ends only on the Idle trigger. Spin and the jumps
// end by themselves within a second, but in different states: Spin goes on to Walk, the jumps go
// to Idle. The first jump therefore starts from Walk and the other two from Idle.
TEST_F(Animation, RollLastsUntilHandedBackSpinEndsWalkingAndJumpsLand) {
    Build(false);
    animator->SetTrigger("Roll");
    Run(3.0f);
    EXPECT_EQ(animator->currentStateName(), "Roll");
    animator->SetTrigger("Idle");
    world.Step(1 / 60.0f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    animator->SetTrigger("Spin");
    Run(1.0f);
    EXPECT_EQ(animator->currentStateName(), "Walk");
    for (const char* jump : {"Jump", "Jump1", "Jump2"}) {
        animator->SetTrigger(jump);
        Run(1.0f);
        EXPECT_EQ(animator->currentStateName(), "Idle") << jump;
    }
}

TEST_F(Animation, TheWalkSwingsTheLegsAndARestingModelKeepsItsPose) {
    Build(false);
    engine::Transform* leg = Find(model->transform(), "leg_fl");
    const glm::quat rest = leg->localRotation();
    animator->SetTrigger("Walk");
    Run(0.15f);
    Draw();
    // Multiplying by the inverse of the rest rotation leaves just the turn made since then, so the
    // check does not depend on how the leg is oriented at rest.
    EXPECT_GT(std::abs(glm::angle(leg->localRotation() * glm::inverse(rest))), glm::radians(5.0f));
    animator->SetTrigger("Idle");
    world.Step(1 / 60.0f);
    Draw();
    EXPECT_LT(std::abs(glm::angle(leg->localRotation() * glm::inverse(rest))), 1e-3f);
}

TEST_F(Animation, AModelThatIsNotDrawnKeepsItsPoseUntilItIs) {
    Build(false);
    engine::Transform* leg = Find(model->transform(), "leg_fl");
    const glm::quat rest = leg->localRotation();
    animator->SetTrigger("Walk");
    // World steps alone, without Draw(): the state and its time move on, while the leg's pose is
    // expected to stay behind.
    Run(0.15f);
    // Entering the walk posed its first instant; the frames after it wait for a drawing.
    const glm::quat undrawn = leg->localRotation();
    Run(0.1f);
    // Exact equality, because a pose that is not written again has no rounding to allow for.
    EXPECT_EQ(leg->localRotation(), undrawn);
    EXPECT_EQ(animator->currentStateName(), "Walk");
    Draw();
    EXPECT_GT(std::abs(glm::angle(leg->localRotation() * glm::inverse(rest))), glm::radians(5.0f));
}

// The body has to move by more than 0.005 while the leg keeps its exact position. This works
// because a baby's legs hang from its root and not from the body.
TEST_F(Animation, ABabyBreathesWithItsBodyWhileItsLegsStayOnTheGround) {
    Build(true);
    engine::Transform* body = Find(model->transform(), kPartBody);
    engine::Transform* leg = Find(model->transform(), "leg_bl");
    const glm::vec3 bodyRest = body->localPosition(), legRest = leg->localPosition();
    Run(0.4f);
    Draw();
    EXPECT_GT(std::abs(body->localPosition().y - bodyRest.y), 0.005f);
    EXPECT_EQ(leg->localPosition(), legRest);
}

}  // namespace
