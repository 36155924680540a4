/*
 * Provides an OpenGL ES 3.0 context without a window and reads its pictures back. Create opens
 * EGL's surfaceless display, makes a context current and builds framebuffers from renderbuffers,
 * as there is no surface to draw on. Drawing goes to the draw framebuffer; with multisampling,
 * Resolve first copies it into a plain one that can be read. Reading and saving act on whichever
 * context is current, so with several contexts call MakeCurrent first. The contexts share one
 * display through a plain counter without locking.
 */
#include "app/egl/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace app::egl {
namespace {

// Every context shares the one surfaceless display; the last one out terminates it.
int gDisplayUsers = 0;

// A null pointer means the caller wants no message, as when Resize rebuilds the framebuffers.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// eglGetError reports the most recent EGL call and resets the code, so call this straight after
// the failure, before any other EGL call.
std::string EglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Matches whole names in a list separated by spaces. Searching "EGL_KHR_image_base EGL_KHR_image"
// for "EGL_KHR_image" rejects the first hit, which is followed by an underscore, and accepts the
// second. A null list counts as empty.
bool HasExtension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view all(list);
    for (size_t at = 0; (at = all.find(name, at)) != std::string_view::npos; at += name.size()) {
        const bool starts = at == 0 || all[at - 1] == ' ';
        const bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

// Returns a current context with its framebuffers bound, or null with a message. Once self exists,
// an early return cleans up through the destructor, so each resource is stored in self as soon as
// it is made.
std::unique_ptr<HeadlessContext> HeadlessContext::Create(int width, int height, std::string* error, int samples) {
    if (width <= 0 || height <= 0) {
        SetError(error, "HeadlessContext: the size must be positive, got " + std::to_string(width) + "x" +
                            std::to_string(height));
        return nullptr;
    }
    // Asked without a display, this returns the extensions of EGL itself, or null where EGL cannot
    // list them; HasExtension handles both.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        SetError(error, "HeadlessContext: this EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        SetError(error, "HeadlessContext: eglGetPlatformDisplayEXT is missing");
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        SetError(error, "HeadlessContext: " + EglError("eglGetPlatformDisplayEXT(surfaceless)"));
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        SetError(error, "HeadlessContext: " + EglError("eglInitialize"));
        return nullptr;
    }
    // Counted only after eglInitialize succeeds, and paired with _display being set just below.
    // The destructor lowers the count when _display is set, so the two must stay together.
    ++gDisplayUsers;
    std::unique_ptr<HeadlessContext> self(new HeadlessContext());
    self->_display = display;
    // Zero stands for no multisampling: 0 and 1 both become 0, while 4 stays 4.
    self->_samples = samples > 1 ? samples : 0;

    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        SetError(error, "HeadlessContext: " + EglError("eglBindAPI(GLES)"));
        return nullptr;
    }
    // EGL asks for window support unless told otherwise, which a surfaceless display may not
    // offer, hence EGL_DONT_CARE. No depth size is requested because depth lives in a renderbuffer
    // of our own.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_DONT_CARE,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig can succeed and still match nothing, so the count is tested as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs == 0) {
        // Mesa also makes contexts without a config; the framebuffer is ours anyway.
        if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
            SetError(error, "HeadlessContext: no EGL config renders GLES 3");
            return nullptr;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        SetError(error, "HeadlessContext: " + EglError("eglCreateContext(GLES 3.0)"));
        return nullptr;
    }
    // Stored before eglMakeCurrent is tried, so that a failure there still destroys the context.
    self->_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        SetError(error, "HeadlessContext: " + EglError("eglMakeCurrent without a surface"));
        return nullptr;
    }
    // The size must be set before BuildFramebuffers, which reads it for the storage.
    self->_width = width;
    self->_height = height;
    if (!self->BuildFramebuffers(error)) return nullptr;
    return self;
}

// Copes with a half-built object: without a context just the display count is lowered.
// Framebuffers belong to the context, so it has to be current while they are deleted.
HeadlessContext::~HeadlessContext() {
    if (_context) {
        // Another context that was current stays current once this one is gone.
        EGLContext previous = eglGetCurrentContext();
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context);
        ReleaseFramebuffers();
        // The context is released before it is destroyed, because EGL puts off destroying one that
        // is still current.
        if (previous != EGL_NO_CONTEXT && previous != _context)
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
        else
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    // Reaching zero shuts the display down; the next Create initialises it again.
    if (_display && --gDisplayUsers == 0) eglTerminate(_display);
}

// Builds the draw framebuffer and, when multisampling, a second plain one. On failure the objects
// made so far keep their names here, for ReleaseFramebuffers to delete later.
bool HeadlessContext::BuildFramebuffers(std::string* error) {
    // Used for both colour and depth, which must have the same number of samples for the
    // framebuffer to be complete.
    auto storage = [&](unsigned rb, GLenum format) {
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (_samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, format, _width, _height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, _width, _height);
    };
    glGenFramebuffers(1, &_drawFbo);
    glGenRenderbuffers(1, &_colorRb);
    glGenRenderbuffers(1, &_depthRb);
    storage(_colorRb, GL_RGBA8);
    storage(_depthRb, GL_DEPTH24_STENCIL8);
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // glReadPixels cannot read a multisampled framebuffer, so a single-sample copy is needed. It
    // has no depth, since Resolve copies colour alone. An incomplete draw framebuffer skips this
    // block and its status is reported below.
    if (status == GL_FRAMEBUFFER_COMPLETE && _samples > 0) {
        glGenFramebuffers(1, &_resolveFbo);
        glGenRenderbuffers(1, &_resolveRb);
        glBindRenderbuffer(GL_RENDERBUFFER, _resolveRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
        glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _resolveRb);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Drawing must go back to the multisampled framebuffer, as building the other one changed
        // the binding.
        glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%04x", status);
        SetError(error, "HeadlessContext: the " + std::to_string(_width) + "x" + std::to_string(_height) +
                            " framebuffer is incomplete (status " + code + ")");
        return false;
    }
    glViewport(0, 0, _width, _height);
    return true;
}

// Needs the context to be current. Names are set to 0 afterwards and zeros are skipped, so a
// second call does nothing.
void HeadlessContext::ReleaseFramebuffers() {
    const GLuint fbos[2] = {_drawFbo, _resolveFbo};
    const GLuint rbs[3] = {_colorRb, _depthRb, _resolveRb};
    for (GLuint f : fbos)
        if (f) glDeleteFramebuffers(1, &f);
    for (GLuint r : rbs)
        if (r) glDeleteRenderbuffers(1, &r);
    _drawFbo = _colorRb = _depthRb = _resolveFbo = _resolveRb = 0;
}

bool HeadlessContext::MakeCurrent() {
    if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    return true;
}

// Refuses a bad size before touching anything, and makes the context current even when the size is
// unchanged. If the rebuild fails, the old framebuffers are already gone and the new size is kept,
// so the context cannot be drawn to until a later resize succeeds.
bool HeadlessContext::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || !MakeCurrent()) return false;
    if (width == _width && height == _height) return true;
    ReleaseFramebuffers();
    _width = width;
    _height = height;
    return BuildFramebuffers(nullptr);
}

// Leaves a readable framebuffer bound for reading. The callers bind the draw framebuffer again
// once they have their pixels.
void HeadlessContext::Resolve() {
    if (!_resolveFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFbo);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
    // A multisample resolve requires identical rectangles and matching colour formats, which is
    // why both colour buffers are GL_RGBA8 at the same size.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _drawFbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
}

// Fills rgba with tightly packed rows, four bytes a pixel, top row first. The vector is resized to
// fit, so its old content is lost.
void HeadlessContext::ReadPixels(std::vector<uint8_t>& rgba) {
    const size_t row = static_cast<size_t>(_width) * 4;
    rgba.resize(row * static_cast<size_t>(_height));
    Resolve();
    // Rows must follow each other without padding, as the buffer is sized for exactly that. With
    // an alignment of 8, a width of 3 would take 16 bytes a row instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    // GL reads the bottom row first; images start at the top.
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 change places, then 1 and
    // 3, and row 2 stays.
    for (int y = 0; y < _height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(_height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
}

// Here y counts from the bottom, as in GL, unlike the rows of ReadPixels: in a picture 100 high, y
// 0 is row 99 there. A point outside gives four zeros, which looks the same as a transparent black
// pixel. With multisampling each call resolves the whole picture, so use ReadPixels for many
// pixels.
std::array<uint8_t, 4> HeadlessContext::PixelAt(int x, int y) {
    std::array<uint8_t, 4> out{};
    if (x < 0 || y < 0 || x >= _width || y >= _height) return out;
    Resolve();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFbo);
    return out;
}

bool HeadlessContext::SaveScreenshot(const std::string& path, std::string* error) {
    std::vector<uint8_t> rgba;
    ReadPixels(rgba);
    // Alpha is every fourth byte, starting at index 3. Blending can leave it below 255, which
    // would make parts of the PNG see-through.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return WritePng(path, _width, _height, rgba.data(), error);
}

// glGetString gives null when no context is current, and this turns it into an empty string.
std::string HeadlessContext::rendererName() const {
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace app::egl
