/*
 * Shared ground for the render tests: one fixture for tests that need only the prepared frame's
 * counts, and one on top of it for tests that read pixels. The scene is built in SetUp, so a
 * fixture that overrides it must call the base version before using the camera. For real frames
 * the shared context is fetched and sized first, then the scene is built; a test draws, and only
 * then reads pixels back and compares them with a tolerance.
 */
#pragma once
// A world with a renderer and a camera, drawing into one offscreen GL context shared by the whole
// test binary. Without an EGL display (the browser build, a machine with no GL) the frame tests skip
// and say why.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"

#ifdef GRAZE_HAVE_EGL
#include "app/egl/headless_context.h"
#endif

namespace rendertest {

using namespace engine::render;

#ifdef GRAZE_HAVE_EGL
// The statics are set up on the first call only, so a failed creation is remembered too: later
// calls return null with the same reason. The context stays owned here; callers must not delete
// it.
inline app::egl::HeadlessContext* SharedContext(std::string& why) {
    static std::string error;
    static std::unique_ptr<app::egl::HeadlessContext> context = app::egl::HeadlessContext::Create(64, 64, &error);
    why = error;
    return context.get();
}
#endif

inline std::shared_ptr<Material> Unlit(const Color& color, const std::string& name = "Unlit") {
    auto m = std::make_shared<Material>(name);
    m->shading = Shading::Unlit;
    m->color = color;
    return m;
}

// A world, its renderer, and a camera at the origin looking along +Z.
class SceneTest : public ::testing::Test {
protected:
    engine::World world;
    // Initialised from the world, so it must stay declared after it.
    Renderer& renderer = Renderer::Of(world);
    Camera* camera = nullptr;
    Viewport viewport{64, 64};

    void SetUp() override {
        engine::GameObject* eye = world.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 60;
        renderer.SetViewport(viewport);
    }

    MeshRenderer* Place(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
                        const glm::vec3& position, const char* name = "thing") {
        engine::GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(position);
        return o->AddComponent<MeshRenderer>(mesh, material);
    }
};

// SceneTest that can draw real frames.
class FrameTest : public SceneTest {
protected:
#ifdef GRAZE_HAVE_EGL
    app::egl::HeadlessContext* gl = nullptr;
#endif

    // A skip or a failed assertion returns from here at once. The scene is then not built and the
    // camera stays null, but the test body does not run either.
    void SetUp() override {
#ifdef GRAZE_HAVE_EGL
        std::string why;
        gl = SharedContext(why);
        if (!gl) GTEST_SKIP() << "no EGL display for offscreen frames: " << why;
        // The context outlives each test, so its size is set again rather than taken from
        // whichever test ran before.
        ASSERT_TRUE(gl->Resize(viewport.width, viewport.height));
#else
        GTEST_SKIP() << "no EGL display in this build (browser): offscreen frames are desktop only";
#endif
        SceneTest::SetUp();
    }

    void Draw() { renderer.Render(viewport); }

    // Coordinates are cut down to whole pixels. Without EGL the result is four zeros, there only
    // to let the tests compile.
    std::array<int, 4> Pixel(float x, float y) {
#ifdef GRAZE_HAVE_EGL
        const auto p = gl->PixelAt(static_cast<int>(x), static_cast<int>(y));
        return {p[0], p[1], p[2], p[3]};
#else
        (void)x, (void)y;
        return {};
#endif
    }
    // The parameter hides the fixture's world inside this method.
    std::array<int, 4> PixelAt(const glm::vec3& world) {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        return Pixel(s.x, s.y);
    }
};

// Adding a half rounds to the nearest byte: 0.5 gives 128. Channels are expected in 0 to 1, as
// nothing clamps them.
inline std::array<int, 4> Bytes(const Color& c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f),
            static_cast<int>(c.a * 255 + 0.5f)};
}

// Channels within `tolerance` of each other (rasterisers round differently).
inline ::testing::AssertionResult Near(const std::array<int, 4>& actual, const std::array<int, 4>& expected,
                                       int tolerance = 3) {
    // Alpha counts like the colours. With the default tolerance 252 matches 255, and 251 does not.
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") is not near (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace rendertest
