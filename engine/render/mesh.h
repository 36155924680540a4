#pragma once
// Mesh: vertices (position, normal, colour, uv), 32-bit triangle indices split into sub-meshes, and
// bounds. The data stays on the CPU (merging, bounds, tests read it); the renderer uploads it on first
// use and again after MarkModified.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/geometry.h"

namespace engine::render {

struct Vertex {
    glm::vec3 position{0};
    glm::vec3 normal{0, 1, 0};
    Color color{1};
    glm::vec2 uv{0};
};

// A range of the index buffer drawn with one material slot.
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// One part of a merged mesh: a mesh, where it sits and the colour its vertex colours are multiplied by.
struct MeshPart {
    const class Mesh* mesh = nullptr;
    glm::mat4 transform{1};
    Color color{1};
};

class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");
    ~Mesh();
    // A copy shares nothing with the GPU copy of the original.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Replaces the data with one sub-mesh over every index and recomputes the bounds. Indices that
    // point past the vertices, or a count that is not a whole number of triangles, are refused with
    // an error naming the mesh; the mesh keeps its old data then.
    bool SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
    // Sub-meshes must lie inside the index buffer and hold whole triangles.
    bool SetSubMeshes(std::vector<SubMesh> subMeshes);

    const std::vector<Vertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    const std::vector<SubMesh>& subMeshes() const { return _subMeshes; }
    // For edits in place (deformations); call MarkModified afterwards.
    std::vector<Vertex>& mutableVertices() { return _vertices; }
    void MarkModified() { ++_version; }

    int vertexCount() const { return static_cast<int>(_vertices.size()); }
    int indexCount() const { return static_cast<int>(_indices.size()); }
    int triangleCount() const { return static_cast<int>(_indices.size() / 3); }
    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }

    const Bounds& bounds() const { return _bounds; }
    void RecalculateBounds();
    // Face normals averaged over each vertex's triangles (smooth where vertices are shared).
    void RecalculateNormals();
    // Multiplies every vertex colour.
    void Tint(const Color& color);

    // Rises on every change; the GPU copy follows it.
    uint64_t version() const { return _version; }

    // Parts merged into one mesh with one sub-mesh: each part's vertices moved by its transform (normals
    // too, mirrored parts keep their faces outward) and coloured by its colour. Low-poly animals are
    // built this way, then drawn as one mesh.
    static std::shared_ptr<Mesh> Merge(const std::vector<MeshPart>& parts, std::string name = "Merged");

private:
    friend class Renderer;
    friend struct GpuAccess;

    struct Gpu {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint64_t uploadedVersion = 0;
        // Outlines extrude along normals averaged over shared positions, so hard edges do not crack.
        uint32_t outlineVao = 0, smoothNormals = 0;
        uint64_t outlineVersion = 0;
        uint32_t context = 0;  // the context epoch the objects belong to
    };
    void ReleaseGpu();

    std::string _name;
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<SubMesh> _subMeshes;
    Bounds _bounds;
    uint64_t _version = 1;
    mutable Gpu _gpu;
};

}  // namespace engine::render
