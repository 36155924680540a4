// Real frames, drawn offscreen and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/render/outline.h"
#include "engine/render/particles.h"
#include "render_fixture.h"

#ifdef GRAZE_HAVE_EGL
#include <GLES3/gl3.h>
#endif

using namespace rendertest;

namespace {

// Frames are 64 by 64 pixels with y growing upwards. Pixel reads a pixel by position, PixelAt
// reads the one a world point projects to.
class Frames : public FrameTest {};

TEST_F(Frames, NothingThereShowsTheClearColour) {
    renderer.environment.clearColor = Rgba8(10, 200, 30);
    Draw();
    EXPECT_TRUE(Near(Pixel(0, 0), {10, 200, 30, 255}, 1));
    EXPECT_TRUE(Near(Pixel(32, 32), {10, 200, 30, 255}, 1));
    EXPECT_TRUE(Near(Pixel(63, 63), {10, 200, 30, 255}, 1));
    // Clearing is not counted as a draw call.
    EXPECT_EQ(renderer.stats().drawCalls, 0);
}

TEST_F(Frames, AnObjectShowsItsColourWhereItProjects) {
    renderer.environment.clearColor = colors::black;
    // Off centre in both x and y, so a mirrored axis would miss the box.
    const glm::vec3 where(1.5f, -0.8f, 8);
    Place(shapes::Box({0.6f, 0.6f, 0.6f}), Unlit(Rgba8(200, 40, 90)), where);
    Draw();
    EXPECT_TRUE(Near(PixelAt(where), {200, 40, 90, 255}));
    EXPECT_TRUE(Near(Pixel(2, 62), {0, 0, 0, 255}, 1)) << "a corner stays clear";
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    // Six faces of two triangles each.
    EXPECT_EQ(renderer.stats().triangles, 12);
}

TEST_F(Frames, VertexColoursMaterialColourAndTintMultiply) {
    renderer.environment.clearColor = colors::black;
    auto mesh = shapes::Box({1, 1, 1}, Color(1, 0.5f, 1, 1));
    MeshRenderer* r = Place(mesh, Unlit(Color(0.8f, 1, 0.5f, 1)), {0, 0, 6});
    r->color = Color(1, 1, 0.5f, 1);
    Draw();
    // Each channel is the product of the three colours: red 1 * 0.8 * 1 = 0.8, green 0.5 * 1 * 1 =
    // 0.5, blue 1 * 0.5 * 0.5 = 0.25.
    EXPECT_TRUE(Near(PixelAt({0, 0, 6}), Bytes(Color(0.8f, 0.5f, 0.25f, 1))));
}

TEST_F(Frames, TheLitSideFacingTheLightIsBrighter) {
    renderer.environment.clearColor = colors::black;
    // The direction is the way the light travels, so along +z it hits the face turned to the
    // camera.
    renderer.environment.lightDirection = glm::vec3(0, 0, 1);  // shining along the view
    renderer.environment.ambientColor = Color(0.2f, 0.2f, 0.2f, 1);
    Place(shapes::Box({1, 1, 1}), std::make_shared<Material>("Lit"), {-1, 0, 6});
    Draw();
    const auto bright = PixelAt({-1, 0, 6});
    // Light from behind the box: only the ambient is left on the side we see.
    renderer.environment.lightDirection = glm::vec3(0, 0, -1);
    Draw();
    const auto dark = PixelAt({-1, 0, 6});
    EXPECT_GT(bright[0], 200);
    // Ambient 0.2 of 255 is 51, with nothing added by the light.
    EXPECT_TRUE(Near(dark, {51, 51, 51, 255}, 2));
}

TEST_F(Frames, BackFacesAreCulledUnlessDoubleSided) {
    renderer.environment.clearColor = colors::black;
    // A plane faces up; the camera looks at it from below.
    camera->transform().SetPosition({0, -5, 0});
    camera->transform().LookAt({0, 0, 0});
    auto plane = shapes::Plane(4, 4);
    auto material = Unlit(Color(1, 1, 0, 1));
    Place(plane, material, {0, 0, 0});
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 0, 0, 255}, 1));
    // Changed on the material already in use, so the next frame has to pick it up without a new
    // renderer.
    material->doubleSided = true;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 0, 255}, 1));
}

TEST_F(Frames, HundredRenderersSharingMeshAndMaterialAreOneDrawCall) {
    auto mesh = shapes::Box({0.3f, 0.3f, 0.3f});
    auto a = Unlit(Color(1, 0, 0, 1), "A");
    // Ten by ten boxes, 0.5 apart, from -2.25 to 2.25 each way. Box 0 and box 99 are the opposite
    // corners read below.
    for (int i = 0; i < 100; ++i) Place(mesh, a, {(i % 10) * 0.5f - 2.25f, (i / 10) * 0.5f - 2.25f, 12});
    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    EXPECT_EQ(renderer.stats().instances, 100);
    // 100 boxes of 12 triangles, all from the single call.
    EXPECT_EQ(renderer.stats().triangles, 1200);
    // Every instance is really drawn where it stands, not only the first.
    EXPECT_TRUE(Near(PixelAt({-2.25f, -2.25f, 12}), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt({2.25f, 2.25f, 12}), {255, 0, 0, 255}));
}

TEST_F(Frames, TwoMaterialsAreTwoDrawCalls) {
    auto mesh = shapes::Box({0.3f, 0.3f, 0.3f});
    auto red = Unlit(Color(1, 0, 0, 1), "Red"), blue = Unlit(Color(0, 0, 1, 1), "Blue");
    // The lower five rows are red and the upper five blue, so the corner pixels show that each
    // batch kept its own positions and colour.
    for (int i = 0; i < 100; ++i)
        Place(mesh, i < 50 ? red : blue, {(i % 10) * 0.5f - 2.25f, (i / 10) * 0.5f - 2.25f, 12});
    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 2);
    EXPECT_EQ(renderer.stats().instances, 100);
    EXPECT_TRUE(Near(PixelAt({-2.25f, -2.25f, 12}), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt({2.25f, 2.25f, 12}), {0, 0, 255, 255}));
}

TEST_F(Frames, AnObjectBehindTheCameraCostsNoDrawCall) {
    auto mesh = shapes::Box();
    Place(mesh, Unlit(Color(1, 0, 0, 1), "A"), {0, 0, 10});
    Place(mesh, Unlit(Color(0, 1, 0, 1), "B"), {0, 0, -10});
    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    EXPECT_EQ(renderer.stats().culledRenderers, 1);
}

TEST_F(Frames, TransparentDrawsAfterOpaqueAndBlends) {
    renderer.environment.clearColor = colors::black;
    // The glass is nearer; were it drawn first, the wall behind would overwrite it.
    auto glass = Unlit(Color(1, 0, 0, 0.5f), "Glass");
    glass->renderQueue = Material::kQueueTransparent;
    Place(shapes::Box({1, 1, 0.1f}), glass, {0, 0, 5});
    Place(shapes::Box({4, 4, 0.1f}), Unlit(Color(0, 0, 1, 1), "Wall"), {0, 0, 9});
    Draw();
    // Half red over the blue wall: 0.5 of 255 in both channels.
    EXPECT_TRUE(Near(PixelAt({0, 0, 5}), {128, 0, 128, 255}, 3));
    // And the transparent one writes no depth: an opaque thing behind it still shows through.
    EXPECT_TRUE(Near(PixelAt({1.5f, 1.5f, 9}), {0, 0, 255, 255}, 1));
}

// Both panes share mesh and material and go out in one call, so the order has to be right among
// the instances inside the batch. Near before far would give (.25, .5, 0) instead.
TEST_F(Frames, TransparentInstancesOfOneBatchBlendFarFirst) {
    renderer.environment.clearColor = colors::black;
    auto glass = Unlit(colors::white, "Glass");
    glass->renderQueue = Material::kQueueTransparent;
    auto pane = shapes::Box({2, 2, 0.05f});
    // Placed near first, so only the sort gives far-then-near.
    MeshRenderer* nearPane = Place(pane, glass, {0, 0, 5});
    nearPane->color = Color(1, 0, 0, 0.5f);
    MeshRenderer* farPane = Place(pane, glass, {0, 0, 7});
    farPane->color = Color(0, 1, 0, 0.5f);
    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    // far green over black: (0, .5, 0); then near red over that: (.5, .25, 0).
    EXPECT_TRUE(Near(PixelAt({0, 0, 5}), {128, 64, 0, 255}, 3));
}

TEST_F(Frames, DepthHidesWhatIsBehindWhateverTheOrder) {
    renderer.environment.clearColor = colors::black;
    auto mesh = shapes::Box({1, 1, 1});
    Place(mesh, Unlit(Color(1, 0, 0, 1), "Near"), {0, 0, 5});
    // Larger than the near box and drawn after it, as opaques go front to back, so only the depth
    // test keeps the middle red.
    Place(shapes::Box({3, 3, 1}), Unlit(Color(0, 1, 0, 1), "Far"), {0, 0, 8});
    Draw();
    EXPECT_TRUE(Near(PixelAt({0, 0, 5}), {255, 0, 0, 255}, 1));
}

TEST_F(Frames, TexturesScrollWithTheirOffset) {
    renderer.environment.clearColor = colors::black;
    // Left half red, right half blue; the quad faces the camera.
    auto texture = Texture::Checker(2, 1, 2, 1, Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    // Nearest filtering without mipmaps keeps the two colours from mixing, so a plain threshold on
    // red tells them apart.
    texture->filter = TextureFilter::Nearest;
    texture->mipmaps = false;
    auto material = Unlit(colors::white);
    material->mainTexture = texture;
    Place(shapes::Quad(4, 4), material, {0, 0, 6});
    Draw();
    const auto left = PixelAt({-1, 0, 6}), right = PixelAt({1, 0, 6});
    // Which half is red is left open; only that they differ.
    EXPECT_NE(left[0] > 200, right[0] > 200) << "the two halves differ";
    // Half the texture's width, so each side now reads the other half, wrapping round at the edge.
    material->mainTextureOffset = glm::vec2(0.5f, 0);
    Draw();
    EXPECT_EQ(PixelAt({-1, 0, 6})[0] > 200, right[0] > 200) << "half a turn swaps them";
}

TEST_F(Frames, SkyGradientRunsFromHorizonUp) {
    renderer.environment.skyGradient = true;
    renderer.environment.skyHorizonColor = Color(1, 1, 1, 1);
    renderer.environment.skyTopColor = Color(0, 0, 1, 1);
    renderer.environment.skyExponent = 1;
    camera->transform().SetEulerAngles({-20, 0, 0});  // looking a little up
    Draw();
    // With the camera tilted up by 20 degrees, the bottom row looks below the horizon and the top
    // row high into the sky.
    const auto top = Pixel(32, 63), bottom = Pixel(32, 0);
    EXPECT_LT(top[0], bottom[0]);
    // Both sky colours have full blue, so blue stays at 255 and only red falls towards the top.
    EXPECT_EQ(top[2], 255);
    // The sky costs one call of its own in a scene with no objects.
    EXPECT_EQ(renderer.stats().drawCalls, 1);
}

TEST_F(Frames, FogFadesFarThingsToTheFogColour) {
    renderer.environment.clearColor = colors::black;
    renderer.environment.fogMode = FogMode::Linear;
    renderer.environment.fogColor = Color(0, 1, 0, 1);
    renderer.environment.fogStart = 10;
    renderer.environment.fogEnd = 30;
    auto red = Unlit(Color(1, 0, 0, 1));
    Place(shapes::Box({1, 1, 1}), red, {-1, 0, 5});
    // Its front face is at 39.5, beyond the fog's end at 30, so none of its red is left. The small
    // box at 5 is before the start at 10 and gets no fog.
    Place(shapes::Box({8, 8, 1}), red, {3, 0, 40});
    Draw();
    EXPECT_TRUE(Near(PixelAt({-1, 0, 5}), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(PixelAt({3, 0, 39.5f}), {0, 255, 0, 255}, 2));
}

TEST_F(Frames, FogIsWorkedOutPerPixelOnLargeTriangles) {
    // A huge two-triangle ground: every corner is far, yet the ground at our feet is near.
    renderer.environment.fogMode = FogMode::Linear;
    renderer.environment.fogColor = Color(0, 0, 1, 1);
    renderer.environment.fogStart = 20;
    renderer.environment.fogEnd = 60;
    camera->transform().SetPosition({0, 3, 0});
    camera->transform().LookAt({0, 0, 6});
    Place(shapes::Plane(400, 400), Unlit(Color(0, 1, 0, 1)), {0, 0, 0});
    Draw();
    // This spot is 5 away from the camera, well before the fog starts at 20. The plane's corners
    // are over 200 away, so fog blended from the corners would turn it blue.
    EXPECT_TRUE(Near(PixelAt({0, 0, 4}), {0, 255, 0, 255}, 2));
}

TEST_F(Frames, AReplacedContextDrawsTheSameAfterNotifyContextLost) {
    renderer.environment.clearColor = colors::black;
    Place(shapes::Box({1, 1, 1}), Unlit(Rgba8(30, 200, 90)), {0, 0, 5});
    Draw();
    ASSERT_TRUE(Near(PixelAt({0, 0, 5}), {30, 200, 90, 255}));
#ifdef GRAZE_HAVE_EGL
    std::string error;
    {
        auto other = app::egl::HeadlessContext::Create(64, 64, &error);
        ASSERT_TRUE(other) << error;
        // Buffers, textures and shaders belong to the context they were made in, so the renderer
        // has to be told before it draws in the new one.
        NotifyContextLost();
        Draw();
        const auto p = other->PixelAt(32, 32);
        EXPECT_TRUE(Near({p[0], p[1], p[2], p[3]}, {30, 200, 90, 255}));
    }
    // The second context went away with its block, so the first must be current again before
    // anything is drawn. The renderer is told once more, because what it made last belonged to the
    // other context.
    ASSERT_TRUE(gl->MakeCurrent());
    NotifyContextLost();
    Draw();
    EXPECT_TRUE(Near(PixelAt({0, 0, 5}), {30, 200, 90, 255}));
#endif
}

TEST_F(Frames, BlobShadowDarkensTheGroundUnderneath) {
    // Looking down at a slant, so that the ground right under the raised box is seen past it.
    camera->transform().SetPosition({0, 6, -6});
    camera->transform().LookAt({0, 0, 0});
    auto ground = Unlit(Color(1, 1, 1, 1), "Ground");
    Place(shapes::Plane(20, 20), ground, {0, 0, 0});
    MeshRenderer* thing = Place(shapes::Box({0.5f, 0.5f, 0.5f}), Unlit(Color(1, 0, 0, 1)), {3, 1, 0});
    thing->castShadow = true;
    renderer.environment.shadowStrength = 0.5f;
    Draw();
    // The ground, the box and the shadow batch.
    EXPECT_EQ(renderer.stats().drawCalls, 3);
    const auto under = PixelAt({3, 0, 0});
    EXPECT_LT(under[0], 200);
    // The mirrored spot has no box above it and keeps the full white of the ground.
    EXPECT_TRUE(Near(PixelAt({-3, 0, 0}), {255, 255, 255, 255}, 1));
}

TEST_F(Frames, BlobShadowIsRoundOnAFreshContext) {
    // Almost straight down; the small z offset keeps the view direction from being parallel to the
    // up axis.
    camera->transform().SetPosition({0, 8, -0.01f});
    camera->transform().LookAt({0, 0, 0});
    Place(shapes::Plane(20, 20), Unlit(Color(1, 1, 1, 1), "Ground"), {0, 0, 0});
    MeshRenderer* thing = Place(shapes::Box({0.4f, 0.1f, 0.4f}), Unlit(Color(1, 0, 0, 1)), {0, 0.5f, 0});
    thing->castShadow = true;
    thing->shadowScale = 7.5f;  // a 3 x 3 blob under a small box seen from above
    renderer.environment.shadowStrength = 1;
    renderer.environment.shadowFadeHeight = 0;
#ifdef GRAZE_HAVE_EGL
    // With this blend function a source colour replaces what is there whatever its alpha, so the
    // blob stays round only if the renderer sets its own.
    glBlendFunc(GL_ONE, GL_ZERO);  // what a new context starts with
#endif
    Draw();
    // The blob's corner lies outside its circle: the ground shows there, not a dark square.
    EXPECT_TRUE(Near(PixelAt({1.4f, 0, 1.4f}), {255, 255, 255, 255}, 6));
    // At 1.2 the pixel is inside the circle and clear of the small box.
    EXPECT_LT(PixelAt({1.2f, 0, 0})[0], 250) << "but its edge still shades";
}

TEST_F(Frames, OutlineDrawsAHullAroundTheObjectAndToggles) {
    renderer.environment.clearColor = colors::black;
    engine::GameObject* cow = world.CreateObject("cow");
    cow->transform().SetPosition({0, 0, 6});
    cow->AddComponent<MeshRenderer>(shapes::Sphere(1, 16, 12), Unlit(Color(1, 1, 1, 1)));
    engine::GameObject* head = world.CreateObject("head", &cow->transform());
    head->transform().SetLocalPosition({0, 1.2f, 0});
    head->AddComponent<MeshRenderer>(shapes::Box({0.3f, 0.3f, 0.3f}), Unlit(Color(1, 1, 1, 1)));
    Outline* outline = cow->AddComponent<Outline>();
    outline->color = Color(1, 0, 0, 1);
    outline->width = 0.4f;
    // The outline sits on the cow alone but takes in the renderer of its child as well.
    EXPECT_EQ(outline->rendererCount(), 2);
    EXPECT_EQ(cow->GetComponent<Outline>(), outline);

    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 4);  // sphere, box, and an outline batch for each mesh
    const glm::vec3 rim(1.2f, 0, 6);           // just outside the sphere
    EXPECT_TRUE(Near(PixelAt(rim), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(PixelAt({0, 0, 6}), {255, 255, 255, 255}, 2)) << "the object itself is in front of its hull";

    outline->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(PixelAt(rim), {0, 0, 0, 255}, 1));
    // Both outline batches are gone, which leaves the sphere and the box.
    EXPECT_EQ(renderer.stats().drawCalls, 2);
}

TEST_F(Frames, ParticlesAreOneInstancedCall) {
    renderer.environment.clearColor = colors::black;
    engine::GameObject* o = world.CreateObject("sparks");
    o->transform().SetPosition({0, 0, 8});
    auto* ps = o->AddComponent<ParticleSystem>();
    // Nothing is emitted over time, so the 30 from Emit are all there are.
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startSize = 1;
    // Equal start and end values keep size and colour the same whatever a particle's age.
    ps->endSize = 1;
    ps->startColor = ps->endColor = Color(1, 1, 0, 1);
    ps->startLifetime = 5;
    ps->Emit(30);
    Draw();
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    EXPECT_EQ(renderer.stats().particles, 30);
    EXPECT_EQ(renderer.stats().instances, 30);
    const auto centre = PixelAt({0, 0, 8});
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 200);
}

TEST_F(Frames, PassesDrawScreenQuadsAfterTheSceneInOrder) {
    renderer.environment.clearColor = colors::black;
    Place(shapes::Box({10, 10, 1}), Unlit(Color(0, 0, 1, 1)), {0, 0, 5});
    std::vector<int> order;
    // The temporary vector ends with this statement, while the texture is used later in Draw.
    auto atlas = Texture::FromAlpha(1, 1, std::vector<uint8_t>{128}.data(), "atlas");
    // Added before pass 0, so the order seen below comes from the numbers and not from the order
    // of adding.
    renderer.AddPass(10, [&](PassContext& pass) {
        order.push_back(10);
        pass.quads.AddRect({8, 8, 16, 16}, Color(0, 1, 0, 1), atlas.get());  // half covered
    });
    renderer.AddPass(0, [&](PassContext& pass) {
        order.push_back(0);
        EXPECT_EQ(pass.viewport.width, 64);
        EXPECT_EQ(pass.camera, camera);
        // Ten strips one pixel wide that share a texture state, so they go out in one call and
        // cover x from 40 to 50.
        for (int i = 0; i < 10; ++i) pass.quads.AddRect({40.0f + i, 40, 1, 10}, Color(1, 0, 0, 1));
    });
    Draw();
    EXPECT_EQ(order, (std::vector<int>{0, 10}));
    EXPECT_TRUE(Near(Pixel(44, 44), {255, 0, 0, 255}, 1));
    // Coverage 128 of 255 is about half, so green and the blue behind it each come out near 128.
    EXPECT_TRUE(Near(Pixel(16, 16), {0, 128, 127, 255}, 2));
    EXPECT_TRUE(Near(Pixel(30, 4), {0, 0, 255, 255}, 1));
    EXPECT_EQ(renderer.stats().drawCalls, 3) << "the box, and one call per pass for its quads";
}

TEST_F(Frames, QuadBatchBreaksOnTextureAndClip) {
    // The textures look the same but are two objects, and that alone has to start a new call.
    auto t1 = Texture::Gradient(4, 4, colors::white, colors::white);
    auto t2 = Texture::Gradient(4, 4, colors::white, colors::white);
    renderer.AddPass(0, [&](PassContext& pass) {
        pass.quads.AddRect({0, 0, 4, 4}, colors::white, t1.get());
        pass.quads.AddRect({4, 0, 4, 4}, colors::white, t1.get());
        pass.quads.AddRect({8, 0, 4, 4}, colors::white, t2.get());
        // Covers x from 0 to 32 and y from 32 to 64. The magenta rect fills the whole screen, so
        // what shows of it is the clip.
        const Rect clip{0, 32, 32, 32};
        pass.quads.SetClip(&clip);
        pass.quads.AddRect({0, 0, 64, 64}, Color(1, 0, 1, 1));
        pass.quads.SetClip(nullptr);
    });
    renderer.environment.clearColor = colors::black;
    Draw();
    // The two t1 rects share a call; the t2 rect and the clipped one take one each.
    EXPECT_EQ(renderer.stats().drawCalls, 3);
    EXPECT_TRUE(Near(Pixel(10, 40), {255, 0, 255, 255}, 1));
    EXPECT_TRUE(Near(Pixel(40, 40), {0, 0, 0, 255}, 1)) << "outside the clip";
}

TEST_F(Frames, APassWithAnOwnerEndsWithIt) {
    engine::GameObject* panel = world.CreateObject("panel");
    int runs = 0;
    // Tied to panel, so destroying the panel has to end this pass without a RemovePass call.
    renderer.AddPass(
        0, [&](PassContext&) { ++runs; }, panel);
    const PassId other = renderer.AddPass(1, [&](PassContext&) { runs += 100; });
    Draw();
    world.Destroy(panel);
    world.Step(0.016f);
    renderer.RemovePass(other);
    Draw();
    // Both passes run in the first frame, 1 + 100, and neither in the second. The different
    // weights tell which one stayed: 102 would be the owned pass, 201 the other.
    EXPECT_EQ(runs, 101);
}

// Needs the EGL context to save from, so without it the body is empty and the test passes.
TEST_F(Frames, ScreenshotWritesAPngTheTextureLoaderReadsBack) {
#ifdef GRAZE_HAVE_EGL
    renderer.environment.clearColor = Rgba8(20, 40, 60);
    Place(shapes::Box({1, 1, 1}), Unlit(Rgba8(250, 200, 10)), {0, 0, 5});
    Draw();
    const std::string path = ::testing::TempDir() + "render_frame_test.png";
    std::string error;
    ASSERT_TRUE(gl->SaveScreenshot(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first argument keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Texture::FromPng(bytes.data(), bytes.size(), "shot");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64);
    // PNG is lossless, so the colours are compared exactly.
    EXPECT_EQ(image->GetPixel(32, 32), glm::u8vec4(250, 200, 10, 255));
    EXPECT_EQ(image->GetPixel(1, 1), glm::u8vec4(20, 40, 60, 255));
    std::remove(path.c_str());
    // The folder does not exist, so writing has to fail, and the message must name the path.
    EXPECT_FALSE(app::egl::WritePng("/no/such/folder/x.png", 1, 1, std::vector<uint8_t>(4).data(), &error));
    EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos);
#endif
}

}  // namespace
