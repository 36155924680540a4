/*
 * Fills a CPU pixel array from raw bytes, a decoded image or a formula, and lets callers read and
 * edit it afterwards. Every factory goes through the constructor, which replaces sizes below 1 and
 * allocates the zeroed array, so later code must use the stored size and not the requested one.
 * The generators work out a colour per pixel and write it through SetPixel. Edits here leave the
 * version counter alone, so changing a texture that is already uploaded needs Apply afterwards.
 * The only GL work is in the destructor.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/gpu.h"

// The decoders live here, private to this file, so no other library's copy can clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>

// stb_perlin's functions have external linkage, and virtual_camera.cpp compiles the implementation
// too. Without these new names, both object files would define the same symbols and the link would
// fail.
#define stb_perlin_noise3 engine_render_perlin_noise3
#define stb_perlin_noise3_seed engine_render_perlin_noise3_seed
#define stb_perlin_noise3_internal engine_render_perlin_noise3_internal
#define stb_perlin_ridge_noise3 engine_render_perlin_ridge_noise3
#define stb_perlin_fbm_noise3 engine_render_perlin_fbm_noise3
#define stb_perlin_turbulence_noise3 engine_render_perlin_turbulence_noise3
#define stb_perlin_noise3_wrap_nonpow2 engine_render_perlin_noise3_wrap_nonpow2
#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace engine::render {
namespace {

// Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 128, and 1 becomes 255.5,
// then 255. The clamp keeps out-of-range colours from wrapping in a byte.
glm::u8vec4 ToBytes(const Color& c) {
    const glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return glm::u8vec4(v);
}

int ValidSize(const std::string& name, const char* what, int value) {
    if (value > 0) return value;
    log::Error("Texture '{}': {} must be positive, got {}; using 1", name, what, value);
    return 1;
}

}  // namespace

// Members initialise in declaration order: the name must exist before ValidSize logs it, and both
// checked sizes before the array is measured.
Texture::Texture(int width, int height, std::string name)
    : _name(std::move(name)),
      _width(ValidSize(_name, "width", width)),
      _height(ValidSize(_name, "height", height)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0) {}

Texture::~Texture() {
    // A GL id means something only in the context that made it. After an epoch change the same
    // number could belong to another texture, so it is left alone.
    if (_gpu.id && _gpu.context == ContextEpoch()) glDeleteTextures(1, &_gpu.id);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, const uint8_t* rgba, std::string name) {
    auto t = std::make_shared<Texture>(width, height, std::move(name));
    if (!rgba) {
        log::Error("Texture '{}': no pixels given", t->_name);
        return t;
    }
    // If a size was corrected, the caller's buffer doesn't match the new dimensions, so nothing is
    // copied and the pixels stay transparent black.
    if (t->_width == width && t->_height == height) std::memcpy(t->_pixels.data(), rgba, t->_pixels.size());
    return t;
}

std::shared_ptr<Texture> Texture::FromAlpha(int width, int height, const uint8_t* alpha, std::string name) {
    auto t = std::make_shared<Texture>(width, height, std::move(name));
    if (!alpha) {
        log::Error("Texture '{}': no alpha values given", t->_name);
        return t;
    }
    if (t->_width != width || t->_height != height) return t;
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        uint8_t* p = &t->_pixels[i * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha[i];
    }
    return t;
}

std::shared_ptr<Texture> Texture::FromPng(const uint8_t* bytes, size_t size, std::string name) {
    if (!bytes || size == 0) {
        log::Error("Texture '{}': no image data", name);
        return nullptr;
    }
    // The decoder takes its length as an int, so a larger size would be cut by the cast.
    if (size > static_cast<size_t>(INT32_MAX)) {
        log::Error("Texture '{}': {} bytes is too large an image", name, size);
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 makes the decoder return RGBA whatever the file holds; `channels` only receives
    // the file's own count.
    stbi_uc* decoded = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!decoded) {
        log::Error("Texture '{}': cannot decode the image ({})", name, stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h, std::move(name));
    // Files store the top row first; textures keep the bottom row first.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&t->_pixels[static_cast<size_t>(y) * rowBytes], decoded + static_cast<size_t>(h - 1 - y) * rowBytes,
                    rowBytes);
    stbi_image_free(decoded);
    return t;
}

std::shared_ptr<Texture> Texture::Gradient(int width, int height, const Color& from, const Color& to, bool vertical) {
    auto t = std::make_shared<Texture>(width, height, "Gradient");
    const int n = vertical ? t->_height : t->_width;
    for (int y = 0; y < t->_height; ++y)
        for (int x = 0; x < t->_width; ++x) {
            const int i = vertical ? y : x;
            // Dividing by n - 1 makes the first and last pixels hit both end colours exactly: 4
            // pixels give 0, 1/3, 2/3, 1. A single pixel takes `from`.
            const float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            t->SetPixel(x, y, ToBytes(glm::mix(from, to, f)));
        }
    return t;
}

std::shared_ptr<Texture> Texture::Noise(int width, int height, float scale, int octaves, int seed, const Color& low,
                                        const Color& high) {
    auto t = std::make_shared<Texture>(width, height, "Noise");
    octaves = std::clamp(octaves, 1, 8);
    // Integer feature counts wrap the lattice, so the texture tiles; the seed picks the permutation
    // and, past 256 seeds, a slice in z.
    const int features = std::max(1, static_cast<int>(std::lround(scale)));
    const unsigned char permutation = static_cast<unsigned char>(seed & 255);
    // Seed 300 gives permutation 44 and slice 1, so z = 2.118. Seeds 0 to 255 share z = 0.5,
    // midway between lattice planes.
    const float z = static_cast<float>((seed >> 8) % 1024) * 1.618f + 0.5f;
    for (int y = 0; y < t->_height; ++y)
        for (int x = 0; x < t->_width; ++x) {
            float sum = 0, amplitude = 1, norm = 0;
            int frequency = features;
            for (int o = 0; o < octaves; ++o) {
                const float fx = static_cast<float>(x) / t->_width * frequency;
                const float fy = static_cast<float>(y) / t->_height * frequency;
                // stb_perlin's lattice period is at most 256, and 0 selects that maximum. An
                // octave of 512 still meets itself at the edges, being two whole periods.
                const int wrap = frequency <= 256 ? frequency : 0;
                sum += amplitude * stb_perlin_noise3_wrap_nonpow2(fx, fy, z, wrap, wrap, 0, permutation);
                norm += amplitude;
                amplitude *= 0.5f;
                frequency *= 2;
            }
            // Dividing by the summed amplitudes keeps the range independent of the octave count.
            // The 1.4 stretches contrast: a normalised 0.5 gives 0.85, while 0.8 gives 1.06 and is
            // clamped to 1.
            const float v = std::clamp(0.5f + 0.5f * sum / norm * 1.4f, 0.0f, 1.0f);
            t->SetPixel(x, y, ToBytes(glm::mix(low, high, v)));
        }
    return t;
}

std::shared_ptr<Texture> Texture::Checker(int width, int height, int cellsX, int cellsY, const Color& a,
                                          const Color& b) {
    auto t = std::make_shared<Texture>(width, height, "Checker");
    cellsX = std::max(1, cellsX);
    cellsY = std::max(1, cellsY);
    const glm::u8vec4 ca = ToBytes(a), cb = ToBytes(b);
    for (int y = 0; y < t->_height; ++y)
        for (int x = 0; x < t->_width; ++x) {
            // Multiplying before the integer division spreads uneven sizes over the cells: 10
            // pixels in 3 cells start them at 0, 4 and 7.
            const int cx = x * cellsX / t->_width, cy = y * cellsY / t->_height;
            t->SetPixel(x, y, ((cx + cy) & 1) ? cb : ca);
        }
    return t;
}

std::shared_ptr<Texture> Texture::RadialBlob(int size, const Color& color, float softness) {
    auto t = std::make_shared<Texture>(size, size, "RadialBlob");
    // With Repeat, coordinates past the edge would show the spot again and filtering would mix
    // opposite borders.
    t->wrap = TextureWrap::Clamp;
    softness = std::clamp(softness, 0.0f, 1.0f);
    const float half = 0.5f * static_cast<float>(t->_width);
    for (int y = 0; y < t->_height; ++y)
        for (int x = 0; x < t->_width; ++x) {
            // Measuring from pixel centres keeps the spot symmetric: for size 4, the outer columns
            // lie at -0.75 and 0.75.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Full inside 1 - softness, smoothly gone at the rim.
            const float inner = 1 - softness;
            // The order of the tests matters: at softness 0, `inner` is 1 and the first two cases
            // catch every r, so the division by zero is never reached. At softness 0.5, r = 0.875
            // gives 0.25, which the smoothstep below turns into about 0.16.
            float a = r >= 1 ? 0.0f : r <= inner ? 1.0f : 1 - (r - inner) / (1 - inner);
            a = a * a * (3 - 2 * a);
            Color c = color;
            c.a *= a;
            t->SetPixel(x, y, ToBytes(c));
        }
    return t;
}

// Coordinates outside read the nearest edge pixel, whereas SetPixel ignores them. Sizes of at
// least 1 keep the clamp ranges valid.
glm::u8vec4 Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    const uint8_t* p = &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, const glm::u8vec4& rgba) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
    p[0] = rgba.r;
    p[1] = rgba.g;
    p[2] = rgba.b;
    p[3] = rgba.a;
}

void Texture::SetPixels(int x, int y, int w, int h, const uint8_t* rgba) {
    if (!rgba) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, _width), y1 = std::min(y + h, _height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row) {
        // The source offset uses the unclipped x, y and w, since the caller's rows keep their full
        // stride. With x = -2 and w = 5, each row skips 2 source pixels and copies at most 3.
        const uint8_t* src =
            rgba + (static_cast<size_t>(row - y) * static_cast<size_t>(w) + static_cast<size_t>(x0 - x)) * 4;
        uint8_t* dst = &_pixels[(static_cast<size_t>(row) * static_cast<size_t>(_width) + static_cast<size_t>(x0)) * 4];
        std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
    }
}

}  // namespace engine::render
