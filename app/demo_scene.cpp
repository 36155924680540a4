/*
 * Builds a small scene that exercises the engine: two virtual cameras, a UI panel, a ground with
 * grass, and a few simple solids. RegisterDemoScene hands BuildDemo to the world under the demo's
 * name. BuildDemo creates the cameras first, because BuildPanel stores pointers to them in a
 * DemoPanel component. From then on DemoPanel moves the bar in OnUpdate and changes the camera
 * priorities when the button is clicked. Placement uses fixed formulas and no random numbers, so
 * the layout is the same at each build.
 */
#include "app/demo_scene.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/ui.h"

namespace graze::app {
namespace {

using engine::render::Color;
using engine::render::Rgba8;

// Spins whatever it sits on, so a screenshot series shows the frame moving.
struct Spin : engine::Component {
    float degreesPerSecond = 45;
    // Scaling by deltaTime makes the speed independent of the frame rate: at 60 frames per second
    // a step is 0.75 degrees, and a full turn takes 8 seconds.
    void OnUpdate() override { transform().Rotate({0, degreesPerSecond * time().deltaTime(), 0}); }
};

// Creates an object with one mesh renderer that casts a shadow. The colour is left to the caller,
// who can fetch the renderer from the returned object, since it was added here.
engine::GameObject* Solid(engine::World& w, const char* name, std::shared_ptr<engine::render::Mesh> mesh,
                          std::shared_ptr<engine::render::Material> material, glm::vec3 at) {
    auto* o = w.CreateObject(name);
    o->transform().SetPosition(at);
    auto* r = o->AddComponent<engine::render::MeshRenderer>(std::move(mesh), std::move(material));
    r->castShadow = true;
    return o;
}

// The panel: a title, a bar that fills and empties, and a button that switches the camera.
struct DemoPanel : engine::Component {
    // BuildPanel fills in these references after adding the component. They are tested before use,
    // so an unset one is skipped.
    engine::Ref<engine::ui::Image> bar;
    engine::Ref<engine::ui::Text> label;
    engine::Ref<engine::render::VirtualCamera> wide, close;
    // Counts the clicks so far. Its parity picks the view, and its growing value supplies the next
    // priority.
    int clicks = 0;
    void OnUpdate() override {
        // Maps the sine from -1..1 to 0..1. The bar starts at half and repeats about every 4.2
        // seconds (2 pi / 1.5).
        const float fill = 0.5f + 0.5f * std::sin(static_cast<float>(time().time()) * 1.5f);
        if (bar) bar->SetFillAmount(fill);
    }
    // An odd count selects the close view, an even one the wide view. The priorities start at wide
    // 20 and close 10; the first click gives close 31, the second gives wide 32, the third close
    // 33. Because 30 + clicks keeps rising, the view just chosen outranks the other without
    // lowering it.
    void Toggle() {
        ++clicks;
        if (label) label->SetText(clicks % 2 ? "Close view" : "Wide view");
        // Raising one above the other makes the brain blend to it.
        if (wide && close) (clicks % 2 ? close : wide)->SetPriority(30 + clicks);
    }
};

// Builds the canvas, then the card with its title, bar and button, and connects the last two to
// DemoPanel. Both cameras must exist before the call.
void BuildPanel(engine::World& w, engine::render::VirtualCamera* wide, engine::render::VirtualCamera* close) {
    using namespace engine::ui;
    UISystem& ui = UISystem::Of(w);
    engine::GameObject* canvasObject = CreateUIObject(w, "Canvas");
    canvasObject->AddComponent<Canvas>();
    auto* panel = canvasObject->AddComponent<DemoPanel>();
    panel->wide = wide;
    panel->close = close;

    engine::GameObject* card = CreateUIObject(w, "Card", &canvasObject->transform());
    auto& cardRect = RectTransformOf(*card);
    cardRect.SetAnchors({0.5f, 1}, {0.5f, 1});
    cardRect.SetPivot({0.5f, 1});
    // The heights inside the card are tuned to its 420 units. The title covers 30 to 140 from the
    // top and the button 254 to 384, which leaves the strip between them for the bar of 70.
    // Changing one of them means checking the others.
    cardRect.SetSizeDelta({1000, 420});
    cardRect.SetAnchoredPosition({0, -140});
    auto* cardImage = card->AddComponent<Image>();
    cardImage->SetSprite(ui.sprite(SpriteShape::RoundedRect));
    cardImage->SetType(ImageType::Sliced);
    cardImage->SetColor(engine::render::Rgba8(255, 255, 255, 235));

    engine::GameObject* title = CreateUIObject(w, "Title", &card->transform());
    auto& titleRect = RectTransformOf(*title);
    titleRect.SetAnchors({0, 1}, {1, 1});
    titleRect.SetPivot({0.5f, 1});
    // With anchors at both sides of the card, the width is relative to it: 1000 - 80 leaves 920.
    // The height stays 110, as both anchors share the same y.
    titleRect.SetSizeDelta({-80, 110});
    titleRect.SetAnchoredPosition({0, -30});
    auto* text = title->AddComponent<Text>();
    text->SetText("Graze engine demo");
    text->SetFontSize(72);
    text->SetColor(engine::render::Rgba8(60, 90, 40));
    text->SetAlignment(TextAnchor::MiddleCenter);

    engine::GameObject* track = CreateUIObject(w, "BarTrack", &card->transform());
    auto& trackRect = RectTransformOf(*track);
    trackRect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    trackRect.SetSizeDelta({820, 70});
    trackRect.SetAnchoredPosition({0, 10});
    auto* trackImage = track->AddComponent<Image>();
    trackImage->SetSprite(ui.sprite(SpriteShape::Circle));
    trackImage->SetType(ImageType::Sliced);
    trackImage->SetColor(engine::render::Rgba8(210, 225, 200));
    engine::GameObject* fill = CreateUIObject(w, "BarFill", &track->transform());
    RectTransformOf(*fill).Stretch(glm::vec4(8));
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->SetSprite(ui.sprite(SpriteShape::White));
    // The Filled type and the horizontal method go with the fill amount that DemoPanel sets, so
    // the bar grows along its length. The reference stored below is what OnUpdate drives.
    fillImage->SetType(ImageType::Filled);
    fillImage->SetFillMethod(FillMethod::Horizontal);
    fillImage->SetColor(engine::render::Rgba8(120, 200, 70));
    panel->bar = fillImage;

    engine::GameObject* button = CreateUIObject(w, "ButtonSwitch", &card->transform());
    auto& buttonRect = RectTransformOf(*button);
    buttonRect.SetAnchors({0.5f, 0}, {0.5f, 0});
    buttonRect.SetPivot({0.5f, 0});
    buttonRect.SetSizeDelta({520, 130});
    buttonRect.SetAnchoredPosition({0, 36});
    auto* buttonImage = button->AddComponent<Image>();
    buttonImage->SetSprite(ui.sprite(SpriteShape::Circle));
    buttonImage->SetType(ImageType::Sliced);
    buttonImage->SetColor(engine::render::Rgba8(255, 170, 40));
    auto* b = button->AddComponent<Button>();
    b->targetGraphic = buttonImage;
    engine::GameObject* caption = CreateUIObject(w, "Caption", &button->transform());
    RectTransformOf(*caption).Stretch();
    auto* captionText = caption->AddComponent<Text>();
    // Matches the starting priorities in BuildDemo, where the wide view wins. If the close view is
    // to start, change this text and the parity rule in Toggle as well.
    captionText->SetText("Wide view");
    captionText->SetFontSize(60);
    captionText->SetColor(engine::render::colors::white);
    captionText->SetAlignment(TextAnchor::MiddleCenter);
    panel->label = captionText;
    // The handler outlives this function, so it captures the reference by value and tests it on
    // each click before calling Toggle.
    engine::Ref<DemoPanel> owner(panel);
    b->onClick.Subscribe(panel, [owner] {
        if (owner) owner->Toggle();
    });
}

void BuildDemo(engine::World& w) {
    auto& renderer = engine::render::Renderer::Of(w);
    // A reference to the renderer's own settings, so the assignments below take effect without a
    // call to store them back.
    auto& env = renderer.environment;
    env.skyGradient = true;
    // Linear fog grows evenly with distance, from nothing at 30 to full at 90, so it is half
    // strength at 60.
    env.fogMode = engine::render::FogMode::Linear;
    env.fogStart = 30;
    env.fogEnd = 90;

    auto camera = w.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::render::Camera>()->fieldOfView = 55;
    camera->AddComponent<engine::render::CameraBrain>();
    // Both virtual cameras look at this object, so moving it turns them both.
    auto* focus = w.CreateObject("Focus");
    focus->transform().SetPosition({0, 0, 6});
    auto* wide = w.CreateObject("WideView")->AddComponent<engine::render::VirtualCamera>();
    wide->transform().SetPosition({0, 11, -12});
    wide->followDamping = 0;
    wide->SetLookAt(focus);
    wide->fieldOfView = 55;
    // Higher than the 10 of the close view, so the scene opens on the wide one.
    wide->SetPriority(20);
    auto* close = w.CreateObject("CloseView")->AddComponent<engine::render::VirtualCamera>();
    close->transform().SetPosition({4, 3.5f, -2});
    close->followDamping = 0;
    close->SetLookAt(focus);
    close->fieldOfView = 45;
    close->SetPriority(10);
    BuildPanel(w, wide, close);

    auto groundMat = std::make_shared<engine::render::Material>("Ground");
    groundMat->color = Rgba8(96, 170, 70);
    auto ground = w.CreateObject("Ground");
    ground->AddComponent<engine::render::MeshRenderer>(engine::render::shapes::Plane(60, 200), groundMat);
    // Placed before the blades are attached as children, because moving a parent later would carry
    // them along.
    ground->transform().SetPosition({0, 0, 80});

    // Twenty rows of instanced blades in one shared mesh and material: one draw call.
    auto bladeMesh = engine::render::shapes::GrassBlade();
    auto bladeMat = std::make_shared<engine::render::Material>("Grass");
    // The blades are turned to many angles, so some show their back to the camera; both sides have
    // to be drawn.
    bladeMat->doubleSided = true;
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 40; ++col) {
            auto* blade = w.CreateObject("blade", &ground->transform());
            // The sine shifts a blade by at most 0.2 on a grid of 0.5, which breaks up the rows
            // while neighbours in a row stay at least 0.1 apart in x.
            const float x = -10.0f + col * 0.5f + 0.2f * std::sin(row * 1.7f + col);
            // Counted from the ground's centre at z 80, hence the + 80 below: row 0 lands near z 2
            // and row 59 near 31.5.
            const float z = -78.0f + row * 0.5f + 0.2f * std::cos(col * 2.3f + row);
            blade->transform().SetPosition({x, 0, z + 80});
            // Spreads the headings without random numbers: row 10, column 5 gives 370 + 265 = 635,
            // which wraps to 275 degrees.
            blade->transform().SetEulerAngles({0, static_cast<float>((row * 37 + col * 53) % 360), 0});
            blade->AddComponent<engine::render::MeshRenderer>(bladeMesh, bladeMat);
        }

    // Shared by the animals and the trees. Their colours are set on the renderers, because a
    // colour set on this material would reach them all.
    auto body = std::make_shared<engine::render::Material>("Body");
    Solid(w, "Cow", engine::render::shapes::RoundedBox({1.6f, 1.1f, 2.4f}, 0.35f), body, {-3, 0.8f, 4})
        ->GetComponent<engine::render::MeshRenderer>()
        ->color = Rgba8(250, 250, 245);
    auto* sheep = Solid(w, "Sheep", engine::render::shapes::Sphere(0.9f), body, {0, 0.9f, 6});
    sheep->GetComponent<engine::render::MeshRenderer>()->color = Rgba8(245, 235, 220);
    sheep->AddComponent<Spin>();
    Solid(w, "Tiger", engine::render::shapes::Capsule(0.6f, 2.2f), body, {3, 0.7f, 4})
        ->GetComponent<engine::render::MeshRenderer>()
        ->color = Rgba8(240, 150, 40);
    // Six trees alternate sides while moving away in steps of 6: the first is at x -9, z 8 and the
    // last at x 9, z 38.
    for (int i = 0; i < 6; ++i) {
        auto* tree = Solid(w, "Tree", engine::render::shapes::Cone(1.2f, 3.5f), body,
                           {i % 2 ? 9.0f : -9.0f, 0, 8.0f + i * 6.0f});
        tree->GetComponent<engine::render::MeshRenderer>()->color = Rgba8(40, 120, 60);
    }
}

}  // namespace

// Only registers the builder; nothing is created by this call itself.
void RegisterDemoScene(engine::World& world) { world.RegisterScene(kDemoScene, BuildDemo); }

}  // namespace graze::app
