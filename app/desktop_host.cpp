/*
 * Runs the game in a GLFW window with an OpenGL ES 3.0 context. RunDesktop opens the window, then
 * a Session sized to its framebuffer, and loops over polling, stepping the world and drawing. GLFW
 * calls the callbacks during polling; they find the shared Host through the window's user pointer
 * and pass mouse, key, text and focus changes to the engine. The user pointer must therefore be
 * set before the callbacks are installed.
 */
#include "app/desktop_host.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>

#include "app/session.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace graze::app {
namespace {

// Letters and digits are mapped by offset, so engine::Key must keep A to Z and Digit0 to Digit9 in
// unbroken order: GLFW_KEY_C is 2 past GLFW_KEY_A and becomes Key::A + 2. Other keys give None,
// which OnKey ignores.
engine::Key KeyOf(int glfwKey) {
    if (glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z)
        return static_cast<engine::Key>(static_cast<int>(engine::Key::A) + (glfwKey - GLFW_KEY_A));
    if (glfwKey >= GLFW_KEY_0 && glfwKey <= GLFW_KEY_9)
        return static_cast<engine::Key>(static_cast<int>(engine::Key::Digit0) + (glfwKey - GLFW_KEY_0));
    switch (glfwKey) {
        case GLFW_KEY_ESCAPE: return engine::Key::Escape;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return engine::Key::Enter;
        case GLFW_KEY_BACKSPACE: return engine::Key::Backspace;
        case GLFW_KEY_SPACE: return engine::Key::Space;
        case GLFW_KEY_LEFT: return engine::Key::Left;
        case GLFW_KEY_RIGHT: return engine::Key::Right;
        case GLFW_KEY_UP: return engine::Key::Up;
        case GLFW_KEY_DOWN: return engine::Key::Down;
        default: return engine::Key::None;
    }
}

// Everything the window callbacks need, reached through the window's user pointer.
struct Host {
    Session* session = nullptr;
    engine::Input* input = nullptr;
    // True between a press that was passed on and its release. It keeps PointerDown and PointerUp
    // in pairs and lets OnCursor drop moves made with no button held.
    bool mouseDown = false;
    // Window size in screen units and framebuffer size in pixels, which differ on high-density
    // displays. The loop refreshes them after polling, so callbacks see the sizes of the previous
    // pass.
    int windowW = 0, windowH = 0, fbW = 0, fbH = 0;

    // Window coordinates (top-left, screen units) to framebuffer pixels (bottom-left).
    glm::vec2 ToPixels(double x, double y) const {
        // A window side of 0 falls back to a scale of 1 and avoids a division by zero. With a
        // 540x1170 window and a 1080x2340 framebuffer, the point (100, 200) becomes (200, 1940).
        const float sx = windowW > 0 ? static_cast<float>(fbW) / static_cast<float>(windowW) : 1.0f;
        const float sy = windowH > 0 ? static_cast<float>(fbH) / static_cast<float>(windowH) : 1.0f;
        return {static_cast<float>(x) * sx, static_cast<float>(fbH) - static_cast<float>(y) * sy};
    }
};

Host* HostOf(GLFWwindow* w) { return static_cast<Host*>(glfwGetWindowUserPointer(w)); }

constexpr int kMouseFinger = 0;  // the mouse acts as one finger

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    Host* h = HostOf(w);
    double x, y;
    glfwGetCursorPos(w, &x, &y);
    const glm::vec2 p = h->ToPixels(x, y);
    if (action == GLFW_PRESS && !h->mouseDown) {
        h->mouseDown = true;
        h->input->PointerDown(kMouseFinger, p.x, p.y);
    } else if (action == GLFW_RELEASE && h->mouseDown) {
        h->mouseDown = false;
        h->input->PointerUp(kMouseFinger, p.x, p.y);
    }
}

void OnCursor(GLFWwindow* w, double x, double y) {
    Host* h = HostOf(w);
    if (!h->mouseDown) return;
    const glm::vec2 p = h->ToPixels(x, y);
    h->input->PointerMove(kMouseFinger, p.x, p.y);
}

// Key repeats match neither action, so a held key gives one KeyDown and one KeyUp.
void OnKey(GLFWwindow* w, int key, int, int action, int) {
    Host* h = HostOf(w);
    const engine::Key k = KeyOf(key);
    if (k != engine::Key::None) {
        if (action == GLFW_PRESS) h->input->KeyDown(k);
        if (action == GLFW_RELEASE) h->input->KeyUp(k);
    }
}

// Text arrives here with layout and shift applied, apart from OnKey; typing a letter normally
// triggers both.
void OnChar(GLFWwindow* w, unsigned codepoint) { HostOf(w)->input->TextInput(static_cast<char32_t>(codepoint)); }

// A button or key let go while another window has focus may not be reported here, so held input is
// released at once. Clearing mouseDown makes OnMouseButton ignore a late release. The world stays
// paused until focus returns.
void OnFocus(GLFWwindow* w, int focused) {
    Host* h = HostOf(w);
    if (!focused) {
        h->mouseDown = false;
        h->input->ReleaseAll();
    }
    h->session->world().SetPaused(!focused);
}

void OnError(int code, const char* text) { engine::log::Warning("GLFW error {}: {}", code, text); }

// Hints persist between attempts, so the second try changes just the way the context is created.
// Returns null when both fail.
GLFWwindow* OpenWindow(int width, int height) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 4);
    if (GLFWwindow* w = glfwCreateWindow(width, height, "Graze", nullptr, nullptr)) return w;
    // Some drivers only give GLES through EGL.
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    return glfwCreateWindow(width, height, "Graze", nullptr, nullptr);
}

}  // namespace

int RunDesktop(const Options& options) {
    // Set before glfwInit, which GLFW allows, so that errors during initialisation are logged too.
    glfwSetErrorCallback(OnError);
    if (!glfwInit()) return -1;
    GLFWwindow* window = OpenWindow(options.windowWidth, options.windowHeight);
    if (!window) {
        glfwTerminate();
        return -1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    Session session;
    Host host;
    host.session = &session;
    glfwGetWindowSize(window, &host.windowW, &host.windowH);
    glfwGetFramebufferSize(window, &host.fbW, &host.fbH);
    // The options are const, so a copy takes the real framebuffer size; this replaces any size
    // given with --screen.
    Options sized = options;
    sized.screenWidth = host.fbW;
    sized.screenHeight = host.fbH;
    if (std::string err = session.Open(sized); !err.empty()) {
        std::fprintf(stderr, "graze: %s\n", err.c_str());
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }
    engine::World& world = session.world();
    host.input = world.Get<engine::Input>();
    glfwSetWindowUserPointer(window, &host);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetKeyCallback(window, OnKey);
    glfwSetCharCallback(window, OnChar);
    glfwSetWindowFocusCallback(window, OnFocus);

    auto* platform = world.Get<engine::Platform>();
    engine::render::Renderer& renderer = engine::render::Renderer::Of(world);
    // Read after the session has opened, so loading time does not count towards the first step.
    double last = glfwGetTime();
    while (!glfwWindowShouldClose(window) && !world.quitting()) {
        glfwPollEvents();
        glfwGetWindowSize(window, &host.windowW, &host.windowH);
        glfwGetFramebufferSize(window, &host.fbW, &host.fbH);
        // A minimised window can report a size of 0. The last valid screen size is then kept and
        // drawing is skipped, while the world still steps.
        if (host.fbW > 0 && host.fbH > 0) platform->SetScreenSize(host.fbW, host.fbH);
        const double now = glfwGetTime();
        // Caps a step at a quarter of a second: after a stall of 3 seconds the game advances by
        // 0.25, not 3.
        const float dt = static_cast<float>(std::clamp(now - last, 0.0, 0.25));
        last = now;
        world.Step(dt);
        if (host.fbW > 0 && host.fbH > 0) {
            renderer.Render({host.fbW, host.fbH});
            glfwSwapBuffers(window);
        }
    }
    // Closing the window quits through the quit hooks, as on a phone.
    session.Quit();
    // Comes after Quit, so the quit hooks still run with the window and its context in place.
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace graze::app
