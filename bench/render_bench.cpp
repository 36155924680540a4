// A frame of the field at phone size: 12,700 grass blades (one mesh, three fields' materials, each
// field one InstanceBatch as the game's field parts are), 300 animals (hierarchies of ten rigid
// parts over a handful of meshes and materials, walking), blob shadows, the sky gradient and fog.
// Figures: the CPU time to build its draw list (no GL) and its heap allocations once steady; the
// same with four times the blades (a field four times as wide), whose ratio to the first says the
// draw list does not grow with the grass; the same field drawn by one MeshRenderer per blade, for
// the record; the draw calls and triangles of the frame and the time of a whole headless frame at
// 1080 x 2340 (software GL here: for the record, not a target).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/instance_batch.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "figures.h"

#ifdef GRAZE_HAVE_EGL
#include <GLES3/gl3.h>

#include "app/egl/headless_context.h"
#endif

namespace {

using namespace engine::render;

constexpr int kBlades = 12700;  // the level's field
constexpr int kAnimals = 300;
constexpr float kFrame = 1.0f / 60;
constexpr Viewport kPhone{1080, 2340};

std::shared_ptr<Material> MakeMaterial(const char* name, const Color& color, bool doubleSided = false) {
    auto m = std::make_shared<Material>(name);
    m->color = color;
    m->doubleSided = doubleSided;
    return m;
}

// The field, its herd and a camera behind and above, as the game frames it.
struct FieldScene {
    engine::World world;
    Renderer& renderer = Renderer::Of(world);
    Camera* camera = nullptr;
    int blades = 0;
    bool instanced = true;

    // `widthFactor` times the blades over a field that many times as wide; `instanced`: each field's
    // blades in one InstanceBatch, else one object with a MeshRenderer each.
    FieldScene(int widthFactor, bool inBatches) : blades(kBlades * widthFactor), instanced(inBatches) {
        engine::Random random(42);
        Environment& env = renderer.environment;
        env.skyGradient = true;
        env.fogMode = FogMode::Linear;
        env.fogStart = 35;
        env.fogEnd = 90;

        engine::GameObject* eye = world.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        eye->transform().SetPosition({0, 14, -16});
        eye->transform().LookAt({0, 0, 14});
        camera = eye->AddComponent<Camera>();
        camera->farClipPlane = 120;

        world.CreateObject("ground")->AddComponent<MeshRenderer>(shapes::Plane(200, 200),
                                                                 MakeMaterial("Ground", Rgba8(96, 150, 60)));

        // Grass: one blade mesh, three fields' colours, swaying.
        auto blade = shapes::GrassBlade();
        std::shared_ptr<Material> grass[3] = {MakeMaterial("Grass A", Rgba8(255, 255, 255), true),
                                              MakeMaterial("Grass B", Rgba8(230, 245, 200), true),
                                              MakeMaterial("Grass C", Rgba8(200, 230, 255), true)};
        for (auto& g : grass) g->SetFloat("_WindStrength", 0.05f);
        InstanceBatch* parts[3] = {};
        if (instanced)
            for (int f = 0; f < 3; ++f) {
                parts[f] = world.CreateObject("field part")->AddComponent<InstanceBatch>(blade, grass[f]);
                parts[f]->Reserve(blades / 3 + 1);
            }
        const float halfWidth = 8.0f * static_cast<float>(widthFactor);
        for (int i = 0; i < blades; ++i) {
            // Three fields one behind the other, 16 m wide and 18 m deep, from the camera's feet on:
            // what a portrait screen looks over.
            const int field = i % 3;
            const glm::vec3 at{random.Range(-halfWidth, halfWidth), 0, random.Range(0.0f, 18.0f) + field * 18.0f - 4};
            const float yaw = random.Range(0.0f, 360.0f);
            const float scale = random.Range(0.7f, 1.3f);
            if (instanced) {
                engine::Transform& t = world.CreateObject("placing")->transform();
                t.SetPosition(at);
                t.SetEulerAngles({0, yaw, 0});
                t.SetLocalScale(scale);
                parts[field]->Add(t.localToWorldMatrix());
                world.DestroyImmediate(&t.gameObject());
                continue;
            }
            engine::GameObject* o = world.CreateObject("blade");
            o->transform().SetPosition(at);
            o->transform().SetEulerAngles({0, yaw, 0});
            o->transform().SetLocalScale(scale);
            o->AddComponent<MeshRenderer>(blade, grass[field]);
        }

        // The herd: ten parts each over six meshes and five materials.
        auto body = shapes::RoundedBox({0.9f, 0.7f, 1.4f}, 0.2f, 2);
        auto head = shapes::RoundedBox({0.5f, 0.5f, 0.55f}, 0.12f, 2);
        auto snout = shapes::Box({0.34f, 0.22f, 0.16f});
        auto ear = shapes::Cone(0.1f, 0.22f, 6);
        auto leg = shapes::Cylinder(0.09f, 0.5f, 8);
        auto tail = shapes::Capsule(0.05f, 0.45f, 6, 2);
        auto coat = MakeMaterial("Coat", Rgba8(245, 245, 240));
        auto spots = MakeMaterial("Spots", Rgba8(60, 50, 45));
        auto pink = MakeMaterial("Pink", Rgba8(240, 170, 170));
        auto hoof = MakeMaterial("Hoof", Rgba8(70, 60, 50));
        auto tuft = MakeMaterial("Tuft", Rgba8(90, 70, 50));

        auto controller = std::make_shared<AnimatorController>("Animal");
        controller->AddParameter("Walk", AnimatorParameterType::Bool, 1);
        controller->AddState({"Idle", AnimatorClip::IdleBob()});
        controller->AddState({"Walk", AnimatorClip::Walk()});
        controller->AddTransition("Idle", "Walk", {{"Walk", ConditionMode::If}});

        for (int a = 0; a < kAnimals; ++a) {
            engine::GameObject* root = world.CreateObject("animal");
            root->transform().SetPosition({random.Range(-10.0f, 10.0f), 0, random.Range(-2.0f, 50.0f)});
            root->transform().SetEulerAngles({0, random.Range(0.0f, 360.0f), 0});
            engine::GameObject* model = world.CreateObject("model", &root->transform());
            auto part = [&](const char* name, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& m,
                            const glm::vec3& at, engine::Transform* parent) {
                engine::GameObject* o = world.CreateObject(name, parent);
                o->transform().SetLocalPosition(at);
                return o->AddComponent<MeshRenderer>(mesh, m);
            };
            engine::Transform* m = &model->transform();
            MeshRenderer* torso = part("body", body, a % 4 ? coat : spots, {0, 0.85f, 0}, m);
            torso->castShadow = true;
            engine::Transform* t = &torso->transform();
            part("head", head, a % 4 ? coat : spots, {0, 0.35f, 0.8f}, t);
            part("snout", snout, pink, {0, 0.2f, 1.1f}, t);
            part("ear_l", ear, a % 4 ? coat : spots, {-0.2f, 0.65f, 0.75f}, t);
            part("ear_r", ear, a % 4 ? coat : spots, {0.2f, 0.65f, 0.75f}, t);
            part("tail", tail, tuft, {0, 0.1f, -0.75f}, t);
            part("leg_fl", leg, hoof, {-0.3f, -0.5f, 0.5f}, t);
            part("leg_fr", leg, hoof, {0.3f, -0.5f, 0.5f}, t);
            part("leg_bl", leg, hoof, {-0.3f, -0.5f, -0.5f}, t);
            part("leg_br", leg, hoof, {0.3f, -0.5f, -0.5f}, t);
            model->AddComponent<Animator>()->SetController(controller);
        }
        renderer.SetViewport(kPhone);
        for (int i = 0; i < 3; ++i) {
            world.Step(kFrame);
            renderer.PrepareFrame(kPhone);
        }
    }
};

// Made on first use and kept: Google Benchmark calls a benchmark more than once.
FieldScene& Scene() {
    static FieldScene scene(1, true);
    return scene;
}
FieldScene& WideScene() {
    static FieldScene scene(4, true);
    return scene;
}
FieldScene& RenderersScene() {
    static FieldScene scene(1, false);
    return scene;
}

void CheckFrame(benchmark::State& state, const FieldScene& s) {
    const FrameStats& stats = s.renderer.stats();
    state.counters["batches"] = static_cast<double>(s.renderer.frameBatches().size());
    state.counters["visible"] = stats.visibleRenderers + stats.visibleInstanceBatches;
    state.counters["culled"] = stats.culledRenderers + stats.culledInstanceBatches;
    int grass = 0;
    for (const BatchInfo& b : s.renderer.frameBatches())
        if (b.mesh && b.mesh->name() == "GrassBlade") grass += b.instances;
    state.counters["grass_instances"] = grass;
    if (grass < s.blades / 2) state.SkipWithError("most of the field should be in view");
}

// The draw list alone: the herd stands still, so every world matrix is already known.
void BM_RenderDrawList(benchmark::State& state) {
    FieldScene& s = Scene();
    const uint64_t before = bench::AllocationCount();
    constexpr int kCounted = 60;
    for (int i = 0; i < kCounted; ++i) {
        s.world.Step(kFrame);
        s.renderer.PrepareFrame(kPhone);
    }
    bench::Report("render.drawlist_allocs_per_frame", static_cast<double>(bench::AllocationCount() - before) / kCounted,
                  "allocs");
    for (auto _ : state) s.renderer.PrepareFrame(kPhone);
    bench::Report("render.batches", static_cast<double>(s.renderer.frameBatches().size()), "batches");
    CheckFrame(state, s);
}
BENCHMARK(BM_RenderDrawList)->Unit(benchmark::kMillisecond);

// Four times the blades, the herd the same.
void BM_RenderDrawList50k(benchmark::State& state) {
    FieldScene& s = WideScene();
    for (auto _ : state) s.renderer.PrepareFrame(kPhone);
    CheckFrame(state, s);
}
BENCHMARK(BM_RenderDrawList50k)->Unit(benchmark::kMillisecond);

// The 12,700 blades as one MeshRenderer each: what the field parts' batches replace.
void BM_RenderDrawListRenderers(benchmark::State& state) {
    FieldScene& s = RenderersScene();
    for (auto _ : state) s.renderer.PrepareFrame(kPhone);
    CheckFrame(state, s);
}
BENCHMARK(BM_RenderDrawListRenderers)->Unit(benchmark::kMillisecond);

// The same with the herd walking: the draw list also pays for the world matrices of the 3,300
// parts that moved since the last frame (the transforms compute them lazily).
void BM_RenderDrawListWalking(benchmark::State& state) {
    FieldScene& s = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        s.world.Step(kFrame);
        state.ResumeTiming();
        s.renderer.PrepareFrame(kPhone);
    }
    CheckFrame(state, s);
}
BENCHMARK(BM_RenderDrawListWalking)->Unit(benchmark::kMillisecond);

#ifdef GRAZE_HAVE_EGL
// One context for the whole run: the scene's GPU objects live in it, and Google Benchmark calls a
// benchmark more than once.
app::egl::HeadlessContext* PhoneContext(std::string& error) {
    static std::string why;
    static std::unique_ptr<app::egl::HeadlessContext> gl =
        app::egl::HeadlessContext::Create(kPhone.width, kPhone.height, &why);
    error = why;
    return gl.get();
}

void BM_RenderFrame1080x2340(benchmark::State& state) {
    std::string error;
    app::egl::HeadlessContext* gl = PhoneContext(error);
    if (!gl) {
        state.SkipWithError(("no headless GL: " + error).c_str());
        return;
    }
    FieldScene& s = Scene();
    s.renderer.Render(kPhone);  // shaders compiled, meshes uploaded
    glFinish();
    for (auto _ : state) {
        s.world.Step(kFrame);
        s.renderer.Render(kPhone);
        glFinish();
    }
    const FrameStats& stats = s.renderer.stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    bench::Report("render.draw_calls", stats.drawCalls, "calls");
    bench::Report("render.triangles", static_cast<double>(stats.triangles), "triangles");
    bench::Report("render.instances", stats.instances, "instances");
    if (stats.drawCalls > 40) state.SkipWithError("more than 40 draw calls for the field frame");
    // For a look at the frame: GRAZE_RENDER_BENCH_PNG=/tmp/field.png
    if (const char* path = std::getenv("GRAZE_RENDER_BENCH_PNG")) gl->SaveScreenshot(path, nullptr);
}
BENCHMARK(BM_RenderFrame1080x2340)->Unit(benchmark::kMillisecond);
#endif

[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("render.drawlist_ms", "BM_RenderDrawList", "ms");
    bench::TimeOf("render.drawlist_walking_ms", "BM_RenderDrawListWalking", "ms");
    bench::TimeOf("render.drawlist_renderers_ms", "BM_RenderDrawListRenderers", "ms");
    bench::Ratio("render.drawlist_flat_50k_vs_12k", "BM_RenderDrawList50k", "BM_RenderDrawList");
    bench::Ratio("render.drawlist_batches_vs_renderers", "BM_RenderDrawList", "BM_RenderDrawListRenderers");
#ifdef GRAZE_HAVE_EGL
    bench::TimeOf("render.frame_ms_1080x2340", "BM_RenderFrame1080x2340", "ms");
#endif
    return true;
}();

}  // namespace
