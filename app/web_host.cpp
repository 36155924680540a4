// The browser page: the same session as the desktop, driven by the browser's animation frames,
// with touches as fingers. Saves go to local storage.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>

#include "app/session.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace {

// State shared by the event callbacks and the frame loop. The input and platform pointers are
// borrowed from the session's world and stay null until main fills them in after a successful
// Open, so no callback may be registered before that.
struct Page {
    graze::app::Session session;
    engine::Input* input = nullptr;
    engine::Platform* platform = nullptr;
    double last = 0;
    int width = 0, height = 0;
    bool mouseDown = false;
    int touchesBegun = 0;  // touches the game's input saw begin, for the page test
};

Page* g_page = nullptr;  // the page lives as long as the browser tab

// Sizes the drawing buffer in device pixels: an 800 x 600 CSS canvas at ratio 2 gives 1600 x 1200,
// and fractions are cut off. Needs the platform pointer set.
void Resize(Page& p) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    p.width = static_cast<int>(cssW * ratio);
    p.height = static_cast<int>(cssH * ratio);
    emscripten_set_canvas_element_size("#canvas", p.width, p.height);
    p.platform->SetScreenSize(p.width, p.height);
}

// CSS pixels from the canvas's top-left to framebuffer pixels from the bottom-left.
glm::vec2 ToPixels(const Page& p, double x, double y) {
    const double ratio = emscripten_get_device_pixel_ratio();
    // The y axis flips here: with a height of 1200 and ratio 2, a touch at CSS y 100 lands at 1200
    // - 200 = 1000.
    return {static_cast<float>(x * ratio), static_cast<float>(p.height - y * ratio)};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event also lists fingers that did not change; without this check, lifting one finger
        // would release the others still held.
        if (!t.isChanged) continue;
        const glm::vec2 at = ToPixels(p, t.targetX, t.targetY);
        const int id = static_cast<int>(t.identifier) + 1;  // 0 is the mouse
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: p.input->PointerDown(id, at.x, at.y); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: p.input->PointerMove(id, at.x, at.y); break;
            case EMSCRIPTEN_EVENT_TOUCHEND: p.input->PointerUp(id, at.x, at.y); break;
            // Touchcancel, the only other event registered with this handler.
            default: p.input->PointerCancel(id); break;
        }
    }
    return EM_TRUE;  // no scrolling, no synthetic mouse events
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    const glm::vec2 at = ToPixels(p, e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
        p.mouseDown = true;
        p.input->PointerDown(0, at.x, at.y);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && p.mouseDown) {
        // Moves count only during a drag begun on the canvas; hovering never reaches the input.
        p.input->PointerMove(0, at.x, at.y);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && p.mouseDown) {
        p.mouseDown = false;
        p.input->PointerUp(0, at.x, at.y);
    }
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    Page& p = *static_cast<Page*>(user);
    // A hidden page may never hear the end of a touch or drag, so held pointers are let go before
    // the pause.
    if (e->hidden) p.input->ReleaseAll();
    p.session.world().SetPaused(e->hidden);
    return EM_FALSE;
}

void Frame() {
    Page& p = *g_page;
    const double now = emscripten_get_now() / 1000.0;
    // Clamped to 0 to 0.25 s: after 5 s without frames the game advances by 0.25 s, not by one
    // huge step.
    const float dt = static_cast<float>(std::min(0.25, std::max(0.0, now - p.last)));
    p.last = now;
    // Before the step, so that the game and the renderer work with the same size this frame.
    Resize(p);
    p.session.world().Step(dt);
    for (const engine::Touch& t : p.input->touches())
        if (t.phase == engine::TouchPhase::Began) ++p.touchesBegun;
    engine::render::Renderer::Of(p.session.world()).Render({p.width, p.height});
}

}  // namespace

// Exported under an unmangled name for the page's scripts; 0 until the page exists.
extern "C" EMSCRIPTEN_KEEPALIVE int graze_frame_count() {
    return g_page ? static_cast<int>(g_page->session.world().time().frameCount()) : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int graze_touches_seen() { return g_page ? g_page->touchesBegun : 0; }

int main() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.antialias = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context("#canvas", &attrs);
    // Emscripten reports failure as zero or a negative handle.
    if (gl <= 0) {
        EM_ASM({ showStatus('This browser cannot show WebGL 2, which Graze needs.', true); });
        return 1;
    }
    // GL calls go to the current context, so this precedes opening the session and the first
    // render.
    emscripten_webgl_make_context_current(gl);

    // On the heap because main returns while the callbacks and the loop still use it.
    g_page = new Page();
    graze::app::Options options;
    if (std::string err = g_page->session.Open(options); !err.empty()) {
        std::fprintf(stderr, "graze: %s\n", err.c_str());
        return 1;
    }
    engine::World& world = g_page->session.world();
    g_page->input = world.Get<engine::Input>();
    g_page->platform = world.Get<engine::Platform>();
    // Starts the clock after loading; left at 0, the first frame would take the full 0.25 s clamp.
    g_page->last = emscripten_get_now() / 1000.0;
    Resize(*g_page);
    const char* canvas = "#canvas";
    emscripten_set_touchstart_callback(canvas, g_page, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, g_page, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, g_page, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, g_page, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(canvas, g_page, EM_TRUE, OnMouse);
    // Move and release are heard on the window, so a drag that leaves the canvas still continues
    // and ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, g_page, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, g_page, EM_TRUE, OnMouse);
    emscripten_set_visibilitychange_callback(g_page, EM_TRUE, OnVisibility);
    EM_ASM({ showStatus(""); });
    // Rate 0 follows the browser's animation frames; false lets this call return, and the loop
    // runs on after main ends.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
