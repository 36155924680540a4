#pragma once
// Internal to the renderer: GL programs, uploads of meshes and textures, and the shaders' sources.
#include <string>

#include "engine/render/gl.h"
#include "engine/render/mesh.h"
#include "engine/render/quad_batch.h"
#include "engine/render/texture.h"

namespace engine::render {

// Vertex attribute slots shared by every program (layout locations in the shaders).
enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kUv = 3,
    kModel0 = 4,  // four columns: 4..7
    kTint = 8,
};

// Rises each time the host reports its context lost; GPU objects made under an older epoch are
// forgotten (not deleted) and made again.
uint32_t ContextEpoch();

struct GpuAccess {
    // Uploads when the mesh changed since its last upload; false for an empty mesh.
    static bool Prepare(const Mesh& mesh);
    static GLuint Vao(const Mesh& mesh) { return mesh._gpu.vao; }
    // The outline's VAO: positions and normals averaged over shared positions.
    static GLuint OutlineVao(const Mesh& mesh);
    // Uploads when needed and binds to texture unit 0.
    static void Bind(const Texture& texture);
};

// Points the per-instance attributes of the bound VAO at `offset` bytes into the bound array buffer.
void PointInstances(size_t offset);

// Compiles and links; on failure returns 0 and fills `error` with the stage and the driver's log.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kOutlineVertex;
extern const char* const kOutlineFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

struct QuadBatch::Gpu {
    GLuint program = 0;
    GLint screen = -1, texture = -1;
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboBytes = 0;
    size_t indexQuads = 0;  // quads the index buffer covers
};

}  // namespace engine::render
