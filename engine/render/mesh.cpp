/*
 * Holds triangle geometry on the CPU and counts its changes in _version, which tells the renderer
 * when its GPU copy is out of date. SetData is the gate for new geometry: it checks the indices
 * before storing anything, and Merge passes its result through it as well. The later loops index
 * vertices without checks and rely on that. Positions edited in place need RecalculateBounds,
 * since neither MarkModified nor RecalculateNormals touches the box.
 */
#include "engine/render/mesh.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/gpu.h"

namespace engine::render {

Mesh::Mesh(std::string name) : _name(std::move(name)) {}

Mesh::~Mesh() { ReleaseGpu(); }

// _gpu and _version keep their defaults, so the copy makes GPU objects of its own; sharing the
// names would have both destructors delete them.
Mesh::Mesh(const Mesh& other)
    : _name(other._name),
      _vertices(other._vertices),
      _indices(other._indices),
      _subMeshes(other._subMeshes),
      _bounds(other._bounds) {}

// The target keeps its own GPU objects, and the raised version makes their contents out of date.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    _name = other._name;
    _vertices = other._vertices;
    _indices = other._indices;
    _subMeshes = other._subMeshes;
    _bounds = other._bounds;
    ++_version;
    return *this;
}

void Mesh::ReleaseGpu() {
    // Objects of a lost context are gone with it; their names may mean something else now.
    if (_gpu.context != ContextEpoch()) {
        _gpu = {};
        return;
    }
    // With no context current these are no-ops; the context's own teardown frees the objects then.
    if (_gpu.vao) glDeleteVertexArrays(1, &_gpu.vao);
    if (_gpu.outlineVao) glDeleteVertexArrays(1, &_gpu.outlineVao);
    const GLuint buffers[3] = {_gpu.vbo, _gpu.ibo, _gpu.smoothNormals};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    // Zeroed names make a second call harmless.
    _gpu = {};
}

bool Mesh::SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) {
        log::Error("Mesh '{}': {} indices is not a whole number of triangles", _name, indices.size());
        return false;
    }
    // Every index is checked before any member changes, so a refusal leaves the mesh whole. With 4
    // vertices the highest valid index is 3.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= vertices.size()) {
            log::Error("Mesh '{}': index {} at position {} is past the {} vertices", _name, indices[i], i,
                       vertices.size());
            return false;
        }
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    _subMeshes.assign(1, SubMesh{0, static_cast<uint32_t>(_indices.size())});
    RecalculateBounds();
    ++_version;
    return true;
}

bool Mesh::SetSubMeshes(std::vector<SubMesh> subMeshes) {
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        const SubMesh& s = subMeshes[i];
        // The sum is taken in 64 bits because it could wrap in 32: a start of 4294967295 plus 3
        // indices would come out as 2 and pass the test.
        if (s.indexCount % 3 != 0 || uint64_t(s.indexStart) + s.indexCount > _indices.size()) {
            log::Error("Mesh '{}': sub-mesh {} ({} indices from {}) does not fit {} indices in whole triangles", _name,
                       i, s.indexCount, s.indexStart, _indices.size());
            return false;
        }
    }
    _subMeshes = std::move(subMeshes);
    ++_version;
    return true;
}

// Starting from the first vertex, not from zero, keeps the origin out of the box unless the mesh
// reaches it. The version stays as it is.
void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = {};
        return;
    }
    glm::vec3 lo = _vertices[0].position, hi = lo;
    for (const Vertex& v : _vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    _bounds = Bounds::FromMinMax(lo, hi);
}

// Works in three passes: clear the normals, add each triangle's face normal to its three corners,
// then scale the sums to length 1. Vertices at the same position but with different indices are
// not joined, so hard edges survive.
void Mesh::RecalculateNormals() {
    for (Vertex& v : _vertices) v.normal = glm::vec3(0);
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        Vertex& a = _vertices[_indices[i]];
        Vertex& b = _vertices[_indices[i + 1]];
        Vertex& c = _vertices[_indices[i + 2]];
        // Unnormalised: larger triangles weigh more.
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (Vertex& v : _vertices) {
        const float len = glm::length(v.normal);
        // A vertex used by no triangle, or only by flat ones, has a sum near zero; it gets
        // straight up instead of a division by zero.
        v.normal = len > 1e-12f ? v.normal / len : glm::vec3(0, 1, 0);
    }
    ++_version;
}

void Mesh::Tint(const Color& color) {
    for (Vertex& v : _vertices) v.color *= color;
    ++_version;
}

// Sizes are summed first so the arrays are allocated once, then each part is transformed and
// appended. The parts' own sub-mesh ranges are not carried over.
std::shared_ptr<Mesh> Mesh::Merge(const std::vector<MeshPart>& parts, std::string name) {
    size_t vertexTotal = 0, indexTotal = 0;
    for (const MeshPart& p : parts)
        if (p.mesh) {
            vertexTotal += p.mesh->_vertices.size();
            indexTotal += p.mesh->_indices.size();
        }
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(vertexTotal);
    indices.reserve(indexTotal);
    for (size_t partIndex = 0; partIndex < parts.size(); ++partIndex) {
        const MeshPart& p = parts[partIndex];
        if (!p.mesh) {
            log::Warning("Mesh::Merge '{}': part {} has no mesh; skipped", name, partIndex);
            continue;
        }
        // Normals need the inverse transpose to stay perpendicular under uneven scale: stretching
        // x by 2 turns the direction (1, 1, 0) into (0.5, 1, 0), not (2, 1, 0).
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(p.transform));
        // A negative determinant means the transform mirrors, such as a scale of -1 on one axis;
        // mirroring two axes is a plain rotation and gives a positive one.
        const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0;
        // Shifts the part's indices past the vertices already merged: after a part of 4 vertices,
        // index 2 of the next becomes 6.
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (const Vertex& v : p.mesh->_vertices) {
            Vertex out = v;
            out.position = glm::vec3(p.transform * glm::vec4(v.position, 1));
            const glm::vec3 n = normalMatrix * v.normal;
            const float len = glm::length(n);
            out.normal = len > 1e-12f ? n / len : v.normal;
            out.color = v.color * p.color;
            vertices.push_back(out);
        }
        const std::vector<uint32_t>& src = p.mesh->_indices;
        for (size_t i = 0; i + 2 < src.size(); i += 3) {
            // A mirror turns the winding inside out; swapping two corners turns it back.
            indices.push_back(base + src[i]);
            // For a mirrored part the corners 0, 1, 2 are written as 0, 2, 1.
            indices.push_back(base + src[mirrored ? i + 2 : i + 1]);
            indices.push_back(base + src[mirrored ? i + 1 : i + 2]);
        }
    }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetData(std::move(vertices), std::move(indices));
    return mesh;
}

}  // namespace engine::render
