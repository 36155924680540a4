/*
 * Turns RGBA8 rows into PNG bytes in memory and, when a path is given, writes them out in a single
 * call. The encoder hands its output to a callback that appends to a vector, and an empty vector
 * means there is no image.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/egl/headless_context.h"

// Private to this file, so no other library's copy of the encoder can clash with it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace app::egl {
namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || !rgba) return out;
    stbi_write_png_to_func(Append, &out, width, height, 4, rgba, width * 4);
    return out;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    const std::vector<uint8_t> png = EncodePng(width, height, rgba);
    // Tested before the open because "wb" truncates: a zero size or null pixels leaves a file
    // already at that path untouched.
    if (png.empty()) {
        if (error)
            *error = "WritePng '" + path + "': nothing to encode (" + std::to_string(width) + "x" +
                     std::to_string(height) + ")";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "WritePng '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing flushes what is still buffered, so a full disk may show only here. It runs after a
    // short write too, to release the handle.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        if (error) *error = "WritePng '" + path + "': the write did not complete";
        return false;
    }
    return true;
}

}  // namespace app::egl
