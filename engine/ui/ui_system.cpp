// The UI system. Index: life and resources · canvases in order · walking a canvas · drawing ·
// raycasts · pointer routing.
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---------------------------------------------------------------- life and resources

UISystem::UISystem(World& world) : _world(world), _renderer(render::Renderer::Of(world)), _atlas(kAtlasSize) {
    // Room for a busy screen, so steady frames settle without allocating.
    _canvases.reserve(16);
    _sorted.reserve(16);
    _entries.reserve(256);
    _presses.reserve(10);
    _queue.reserve(32);
    _delivering.reserve(32);
    // The callback captures this system, so the pass id is kept for the destructor to take the
    // pass out again.
    _pass = _renderer.AddPass(kPassOrder, [this](render::PassContext& pass) { Draw(pass.quads, pass.viewport); });
    // An Input made before us outlives us (services go in reverse order), so we may clear its filter.
    _inputOutlivesUs = AttachInput();
    // The hook retries the attachment while no Input has been found, then delivers the calls
    // queued since the last BeforeUpdate, so handlers run in this phase and not inside the Input's
    // filter callback.
    world.AddPhaseHook(Phase::BeforeUpdate, [this] {
        if (!_input) AttachInput();
        Deliver();
    });
}

// Both the pass and the pointer filter call back into this object, so they are cut here. An Input
// that appeared after construction is destroyed before us, so `_input` would then dangle; that is
// why the flag taken in the constructor decides, not the pointer alone.
UISystem::~UISystem() {
    _renderer.RemovePass(_pass);
    if (_input && _inputOutlivesUs) _input->SetPointerFilter({});
}

UISystem& UISystem::Of(World& world) {
    if (UISystem* ui = world.Get<UISystem>()) return *ui;
    return world.Emplace<UISystem>(world);
}

// Shapes are rasterized on demand and kept in `_sprites`, so the returned reference stays good for
// the life of the system. A value outside the array, `Count` included, falls back to white. If the
// atlas has no room, the slot stays empty, the empty sprite is returned, and the next request
// tries again.
const Sprite& UISystem::sprite(SpriteShape shape) {
    const auto i = static_cast<size_t>(shape);
    if (i >= _sprites.size()) return _atlas.white();
    if (shape == SpriteShape::White) return _atlas.white();
    if (!_sprites[i]) {
        const VectorSprite v = DrawVectorSprite(shape, DefaultSpriteSize(shape));
        if (auto s = _atlas.AddSprite(v.width, v.height, v.rgba.data(), v.border, SpriteShapeName(shape)))
            _sprites[i] = *s;
    }
    return _sprites[i];
}

void UISystem::SetDefaultFont(std::shared_ptr<Font> font) { _defaultFont = std::move(font); }

// A failed load returns before the setter, so the previous default font stays in use.
bool UISystem::LoadDefaultFont(const std::string& path, std::string* error) {
    auto font = Font::Load(path, error);
    if (!font) return false;
    SetDefaultFont(std::move(font));
    return true;
}

// Sources are tried in order of how closely they match what was drawn, and a size with a zero side
// is passed over in the first two.
glm::vec2 UISystem::screenSize() const {
    if (_drawnScreen.x > 0 && _drawnScreen.y > 0) return _drawnScreen;
    if (const Platform* p = _world.Get<Platform>(); p && p->screenWidth() > 0 && p->screenHeight() > 0)
        return {p->screenWidth(), p->screenHeight()};
    const render::Viewport& v = _renderer.viewport();
    return {v.width, v.height};
}

// ---------------------------------------------------------------- canvases in order

void UISystem::Register(Canvas* canvas) {
    // Registering twice is harmless: the canvas keeps its place and its number.
    if (std::find(_canvases.begin(), _canvases.end(), canvas) != _canvases.end()) return;
    // The number breaks ties in sorting. A canvas that unregisters and registers again gets a
    // higher one, so it then draws over its equals.
    canvas->_order = ++_nextCanvasOrder;
    _canvases.push_back(canvas);
    if (!_input) AttachInput();  // an Input made after us: take its pointers from now on
}

void UISystem::Unregister(Canvas* canvas) { std::erase(_canvases, canvas); }

// Rebuilds `_sorted` back to front from the registered canvases. The keys are sortingOrder, then
// world space beneath the other modes, then greater depth first, then registration. With equal
// sortingOrder, world canvases at depths 5 and 2 and a screen canvas come out as 5, 2, screen.
// Drawing reads the list forwards and raycasts read it backwards, so both agree on what is on top.
void UISystem::SortCanvases() {
    _sorted.assign(_canvases.begin(), _canvases.end());
    for (Canvas* c : _sorted) c->rectTransform().Refresh();  // world canvases learn their depth
    auto below = [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        const bool aw = a->renderMode == RenderMode::WorldSpace, bw = b->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        if (aw && a->_depth != b->_depth) return a->_depth > b->_depth;
        return a->_order < b->_order;
    };
    // Few canvases, mostly in order already: an insertion sort, stable and without allocation.
    for (size_t i = 1; i < _sorted.size(); ++i) {
        Canvas* c = _sorted[i];
        size_t j = i;
        // Canvases that belong above `c` shift up one slot until its place is found. Equal ones do
        // not shift, which keeps the sort stable.
        for (; j > 0 && below(c, _sorted[j - 1]); --j) _sorted[j] = _sorted[j - 1];
        _sorted[j] = c;
    }
}

// ---------------------------------------------------------------- walking a canvas

void UISystem::Collect(Canvas& canvas) {
    // `_entries` is one scratch list shared by drawing and raycasts, so its contents last only
    // until the next Collect.
    _entries.clear();
    RectTransform& root = canvas.rectTransform();
    root.Refresh();
    float alpha = 1;
    bool interactable = true, blocks = true;
    if (canvas.isNested()) {
        // A nested canvas draws apart but still answers to the groups above it.
        for (RectTransform* r = root.ParentRect(); r; r = r->ParentRect()) {
            // The cached component references are brought up to date before `_groupHere` is read;
            // these ancestors lie outside the subtree that Visit walks.
            r->RefreshComponents();
            if (const CanvasGroup* g = r->_groupHere.get(); g && g->isActiveAndEnabled()) {
                alpha *= g->alpha;
                interactable = interactable && g->interactable;
                blocks = blocks && g->blocksRaycasts;
            }
        }
    }
    Visit(root, alpha, interactable, blocks);
}

// Walks depth first, adding a node before its children, so `_entries` ends up in draw order. The
// group values are passed by copy, so a group affects its own subtree and not its siblings: a
// group of alpha 0.5 inside another of 0.5 gives 0.25 below it. One group that is not
// interactable, or does not block, decides for everything under it.
void UISystem::Visit(RectTransform& node, float alpha, bool interactable, bool blocks) {
    if (const CanvasGroup* g = node._groupHere.get(); g && g->isActiveAndEnabled()) {
        alpha *= g->alpha;
        interactable = interactable && g->interactable;
        blocks = blocks && g->blocksRaycasts;
    }
    Graphic* graphic = node._graphicHere.get();
    // A disabled graphic or button is left out, but the walk still goes on to the children.
    if (graphic && !graphic->isActiveAndEnabled()) graphic = nullptr;
    Button* button = node._buttonHere.get();
    if (button && !button->isActiveAndEnabled()) button = nullptr;
    // A button without a graphic on its own object still gets an entry, since Draw updates its
    // tint from here.
    if (graphic || button) _entries.push_back({&node, graphic, button, alpha, interactable, blocks});
    node.ValidateChildren();
    for (const RectTransform::Child& child : node._children) {
        RectTransform* c = child.rect.get();
        if (!c || !c->gameObject().activeInHierarchy()) continue;
        c->RefreshComponents();
        // An enabled nested canvas is in the sorted list itself, so walking it here would draw it
        // twice. A disabled one does not stop the walk, and its contents are drawn as part of this
        // canvas.
        if (const Canvas* own = c->_canvasHere.get(); own && own->isActiveAndEnabled()) continue;  // drawn on its own
        // Parents are refreshed before their children on the way down.
        c->Refresh(true);
        Visit(*c, alpha, interactable, blocks);
    }
}

// ---------------------------------------------------------------- drawing

void UISystem::Draw(render::QuadBatch& quads, const render::Viewport& viewport) {
    // An empty viewport keeps the last good size for screenSize().
    if (viewport.width > 0 && viewport.height > 0)
        _drawnScreen = {static_cast<float>(viewport.width), static_cast<float>(viewport.height)};
    _stats = {};
    _atlas.BeginFrame();
    // Button tints run on unscaled time, so the world's time scale does not slow them.
    const double now = _world.time().unscaledTime();
    SortCanvases();
    // Kept across canvases, so neighbouring canvases that share a texture count as one draw call.
    const render::Texture* last = nullptr;
    for (Canvas* canvas : _sorted) {
        if (!canvas->isActiveAndEnabled()) continue;
        Collect(*canvas);
        Canvas* root = canvas->rootCanvas();
        if (!root->_visible) continue;
        ++_stats.canvases;
        const float pixelScale = root->_scale;
        for (const Entry& e : _entries) {
            // The tint goes first, so a colour it changes on this entry's graphic shows in the
            // same frame.
            if (e.button) e.button->UpdateTint(e.interactable, now);
            if (!e.graphic) continue;
            const int before = _stats.quads;
            e.graphic->Emit(quads, *e.node, e.alpha, pixelScale, *this, _stats);
            // The texture is compared after Emit, and a graphic that added no quads does not break
            // the run. Textures A, A, B, A count as three draw calls.
            if (_stats.quads > before && e.graphic->_texture != last) {
                ++_stats.drawCalls;
                last = e.graphic->_texture;
            }
        }
    }
}

// ---------------------------------------------------------------- raycasts

UISystem::Hit UISystem::RaycastHit(const glm::vec2& pixels) {
    // Sorts and collects afresh instead of reusing the last frame's lists, so objects moved, added
    // or removed since then are hit where they are now.
    SortCanvases();
    for (auto it = _sorted.rbegin(); it != _sorted.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->isActiveAndEnabled()) continue;
        Collect(*canvas);
        if (!canvas->rootCanvas()->_visible) continue;
        // Last drawn is on top.
        for (auto e = _entries.rbegin(); e != _entries.rend(); ++e) {
            if (!e->graphic || !e->blocksRaycasts || !e->graphic->raycastTarget) continue;
            // The first hit ends the search even when it is not interactable: a disabled button
            // still covers what lies beneath it.
            if (e->graphic->Raycast(pixels)) return {e->graphic, e->interactable};
        }
    }
    return {};
}

Graphic* UISystem::Raycast(const glm::vec2& pixels) { return RaycastHit(pixels).graphic; }

// Climbs from the graphic and takes the first enabled component that implements PointerHandler, in
// component order on each object. A disabled handler is passed over, so one further up may answer.
// `owner` returns the same object as a Component, which a Ref can track; the bare handler pointer
// cannot tell when it has died.
PointerHandler* UISystem::HandlerFor(Graphic* graphic, Component*& owner) {
    owner = nullptr;
    for (Transform* t = &graphic->transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        for (size_t i = 0; i < o.componentCount(); ++i) {
            Component* c = o.componentAt(i);
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c)) {
                owner = c;
                return h;
            }
        }
        // Tested after the object's components, so a handler on the canvas object itself is still
        // found.
        if (o.GetComponent<Canvas>()) break;  // nothing above a canvas hears its pointers
    }
    return nullptr;
}

PointerHandler* UISystem::HandlerAt(const glm::vec2& pixels) {
    Graphic* g = Raycast(pixels);
    Component* owner = nullptr;
    return g ? HandlerFor(g, owner) : nullptr;
}

// ---------------------------------------------------------------- pointer routing

bool UISystem::AttachInput() {
    // May be called repeatedly: the constructor, Register and the BeforeUpdate hook all do, and
    // the filter is set only when the Input differs from the one held.
    Input* input = _world.Get<Input>();
    if (!input) return false;
    if (input != _input) {
        _input = input;
        input->SetPointerFilter([this](const PointerEvent& e) { return OnPointer(e); });
    }
    return true;
}

bool UISystem::HoldsPointer(int pointerId) const {
    return std::any_of(_presses.begin(), _presses.end(), [&](const Press& p) { return p.id == pointerId; });
}

// The result points into `_presses`, so it is good only until a press is added or erased.
UISystem::Press* UISystem::FindPress(int id) {
    for (Press& p : _presses)
        if (p.id == id) return &p;
    return nullptr;
}

// Copies the press's state by value, because the press may be erased before the call is delivered,
// as it is right after an Up.
void UISystem::Queue(Call call, const Press& press, const glm::vec2& delta, bool canceled) {
    PointerEventData data;
    data.pointerId = press.id;
    data.position = press.position;
    data.pressPosition = press.pressPosition;
    data.delta = delta;
    data.over = press.over;
    data.canceled = canceled;
    _queue.push_back({call, press.owner, press.handler, data});
}

// Returns true when the event is the UI's. A press is recorded on Down, followed by its id and
// erased on Up or Cancel; handler calls are only queued here.
bool UISystem::OnPointer(const PointerEvent& event) {
    Press* press = FindPress(event.id);
    const bool lifts = event.type == PointerEventType::Up || event.type == PointerEventType::Cancel;
    if (event.type == PointerEventType::Down && !press) {
        const Hit hit = RaycastHit(event.position);
        if (!hit.graphic) return false;  // empty space: the gestures'
        Component* owner = nullptr;
        PointerHandler* handler = HandlerFor(hit.graphic, owner);
        Press p{event.id, Ref<Component>(owner), handler, event.position, event.position, true, false};
        // A press that is not live is still stored, so its later events stay with the UI though no
        // handler hears them. This is settled at the down and not raised later in the press.
        p.live = handler && hit.interactable && handler->PointerInteractable();
        _presses.push_back(p);
        if (p.live) Queue(Call::Down, p, glm::vec2(0));
        return true;
    }
    if (!press) return false;  // a pointer the gestures own
    // Taken before the stored position is overwritten: from (100, 100) to (104, 97) gives (4, -3).
    const glm::vec2 delta = event.position - press->position;
    press->position = event.position;
    // The owner reference empties when the component is destroyed, after which `handler` must not
    // be touched.
    const bool heard = press->live && press->owner;
    if (!lifts) {
        // A move (or a repeated down: the host lost an up, the press goes on).
        if (heard) {
            // Over means that the topmost target leads to the same handler, so sliding under
            // another graphic's handler counts as leaving.
            const bool over = HandlerAt(event.position) == press->handler;
            if (over != press->over) {
                press->over = over;
                Queue(over ? Call::Enter : Call::Exit, *press, delta);
            }
            Queue(Call::Drag, *press, delta);
        }
        return true;
    }
    if (heard) {
        const bool canceled = event.type == PointerEventType::Cancel;
        // Tested at the lift position, since the pointer may have moved since the last event. A
        // cancel cannot click.
        const bool overNow = !canceled && HandlerAt(event.position) == press->handler;
        Queue(Call::Up, *press, delta, canceled);
        // Click follows Up, and the handler is asked again, so one that became non-interactable
        // during the press gets the Up without the Click.
        if (overNow && press->handler->PointerInteractable()) Queue(Call::Click, *press, delta);
    }
    // The subtraction turns the pointer into an index; `press` is invalid from here on.
    _presses.erase(_presses.begin() + (press - _presses.data()));
    return true;
}

void UISystem::Deliver() {
    if (_queue.empty()) return;
    // Swapped out first, so nothing a handler sets off can touch the list being delivered.
    _delivering.swap(_queue);
    for (const Queued& q : _delivering) {
        // An earlier handler in this same batch may have destroyed the owner, so each call looks
        // it up again.
        Component* c = q.owner.get();
        if (!c) continue;
        // An up still reaches a handler that was switched off mid-press, so holds always end.
        if (q.call != Call::Up && !c->isActiveAndEnabled()) continue;
        switch (q.call) {
            case Call::Down: q.handler->OnPointerDown(q.data); break;
            case Call::Up: q.handler->OnPointerUp(q.data); break;
            case Call::Click: q.handler->OnPointerClick(q.data); break;
            case Call::Enter: q.handler->OnPointerEnter(q.data); break;
            case Call::Exit: q.handler->OnPointerExit(q.data); break;
            case Call::Drag: q.handler->OnDrag(q.data); break;
        }
    }
    // Clearing keeps the capacity, and the two lists trade places each time, so both buffers are
    // reused.
    _delivering.clear();
}

}  // namespace engine::ui
