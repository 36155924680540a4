#pragma once
// A world with input, gestures, a renderer and a UI: one screen canvas at the reference resolution,
// the build's DejaVu Sans as the default font, and helpers that build UI objects in one line.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/render/quad_batch.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace uitest {

using namespace engine::ui;
using engine::render::Color;
using engine::render::Rect;

inline constexpr float kFrame = 1.0f / 60;

inline std::string FontPath() { return GRAZE_UI_TEST_FONT; }

struct Layout {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, sizeDelta{100, 100}, position{0};
};

inline void Apply(RectTransform& r, const Layout& l) {
    r.SetAnchors(l.anchorMin, l.anchorMax);
    r.SetPivot(l.pivot);
    r.SetSizeDelta(l.sizeDelta);
    r.SetAnchoredPosition(l.position);
}

inline ::testing::AssertionResult RectNear(const Rect& actual, const Rect& expected, float tolerance = 0.01f) {
    if (std::abs(actual.x - expected.x) > tolerance || std::abs(actual.y - expected.y) > tolerance ||
        std::abs(actual.width - expected.width) > tolerance || std::abs(actual.height - expected.height) > tolerance)
        return ::testing::AssertionFailure() << "rect (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                             << actual.height << ") is not (" << expected.x << ", " << expected.y
                                             << ", " << expected.width << ", " << expected.height << ")";
    return ::testing::AssertionSuccess();
}

class UITest : public ::testing::Test {
protected:
    engine::World world;
    engine::Input& input = world.Emplace<engine::Input>(world);
    engine::GestureHost& gestures = world.Emplace<engine::GestureHost>(world);
    engine::render::Renderer& renderer = engine::render::Renderer::Of(world);
    UISystem& ui = UISystem::Of(world);
    engine::render::QuadBatch batch;  // no GL: Draw fills it and flushes to nowhere
    Canvas* canvas = nullptr;

    void SetUp() override {
        ui.LoadDefaultFont(FontPath());
        SetScreen(1248, 2688);
        canvas = NewCanvas("Canvas");
    }

    // The screen the UI lays out for, as a drawn frame of that size sets it.
    void SetScreen(int width, int height) {
        renderer.SetViewport({width, height});
        ui.Draw(batch, {width, height});
        batch.Flush();
    }
    // The pass's work on the CPU; the flush (to nowhere) ends it as the renderer would.
    void DrawUI() {
        ui.Draw(batch, renderer.viewport());
        batch.Flush();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }

    Canvas* NewCanvas(const char* name, int sortingOrder = 0) {
        engine::GameObject* o = CreateUIObject(world, name);
        Canvas* c = o->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    engine::Transform* Root() { return &canvas->transform(); }

    template <class T = RectTransform>
    T* Add(const char* name, engine::Transform* parent, const Layout& layout) {
        engine::GameObject* o = CreateUIObject(world, name, parent);
        Apply(*o->GetComponent<RectTransform>(), layout);
        if constexpr (std::is_same_v<T, RectTransform>) {
            return o->GetComponent<RectTransform>();
        } else {
            return o->AddComponent<T>();
        }
    }
    Image* AddImage(const char* name, engine::Transform* parent, const Layout& layout,
                    const Color& color = Color(1, 1, 1, 1)) {
        Image* image = Add<Image>(name, parent, layout);
        image->SetColor(color);
        return image;
    }
    Button* AddButton(const char* name, engine::Transform* parent, const Layout& layout) {
        Image* image = AddImage(name, parent, layout);
        return image->gameObject().AddComponent<Button>();
    }
};

}  // namespace uitest
