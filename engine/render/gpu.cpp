/*
 * Keeps GPU copies of meshes and textures in step with their CPU data, builds shader programs and
 * holds the shader sources. Uploads are lazy: each resource remembers the context epoch and data
 * version it last uploaded, and is refreshed on use when either differs. A mesh has one vertex
 * array for normal drawing and a second, made on demand, for outlines, which shares its vertex and
 * index buffers. Instance attributes are enabled in both but get their pointers from
 * PointInstances, which has to run with the vertex array and instance buffer bound.
 */
#include "engine/render/gpu.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace engine::render {

namespace {
// One GL context is current per thread and the engine draws on one thread; the epoch is that
// context's, so it is process-wide like the context itself.
uint32_t gContextEpoch = 1;
}  // namespace

uint32_t ContextEpoch() { return gContextEpoch; }

// Nothing is freed here. Each mesh or texture sees the new epoch at its next use and starts over.
void NotifyContextLost() { ++gContextEpoch; }

// ---------------------------------------------------------------- meshes

bool GpuAccess::Prepare(const Mesh& mesh) {
    Mesh::Gpu& g = mesh._gpu;
    if (g.context != gContextEpoch) {
        // The old handles are dropped without glDelete calls: they died with their context, and
        // the same numbers may now name objects of the new one.
        g = Mesh::Gpu{};
        g.context = gContextEpoch;
    }
    if (mesh._indices.empty() || mesh._vertices.empty()) return false;
    // Meshes that have not changed stop here, so calling this before every draw costs little.
    if (g.vao && g.uploadedVersion == mesh._version) return true;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(kNormal);
        glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(kColor);
        glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
        glEnableVertexAttribArray(kUv);
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
        // Five slots advance once per instance rather than per vertex: four matrix columns and the
        // tint. Their pointers stay unset because the instance data lives in another buffer, at an
        // offset that varies by draw.
        for (GLuint i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(kModel0 + i);
            glVertexAttribDivisor(kModel0 + i, 1);
        }
        // The index buffer binding is part of the vertex array's state, so it has to be made while
        // that array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Refilling the same buffer names keeps the attribute pointers valid, including those of the
    // outline's vertex array, so a new version needs no new setup.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh._vertices.size() * sizeof(Vertex)),
                 mesh._vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh._indices.size() * sizeof(uint32_t)),
                 mesh._indices.data(), GL_STATIC_DRAW);
    // Unbinding stops later index buffer bindings from changing this mesh's vertex array.
    glBindVertexArray(0);
    g.uploadedVersion = mesh._version;
    return true;
}

namespace {

// A position rounded to whole steps, so that equality is exact and it can serve as a hash key.
struct PositionKey {
    int32_t x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
    size_t operator()(const PositionKey& k) const {
        return static_cast<size_t>(k.x) * 73856093u ^ static_cast<size_t>(k.y) * 19349663u ^
               static_cast<size_t>(k.z) * 83492791u;
    }
};

}  // namespace

GLuint GpuAccess::OutlineVao(const Mesh& mesh) {
    Mesh::Gpu& g = mesh._gpu;
    // This has to come first: it clears stale handles after a context change, the outline's
    // included, and makes the vertex and index buffers used below.
    if (!Prepare(mesh)) return 0;
    if (g.outlineVao && g.outlineVersion == mesh._version) return g.outlineVao;
    // Vertices at the same place (a box's corner is three) share one averaged normal.
    std::unordered_map<PositionKey, glm::vec3, PositionHash> sums;
    // Rounds to steps of 0.0001, so tiny differences do not split a corner: 0.50004 and 0.49996
    // both give 5000.
    auto key = [](const glm::vec3& p) {
        return PositionKey{static_cast<int32_t>(std::lround(p.x * 1e4f)), static_cast<int32_t>(std::lround(p.y * 1e4f)),
                           static_cast<int32_t>(std::lround(p.z * 1e4f))};
    };
    for (const Vertex& v : mesh._vertices) sums[key(v.position)] += v.normal;
    std::vector<glm::vec3> normals;
    normals.reserve(mesh._vertices.size());
    for (const Vertex& v : mesh._vertices) {
        const glm::vec3 n = sums[key(v.position)];
        const float len = glm::length(n);
        // At a box corner the normals (1,0,0), (0,1,0) and (0,0,1) sum to (1,1,1), which becomes
        // about 0.577 on each axis. Opposite normals, as on a two-sided sheet, cancel to zero and
        // cannot be normalised, so such a vertex keeps its own.
        normals.push_back(len > 1e-6f ? n / len : v.normal);
    }
    if (!g.outlineVao) {
        glGenVertexArrays(1, &g.outlineVao);
        glGenBuffers(1, &g.smoothNormals);
    }
    glBindVertexArray(g.outlineVao);
    // A pointer call records the array buffer bound at that moment: positions come from the mesh's
    // own buffer, normals from the smoothed one.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glBindBuffer(GL_ARRAY_BUFFER, g.smoothNormals);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(glm::vec3)), normals.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(kModel0 + i);
        glVertexAttribDivisor(kModel0 + i, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBindVertexArray(0);
    g.outlineVersion = mesh._version;
    return g.outlineVao;
}

// Aims the instance attributes of the bound vertex array at the bound array buffer, starting at a
// byte offset. OpenGL ES 3.0 has no base-instance draw, so moving the pointers is how a draw
// starts partway through a shared buffer. An instance takes 80 bytes, so the tenth one after the
// start is at offset + 800.
void PointInstances(size_t offset) {
    // Layout of one instance: a column-major model matrix, then the tint.
    constexpr GLsizei stride = sizeof(glm::mat4) + sizeof(glm::vec4);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(kModel0 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset + i * sizeof(glm::vec4)));
    glVertexAttribPointer(kTint, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + sizeof(glm::mat4)));
}

// ---------------------------------------------------------------- textures

void GpuAccess::Bind(const Texture& t) {
    Texture::Gpu& g = t._gpu;
    if (g.context != gContextEpoch) {
        g = Texture::Gpu{};
        g.context = gContextEpoch;
    }
    // The texture is left bound to unit 0, where the calls below act on it and the next draw can
    // sample it.
    glActiveTexture(GL_TEXTURE0);
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Sampling parameters are stored in the texture object, so they are sent only when they differ
    // from the last ones sent. This is worked out before g is updated below.
    const bool params = !g.paramsSet || g.filter != t.filter || g.wrap != t.wrap || g.mipmaps != t.mipmaps;
    if (g.uploadedVersion != t._version) {
        // Rows are read as tightly packed. With an alignment of 8, a row 3 pixels wide would be
        // read as 16 bytes instead of 12.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t._width, t._height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t._pixels.data());
        // The smaller levels are derived from level 0, so new pixels need them rebuilt. The branch
        // below covers mipmaps switched on while the pixels stayed the same.
        if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        g.uploadedVersion = t._version;
    } else if (params && t.mipmaps && !g.mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    if (params) {
        const bool linear = t.filter == TextureFilter::Linear;
        // Mipmap filters apply to minification only, and without a full set of levels they would
        // make the texture incomplete, so it would sample as black.
        const GLint minFilter = t.mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                          : (linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.filter = t.filter;
        g.wrap = t.wrap;
        g.mipmaps = t.mipmaps;
        g.paramsSet = true;
    }
}

// ---------------------------------------------------------------- programs

namespace {

// Returns 0 on failure, with the shader's name, stage and driver log in error; on success error is
// left as it was.
GLuint Compile(GLenum stage, const char* source, const char* name, std::string& error) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
    error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
}

}  // namespace

// The caller owns the returned program. A result of 0 means that a stage or the link failed, and
// error says which.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion, so these live until the program
    // is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
    error = std::string(name) + " program link: " + log;
    glDeleteProgram(p);
    return 0;
}

// ---------------------------------------------------------------- shaders (GLSL ES 3.00: WebGL2 too)

const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_tint;
uniform mat4 u_viewProjection;
uniform vec4 u_uvTransform;
uniform float u_wind;
uniform float u_time;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_world;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // A hidden instance (the zero matrix) stays one point: it must not sway into a sliver.
    if (u_wind != 0.0 && i_model3.w != 0.0) {
        // Tips sway, roots stay: the swing grows with uv.y squared; the phase drifts across the field.
        float sway = a_uv.y * a_uv.y * u_wind;
        float t = u_time * 1.7 + world.x * 0.35 + world.z * 0.23;
        world.x += sway * sin(t);
        world.z += sway * 0.6 * sin(t * 0.8 + 1.3);
    }
    v_normal = mat3(model) * a_normal;
    v_color = a_color * i_tint;
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
    v_world = world.xyz;
    gl_Position = u_viewProjection * world;
}
)";

// Lights a surface from both sides by flipping the normal on back faces, then applies fog to the
// colour but not to alpha. Unlit surfaces still get fog. With linear fog from 10 to 50, a fragment
// 20 away keeps (50 - 20) / 40 = 0.75 of its colour; with exponential fog of density 0.02, one 50
// away keeps exp(-1), about 0.37.
const char* const kLitFragment = R"(#version 300 es
precision highp float;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec3 v_world;
uniform vec3 u_eye;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform float u_lit;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_fog;  // mode (0 none, 1 linear, 2 exponential), start or density, end
uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texture, v_uv) * u_color * v_color;
    if (u_lit > 0.5) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        c.rgb *= u_ambient + u_lightColor * max(dot(n, u_toLight), 0.0);
    }
    if (u_fog.x > 0.5) {
        // Per fragment: a large ground triangle's corners are all far, its middle is not.
        float far = length(v_world - u_eye);
        float keep = u_fog.x < 1.5 ? clamp((u_fog.z - far) / max(u_fog.z - u_fog.y, 1e-4), 0.0, 1.0)
                                   : exp(-u_fog.y * far);
        c.rgb = mix(u_fogColor, c.rgb, keep);
    }
    o_color = c;
}
)";

// Takes positions and normals at the locations OutlineVao sets up. Because vertices at one corner
// share a normal, they move together and the shell does not split open at hard edges.
const char* const kOutlineVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_tint;
uniform mat4 u_viewProjection;
uniform float u_width;
out vec4 v_color;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // Pushed out in world space, so a small part gets as thick a line as a large one.
    world.xyz += normalize(mat3(model) * a_normal) * u_width;
    v_color = i_tint;
    gl_Position = u_viewProjection * world;
}
)";

// The line is the plain instance tint, with no light, texture or fog.
const char* const kOutlineFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Needs no vertex buffer: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle that
// covers the screen once clipped. Its depth is that of the far plane, so against a depth buffer
// cleared to 1 a strict less-than test would reject it.
const char* const kSkyVertex = R"(#version 300 es
out vec2 v_ndc;
void main() {
    // One triangle over the whole screen.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes to find its view direction. At or below the
// horizon the colour is u_horizon, and straight up it is u_top. An exponent below 1 brings the top
// colour lower: at dir.y = 0.25, 0.5 gives a half-and-half mix. The exponent must be positive,
// since pow(0, 0) is undefined in GLSL.
const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform mat4 u_inverseViewProjection;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform float u_exponent;
out vec4 o_color;
void main() {
    vec4 a = u_inverseViewProjection * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_inverseViewProjection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float up = pow(max(dir.y, 0.0), u_exponent);
    o_color = vec4(mix(u_horizon, u_top, up), 1.0);
}
)";

// Positions are pixels from the bottom-left corner: on a 1080 by 2340 screen, (540, 1170) maps to
// the centre, (0, 0).
const char* const kQuadVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex colour multiplies the texture, alpha included, so a white vertex leaves the texture
// unchanged.
const char* const kQuadFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

}  // namespace engine::render
