/*
 * Queues coloured, textured quads as vertices and turns each run of equal texture and clip into
 * one indexed draw. Begin lends the GL objects, the statistics and the white texture for one pass;
 * Add and AddRect collect corners, and Flush uploads and draws them when the texture or the clip
 * changes or when End closes the pass. Outside Begin and End the GPU pointer is null, so Flush
 * drops whatever is queued.
 */
#include "engine/render/quad_batch.h"

#include <algorithm>

#include "engine/render/gpu.h"
#include "engine/render/renderer.h"

namespace engine::render {

void QuadBatch::Begin(int width, int height, FrameStats* stats, Gpu* gpu, const Texture* white) {
    _width = width;
    _height = height;
    _stats = stats;
    _gpu = gpu;
    _white = white;
    _texture = nullptr;
    _clipped = false;
    _vertices.clear();
}

void QuadBatch::End() {
    Flush();
    if (_clipped) glDisable(GL_SCISSOR_TEST);
    _clipped = false;
    _gpu = nullptr;
}

void QuadBatch::Add(const QuadVertex corners[4], const Texture* texture) {
    if (!texture) texture = _white;
    // The queue holds one texture at a time, so a new one first draws what waits under the old;
    // overlapping quads keep the order they were added in.
    if (texture != _texture && !_vertices.empty()) Flush();
    _texture = texture;
    _vertices.insert(_vertices.end(), corners, corners + 4);
}

void QuadBatch::AddRect(const Rect& r, const Color& color, const Texture* texture, const Rect& uv) {
    const QuadVertex corners[4] = {
        {{r.x, r.y}, {uv.x, uv.y}, color},
        {{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, color},
        {{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, color},
        {{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, color},
    };
    Add(corners, texture);
}

void QuadBatch::SetClip(const Rect* pixels) {
    // Quads already queued belong to the old clip, so they are drawn before it changes.
    Flush();
    if (!_gpu) return;
    if (!pixels) {
        if (_clipped) glDisable(GL_SCISSOR_TEST);
        _clipped = false;
        return;
    }
    _clip = *pixels;
    _clipped = true;
    glEnable(GL_SCISSOR_TEST);
    // Both edges are truncated before they are subtracted, so clips that share an edge meet
    // exactly: x 10.6 with width 5.6 spans 10 to 16, a width of 6.
    const int x = static_cast<int>(_clip.x), y = static_cast<int>(_clip.y);
    glScissor(x, y, std::max(0, static_cast<int>(_clip.x + _clip.width) - x),
              std::max(0, static_cast<int>(_clip.y + _clip.height) - y));
}

void QuadBatch::Flush() {
    if (_vertices.empty() || !_gpu) {
        _vertices.clear();
        return;
    }
    Gpu& g = *_gpu;
    const size_t quads = _vertices.size() / 4;
    glUseProgram(g.program);
    glUniform2f(g.screen, static_cast<float>(_width), static_cast<float>(_height));
    glUniform1i(g.texture, 0);
    GpuAccess::Bind(*_texture);
    glBindVertexArray(g.vao);
    // The index pattern does not depend on the quads, so it is rewritten only to cover more of
    // them: from 256, a batch of 600 doubles it twice, to 1024.
    if (quads > g.indexQuads) {
        // Grows to the largest batch seen, then stays.
        size_t cover = g.indexQuads ? g.indexQuads : 256;
        while (cover < quads) cover *= 2;
        std::vector<uint32_t> indices;
        indices.reserve(cover * 6);
        for (uint32_t q = 0; q < cover; ++q) {
            const uint32_t b = q * 4;
            // Corners go bottom-left, bottom-right, top-right, top-left: counter-clockwise on screen;
            // no culling here, so the order only has to cover the quad.
            indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        g.indexQuads = cover;
    }
    const size_t bytes = _vertices.size() * sizeof(QuadVertex);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (bytes > g.vboBytes) {
        // Twice the need is reserved, so slightly larger batches fit without new storage.
        g.vboBytes = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vboBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _vertices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    if (_stats) {
        ++_stats->drawCalls;
        _stats->triangles += static_cast<int64_t>(quads * 2);
    }
    _vertices.clear();
}

}  // namespace engine::render
