// Mowing the authored field: a mower (a kinematic sphere of radius 0.8, like a cow's mowing radius)
// walks forward at 9 units a second through the grass built by BuildGrassFields, eating every blade
// it touches through GrassManager::GrassCutted, while the advancing routine recycles the parts ahead.
// One iteration is one frame of 1/60 s (physics, contacts, cuts, the flying blades' tweens, the
// routine). The walk starts at z 30, sweeps across |x| ≤ 7 and wraps back after 600 frames; the parts
// behind it are recycled as it goes, so it keeps finding standing grass.
//
// Figures: fields.frame_12k_us (per frame, the level's field), fields.flat_50k_vs_12k (the same walk in
// a field four times as wide, so as many cuts among four times the blades), fields.allocs_per_frame
// (after the first lap, which grows the pools), fields.blades_*, fields.cuts_per_frame_*.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/storage/prefs.h"
#include "figures.h"
#include "game/content/data/tuning.h"
#include "game/fields/grass_fields.h"
#include "game/fields/grass_manager.h"
#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"

namespace {

using namespace Tarvek;

constexpr float kDt = 1.0f / 60;
constexpr int kLap = 600;

// Eats what it touches, as the grazing animal does on persisting contacts with the grass layer.
class Mower final : public engine::Component {
public:
    int eaten = 0;

protected:
    void OnCollisionStay(const engine::Contact& contact) override {
        engine::Collider* other = contact.collider;
        if (!other || other->layer() != kGrassLayer) return;
        GrassManager::Instance(world())->GrassCutted(other->gameObject(), transform());
        ++eaten;
    }
};

struct Field {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(11);
    content::Tuning tuning;
    GrassManager* grass = nullptr;
    engine::GameObject* mower = nullptr;
    int frame = 0;

    Field(float spaceX, float width) {
        for (int i = 0; i < 30; ++i) {
            content::FieldTuning f;
            f.fieldColor = glm::vec4(0.3f, 0.8f - 0.01f * i, 0.3f, 1);
            f.strengh = i;
            tuning.fields.push_back(f);
        }
        // The registry's members on a root that never starts: a component created in play (a bonus
        // decoration) finds the registry whole, as in the level, instead of searching the scene.
        world->Provide<engine::storage::Prefs>(prefs.get());
        world->RegisterTemplate("Star", [](engine::World& w, engine::Transform* parent) {
            engine::GameObject* star = w.CreateObject("Star", parent);
            w.Destroy(star);
            return star;
        });
        engine::GameObject* registry = world->CreateObject("Registry");
        registry->SetActive(false);
        registry->AddComponent<Game>();
        registry->AddComponent<DataManager>();
        registry->AddComponent<ResourcesManager>();
        registry->AddComponent<Player>()->starObject = "Star";
        registry->AddComponent<Cam>();
        grass = BuildGrassFields(*world, tuning, spaceX, width);
        mower = world->CreateObject("Mower");
        mower->AddComponent<engine::KinematicBody>();
        mower->AddComponent<engine::SphereCollider>(0.8f);
        mower->AddComponent<Mower>();
        grass->follow = mower;
        world->Step(kDt);
    }

    void Frame() {
        const float z = 30.0f + 9.0f * kDt * static_cast<float>(frame % kLap);
        // Sideways sweeps across the field, so the mower keeps finding standing grass.
        const float x = 7.0f * std::sin(static_cast<float>(frame) * 0.02f);
        mower->transform().SetPosition({x, 0.3f, z});
        world->Step(kDt);
        ++frame;
    }
};

// One field at a time, kept across the benchmark's runs.
Field& FieldOf(float width) {
    static std::unique_ptr<Field> field;
    static float made = 0;
    if (!field || made != width) {
        field.reset();
        field = std::make_unique<Field>(kGrassSpaceX, width);
        made = width;
    }
    return *field;
}

void BM_MowFrame(benchmark::State& state, float width, const char* prefix) {
    Field& f = FieldOf(width);
    while (f.frame < kLap) f.Frame();  // the first lap grows the tween and flight pools
    const uint64_t before = bench::AllocationCount();
    const int eatenBefore = f.mower->GetComponent<Mower>()->eaten;
    int frames = 0;
    for (auto _ : state) {
        f.Frame();
        ++frames;
    }
    const uint64_t allocs = bench::AllocationCount() - before;
    bench::Report(std::string("fields.blades_") + prefix, f.grass->baseNumberGrass(), "blades");
    bench::Report(std::string("fields.cuts_per_frame_") + prefix,
                  static_cast<double>(f.mower->GetComponent<Mower>()->eaten - eatenBefore) / std::max(frames, 1),
                  "blades");
    if (width == kGrassFieldWidth)
        bench::Report("fields.allocs_per_frame", static_cast<double>(allocs) / std::max(frames, 1), "allocs");
}

BENCHMARK_CAPTURE(BM_MowFrame, blades_12k, kGrassFieldWidth, "12k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MowFrame, blades_50k, 4 * kGrassFieldWidth, "50k")->Unit(benchmark::kMicrosecond);

const bool kFigures = [] {
    bench::TimeOf("fields.frame_12k_us", "BM_MowFrame/blades_12k", "us");
    bench::Ratio("fields.flat_50k_vs_12k", "BM_MowFrame/blades_50k", "BM_MowFrame/blades_12k");
    return true;
}();

}  // namespace
