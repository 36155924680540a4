#pragma once
// UISystem: the UI of one World — its canvases, its atlas and default font, the pass that draws it
// and the event system that routes pointers. Made on first use (UISystem::Of) by the first canvas.
//
// Drawing. One renderer pass (order kPassOrder; an overlay meant to cover the UI, a full-screen ad,
// takes a higher order) draws every canvas in order, every graphic in
// hierarchy order (a parent under its children, later siblings on top). Built-in sprites, plain
// colours and glyphs share the atlas texture, so a whole screen is a draw call or two; a sprite from
// a texture of its own breaks the run where it is drawn.
//
// Pointers. It installs itself as the world's Input pointer filter (at creation if the world has
// an Input, else as soon as one appears). A pointer that goes down on a raycast target is the UI's
// until it lifts, whether or not a handler takes it: it never reaches the gesture host. A pointer
// that goes down where no target is goes on to the gestures, and the UI ignores it to the end. The
// target is the topmost: highest sortingOrder first, then the last drawn (later siblings, children
// over parents). Handler calls are delivered in the frame's BeforeUpdate phase (see button.h).
//
// Screen size: the viewport the pass last drew into; before any frame is drawn, the Platform's
// screen size if the world has a Platform that knows it, else the renderer's viewport.
#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/ui/atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vector_sprites.h"

namespace engine {
class World;
}

namespace engine::ui {

class Canvas;
class Font;
class RectTransform;

class UISystem {
public:
    static constexpr int kPassOrder = 1000;
    static constexpr int kAtlasSize = 1024;

    explicit UISystem(World& world);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The world's UI, made on first use.
    static UISystem& Of(World& world);
    World& world() const { return _world; }

    // ---- resources
    Atlas& atlas() { return _atlas; }
    // A built-in vector sprite in the atlas, drawn the first time it is asked for.
    const Sprite& sprite(SpriteShape shape);
    const std::shared_ptr<Font>& defaultFont() const { return _defaultFont; }
    void SetDefaultFont(std::shared_ptr<Font> font);
    // Font::Load, then SetDefaultFont; false (the error logged, and in `error`, names the file) when
    // it fails.
    bool LoadDefaultFont(const std::string& path, std::string* error = nullptr);

    // ---- screen
    glm::vec2 screenSize() const;

    // ---- pointers
    // Installs the pointer filter on the world's Input; false when the world has none yet.
    bool AttachInput();
    bool inputAttached() const { return _input != nullptr; }
    // The topmost raycast target at a screen point, or null.
    Graphic* Raycast(const glm::vec2& pixels);
    bool IsPointerOverUI(const glm::vec2& pixels) { return Raycast(pixels) != nullptr; }
    // Whether the UI holds this pointer (it went down on a raycast target and has not lifted).
    bool HoldsPointer(int pointerId) const;

    // ---- drawing
    // The pass's work: every canvas's quads into `quads`, for a screen of `viewport`. The renderer's
    // pass calls it; benchmarks and tests may call it with a QuadBatch of their own (no GL then).
    void Draw(render::QuadBatch& quads, const render::Viewport& viewport);
    const UIFrameStats& lastFrame() const { return _stats; }
    int canvasCount() const { return static_cast<int>(_canvases.size()); }

    // Canvases register while enabled.
    void Register(Canvas* canvas);
    void Unregister(Canvas* canvas);

private:
    // One graphic or button of a canvas, in draw order, with what the groups above it say.
    struct Entry {
        RectTransform* node;
        Graphic* graphic;
        Button* button;
        float alpha;
        bool interactable;
        bool blocksRaycasts;
    };
    struct Press {
        int id;
        Ref<Component> owner;  // the handler's component; empty when the press has no handler
        PointerHandler* handler;
        glm::vec2 pressPosition;
        glm::vec2 position;
        bool over;
        bool live;  // the handler heard the down
    };
    enum class Call : uint8_t { Down, Up, Click, Enter, Exit, Drag };
    struct Queued {
        Call call;
        Ref<Component> owner;
        PointerHandler* handler;
        PointerEventData data;
    };
    struct Hit {
        Graphic* graphic = nullptr;
        bool interactable = false;
    };

    bool OnPointer(const PointerEvent& event);
    void Deliver();
    void SortCanvases();
    void Collect(Canvas& canvas);
    void Visit(RectTransform& node, float alpha, bool interactable, bool blocks);
    Hit RaycastHit(const glm::vec2& pixels);
    // The handler a press on `graphic` goes to: on its object or above, up to its canvas.
    PointerHandler* HandlerFor(Graphic* graphic, Component*& owner);
    PointerHandler* HandlerAt(const glm::vec2& pixels);
    Press* FindPress(int id);
    void Queue(Call call, const Press& press, const glm::vec2& delta, bool canceled = false);

    World& _world;
    render::Renderer& _renderer;
    render::PassId _pass = 0;
    Input* _input = nullptr;
    bool _inputOutlivesUs = false;
    Atlas _atlas;
    std::array<Sprite, static_cast<size_t>(SpriteShape::Count)> _sprites;
    std::shared_ptr<Font> _defaultFont;

    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sorted;
    uint64_t _nextCanvasOrder = 0;
    std::vector<Entry> _entries;
    std::vector<Press> _presses;
    std::vector<Queued> _queue, _delivering;
    glm::vec2 _drawnScreen{0};
    UIFrameStats _stats;
};

}  // namespace engine::ui
