#pragma once
// HeadlessContext: an OpenGL ES 3 context with no window and no display server (EGL's surfaceless
// platform on Mesa), drawing into an offscreen framebuffer of the asked size. Frames are read back
// as RGBA8 pixels and saved as PNG. The context is current on the creating thread after Create.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app::egl {

class HeadlessContext {
public:
    // Nothing, and `error` says why, when no EGL display or GLES 3 context can be made. `samples` > 1
    // asks for a multisampled framebuffer (resolved when read).
    static std::unique_ptr<HeadlessContext> Create(int width, int height, std::string* error = nullptr,
                                                   int samples = 0);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Makes the context current and binds its framebuffer.
    bool MakeCurrent();
    // New framebuffer size; the old contents are gone.
    bool Resize(int width, int height);
    int width() const { return _width; }
    int height() const { return _height; }
    // The framebuffer to draw into (bound by MakeCurrent and Resize).
    unsigned framebuffer() const { return _drawFbo; }

    // Waits for drawing to finish and reads the frame, rows top first (image order).
    void ReadPixels(std::vector<uint8_t>& rgba);
    // One pixel; (0, 0) is the bottom-left corner, as in screen points.
    std::array<uint8_t, 4> PixelAt(int x, int y);
    // Reads the frame and writes it as a PNG, alpha forced opaque.
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

    // The GL_RENDERER string, for logs ("llvmpipe ...").
    std::string rendererName() const;

private:
    HeadlessContext() = default;
    bool BuildFramebuffers(std::string* error);
    void ReleaseFramebuffers();
    void Resolve();

    void* _display = nullptr;
    void* _context = nullptr;
    int _width = 0, _height = 0, _samples = 0;
    unsigned _drawFbo = 0, _colorRb = 0, _depthRb = 0;
    unsigned _resolveFbo = 0, _resolveRb = 0;  // multisampling only
};

// RGBA8 rows top first to PNG, in memory or in a file. Errors name the file and the reason.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba);
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error = nullptr);

}  // namespace app::egl
