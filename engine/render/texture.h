#pragma once
// Texture: RGBA8 pixels kept on the CPU and uploaded on first use (again after Apply). Pixel (0, 0) is
// the bottom-left corner and uv (0, 0) samples it; images decoded from files are turned upright.
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/geometry.h"

namespace engine::render {

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    // Transparent black pixels.
    Texture(int width, int height, std::string name = "Texture");
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // `rgba` holds width * height * 4 bytes, bottom row first.
    static std::shared_ptr<Texture> FromPixels(int width, int height, const uint8_t* rgba,
                                               std::string name = "Texture");
    // Coverage only (a font atlas, a mask): white pixels with this alpha, bottom row first.
    static std::shared_ptr<Texture> FromAlpha(int width, int height, const uint8_t* alpha,
                                              std::string name = "Texture");
    // PNG (or any format stb_image reads) from memory. On bad data: nothing, and an error naming
    // the texture and the decoder's reason.
    static std::shared_ptr<Texture> FromPng(const uint8_t* bytes, size_t size, std::string name = "Texture");

    // Generators. Colours are linear RGBA.
    // From `from` at the bottom (or left) to `to` at the top (or right).
    static std::shared_ptr<Texture> Gradient(int width, int height, const Color& from, const Color& to,
                                             bool vertical = true);
    // Fractal Perlin noise between `low` and `high`: `scale` features across the texture, tiling.
    static std::shared_ptr<Texture> Noise(int width, int height, float scale, int octaves, int seed,
                                          const Color& low = colors::black, const Color& high = colors::white);
    // `cellsX` by `cellsY` squares, `a` in the bottom-left one.
    static std::shared_ptr<Texture> Checker(int width, int height, int cellsX, int cellsY, const Color& a,
                                            const Color& b);
    // A soft round spot: `color` at the centre fading to transparent at the rim; `softness` 0 gives a
    // hard disc, 1 fades from the centre out. Blob shadows and default particles use it.
    static std::shared_ptr<Texture> RadialBlob(int size, const Color& color = colors::white, float softness = 1);

    const std::string& name() const { return _name; }
    int width() const { return _width; }
    int height() const { return _height; }

    glm::u8vec4 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const glm::u8vec4& rgba);
    // Copies a block of w * h RGBA pixels (bottom row first) to (x, y); parts outside are clipped.
    void SetPixels(int x, int y, int w, int h, const uint8_t* rgba);
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    // Sends the pixel edits to the GPU at the next draw.
    void Apply() { ++_version; }
    uint64_t version() const { return _version; }

    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true;

private:
    friend struct GpuAccess;
    std::string _name;
    int _width, _height;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    struct Gpu {
        uint32_t id = 0;
        uint64_t uploadedVersion = 0;
        TextureFilter filter = TextureFilter::Linear;
        TextureWrap wrap = TextureWrap::Repeat;
        bool mipmaps = false;
        bool paramsSet = false;
        uint32_t context = 0;  // the context epoch the texture belongs to
    } mutable _gpu;
};

}  // namespace engine::render
