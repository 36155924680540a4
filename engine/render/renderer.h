#pragma once
// Renderer: the world's GLES 3.0 renderer (WebGL2 in the browser), one service per engine::World.
//
// The host drives it: after World::Step, with its GL context current and its framebuffer bound, it
// calls Render(viewport). Rendering is not a phase hook because only the host knows when a frame is
// shown (a headless run renders only when it takes a screenshot) and which framebuffer it goes to.
//
// A frame, in order:
//   clear colour or sky gradient → opaque batches (render queue < 3000) front to back → outlines →
//   blob shadows → transparent batches (queue >= 3000, particles among them) back to front →
//   passes (the UI), in their order, with a QuadBatch for screen-space quads.
// Renderers that share a mesh, a material and a sub-mesh form one batch, drawn in one instanced call
// with a model matrix and a tint per instance. The draw list is rebuilt every frame from the
// registered renderers in reused arrays: no allocation once the scene is steady. An InstanceBatch
// is one batch of its own: culled as one box, drawn from its own buffer, its instances not copied.
//
// An animated model (an Animator's object and the renderers under it, down to another animator) is
// culled whole first, by a sphere about its origin that holds its parts in any turn of any joint:
// the parts' offsets from the origin plus their meshes' half diagonals, read from their local poses
// each frame. A model out of view costs that one test: its parts' world matrices are not built, and
// a pose applied only when drawn stays pending. A model inside the view whole draws its parts untested;
// one across an edge has each part culled on its own, against the planes its sphere crosses alone.
// Renderers joining or leaving a model, and parts re-parented, rebuild its list of parts.
// A model whose parts stood still keeps what it added to each batch: the next frame adds the same
// again, untested, while its parts' world matrices, their renderers (mesh, material, tint, shadow,
// layer) and the view stay as they were and no pose is pending.
//
// Front faces wind clockwise as seen from outside (the engine's world is left-handed: +Z forward).
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/quad_batch.h"
#include "engine/render/texture.h"

namespace engine {
class World;
class Transform;
}  // namespace engine

namespace engine::render {

class Camera;
class MeshRenderer;
class InstanceBatch;
class Animator;
class Outline;
class ParticleSystem;

struct Viewport {
    int width = 0;
    int height = 0;
};

enum class FogMode { None, Linear, Exponential };

// The light and the air of the scene.
struct Environment {
    Color clearColor = Rgba8(135, 196, 235);
    // A vertical gradient behind everything, from the horizon up to the zenith, instead of the clear colour.
    bool skyGradient = false;
    Color skyTopColor = Rgba8(72, 145, 225);
    Color skyHorizonColor = Rgba8(200, 230, 245);
    float skyExponent = 0.6f;  // below 1 keeps the pale band near the horizon narrow
    // One directional light: the direction its rays travel.
    glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
    Color lightColor = colors::white;
    float lightIntensity = 0.85f;
    Color ambientColor = Rgba8(115, 125, 145);
    // Fog blends lit colour towards fogColor with distance from the camera.
    FogMode fogMode = FogMode::None;
    Color fogColor = Rgba8(200, 230, 245);
    float fogStart = 40, fogEnd = 160;  // linear
    float fogDensity = 0.01f;           // exponential: exp(-density * distance)
    // Blob shadows lie on the plane y = groundHeight and fade as their object rises.
    float groundHeight = 0;
    float shadowStrength = 0.45f;
    float shadowFadeHeight = 4;
};

struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int instances = 0;
    int visibleRenderers = 0;  // renderers found in view and drawn
    // Renderers found out of view, each renderer of a model culled whole among them (a part the
    // camera's culling mask leaves out too, then: its model was not looked into).
    int culledRenderers = 0;
    int visibleInstanceBatches = 0;
    int culledInstanceBatches = 0;
    int particles = 0;
};

enum class BatchKind { Mesh, Particles, Outline, Shadow };

// One instanced draw of the prepared frame, in draw order.
struct BatchInfo {
    BatchKind kind;
    const Mesh* mesh;
    const Material* material;  // none for outlines
    int subMesh;
    int renderQueue;
    int instances;
    float depth;  // nearest (opaque) or farthest (transparent) instance along the camera's forward
};

class Renderer;

// What a pass gets: the frame's viewport and camera (may be none) and the screen-space quad batch.
struct PassContext {
    Renderer& renderer;
    Viewport viewport;
    Camera* camera;
    QuadBatch& quads;
};

using PassId = uint32_t;

// The host's call when its GL context was lost (a browser tab's WebGL context) or replaced by a new
// one: every renderer, mesh and texture forgets its GPU objects and makes them again on the next
// draw. Without it, objects of the old context would be used in the new one.
void NotifyContextLost();

class Renderer {
public:
    explicit Renderer(World& world);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The world's renderer, made on first use. Components find it this way.
    static Renderer& Of(World& world);

    Environment environment;

    // The framebuffer size; cameras take their aspect and screen points from it. Render sets it too.
    void SetViewport(const Viewport& viewport);
    const Viewport& viewport() const { return _viewport; }
    // The first enabled camera tagged "MainCamera", else the first enabled camera.
    Camera* mainCamera() const;

    // The host's call, once per shown frame: PrepareFrame with the main camera, then Submit.
    void Render(const Viewport& viewport);
    // CPU only: culls, batches and sorts the frame's draw list. No GL call.
    void PrepareFrame(const Viewport& viewport, Camera* camera = nullptr);
    // GL only: draws the prepared list, then the passes, into the bound framebuffer.
    void Submit();

    const FrameStats& stats() const { return _stats; }
    const std::vector<BatchInfo>& frameBatches() const { return _frameBatches; }
    uint64_t frameNumber() const { return _frame; }

    // A pass drawn after the 3D scene, lower order first; with an owner it is skipped once the owner
    // is destroyed. Depth testing is off and alpha blending on while it runs.
    PassId AddPass(int order, std::function<void(PassContext&)> draw, const Object* owner = nullptr);
    void RemovePass(PassId id);

    // Built-in resources, shared.
    const std::shared_ptr<Material>& defaultMaterial() const { return _defaultMaterial; }
    const std::shared_ptr<Material>& defaultParticleMaterial() const { return _particleMaterial; }
    const std::shared_ptr<Mesh>& quadMesh() const { return _quad; }
    const std::shared_ptr<Texture>& whiteTexture() const { return _white; }

    // False once the GL side could not start (shader compile or link failure, reported once).
    bool gpuUsable() const { return !_gpuFailed; }

    int meshRendererCount() const { return static_cast<int>(_meshRenderers.size()); }
    int instanceBatchCount() const { return static_cast<int>(_instanceBatches.size()); }

    // Components register themselves when enabled.
    void Register(Camera* camera);
    void Unregister(Camera* camera);
    void Register(MeshRenderer* renderer);
    void Unregister(MeshRenderer* renderer);
    void Register(InstanceBatch* batch);
    void Unregister(InstanceBatch* batch);
    void Register(ParticleSystem* system);
    void Unregister(ParticleSystem* system);
    void Register(Outline* outline);
    void Unregister(Outline* outline);
    void Register(Animator* animator);
    void Unregister(Animator* animator);
    // An animator bound its parts anew.
    void Rebound(Animator* animator);

private:
    struct Instance {  // the GPU layout of one instance
        glm::mat4 model;
        Color tint;
    };
    struct BatchKey {
        const void* mesh;
        const void* material;
        int32_t subMesh;  // -1: the whole mesh
        BatchKind kind;
        uint32_t extra;  // outlines: the width's bits
        bool operator==(const BatchKey& o) const {
            return mesh == o.mesh && material == o.material && subMesh == o.subMesh && kind == o.kind &&
                   extra == o.extra;
        }
    };
    struct KeyHash {
        size_t operator()(const BatchKey& k) const;
    };
    struct Batch {
        BatchKey key{};
        BatchKind kind = BatchKind::Mesh;
        Mesh* mesh = nullptr;
        Material* material = nullptr;
        int subMesh = 0;
        float outlineWidth = 0;
        std::vector<Instance> instances;
        std::vector<float> depths;  // per instance, for sorting transparent instances
        float minDepth = 0, maxDepth = 0;
        uint64_t frame = 0;
        int idleFrames = 0;
        bool live = false;
        size_t gpuOffset = 0;
        InstanceBatch* source = nullptr;  // this frame's: its instances are its own, in its own buffer
    };
    struct Pass {
        PassId id;
        int order;
        std::function<void(PassContext&)> draw;
        bool owned;
        Ref<Object> owner;
        bool removed = false;
    };
    struct Gpu;

    template <class T>
    void Add(std::vector<T*>& list, T* item);
    template <class T>
    void Remove(std::vector<T*>& list, T* item);
    int BatchFor(const BatchKey& key);
    void InsertPass(Pass pass);
    Batch& Touch(int index, Mesh* mesh, Material* material, InstanceBatch* source = nullptr);
    void Append(Batch& b, const glm::mat4& model, const Color& tint, float depth);
    // An animated model's parts, depth first, its animator's object first.
    struct ModelNode {
        Transform* transform;
        int parent;      // index in the model's nodes; -1 for the first
        int childIndex;  // where it sits among its parent's children
        int children;    // its child count when the list was made
        MeshRenderer* renderer;
        bool posed;  // the animator poses it, at `rest` plus a lift or a turn
        glm::vec3 rest{0};
        // The renderer's mesh box seen last, and its farthest point from the part's pivot.
        Bounds meshBox{glm::vec3(0), glm::vec3(-1)};
        float meshReach = 0;
        // What the node adds to its model's reach, as of its transform's `seen` version: a part
        // whose own pose and whose parent's reach stayed put adds the same again (a herd standing
        // still, or the parts its clip leaves alone).
        uint64_t seen = 0;
        glm::vec2 here{0, 1};          // reach from the origin, scale, down to this node
        float away = 0;                // from its rest place, when posed
        glm::vec3 place{0}, scale{1};  // the local place and scale `here` and `away` were made from
        bool changed = true;           // `here` moved in the last ModelReach
        // The renderer as the model's records drew it (see Model): what its batches and its
        // instance were made from.
        const Mesh* drawnMesh = nullptr;
        uint64_t drawnMeshVersion = 0;
        const Material* drawnMaterial = nullptr;
        Color drawnColor{0};
        float drawnShadowScale = 0;
        int drawnLayer = 0;
        bool drawnShadow = false;
        bool drawn = false;  // found in view
    };
    // A model's share of one batch in the frame it was recorded: instances [begin, end) of its records.
    struct ModelRun {
        int batch;
        Mesh* mesh;
        Material* material;
        int begin, end;
        float minDepth, maxDepth;
    };
    struct Model {
        Animator* animator = nullptr;
        std::vector<ModelNode> nodes;
        int members = 0;  // renderers it culls
        bool dirty = true;
        bool usable = false;  // holds renderers and no other animator
        // What the model added to the frame `recorded`, grouped by batch: a model whose parts, their
        // renderers and the view all stayed put since then adds the same again without being looked
        // into. Recorded only in a frame where its parts did not move, so a walking herd pays nothing.
        uint64_t recorded = 0;
        std::vector<ModelRun> runs;
        std::vector<Instance> records;
        std::vector<float> recordDepths;
        int visibleParts = 0, culledParts = 0;
    };
    // A record of the model being gathered, in the order it was added.
    struct Recorded {
        int batch;
        Mesh* mesh;
        Material* material;
        Instance instance;
        float depth;
    };
    // Starts fetching what a renderer's test reads, a few renderers before it is tested.
    void Prefetch(const MeshRenderer* r);
    void SetModel(MeshRenderer* r, int model);
    // `planes`: the view's planes its box is tested against (Frustum::kAllPlanes for a renderer on its
    // own); those its model lies inside whole are left out, and none when the whole model is in view.
    // `kRecord`: what it adds is kept for its model too.
    template <bool kRecord = false>
    void GatherRenderer(MeshRenderer* r, const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                        uint32_t cullingMask, uint32_t planes);
    void GatherRenderers(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward, uint32_t cullingMask);
    void GatherModels(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward, uint32_t cullingMask);
    void ForgetModel(Model& m);
    void BuildModel(Model& m, int index);
    struct Reach {
        float radius = 0;        // about the origin, in the model's own units, holding every part
        float largestScale = 1;  // down any of its chains
        float awayFromRest = 0;  // the posed parts' distances from their rest places, summed
        bool moved = false;      // a part's world matrix changed since the last look
    };
    // Adds a model's records again when nothing they were made from changed; false otherwise.
    bool ReplayModel(Model& m);
    void RecordModel(Model& m, int visibleBefore, int culledBefore);
    // False when its parts are no longer where the list says.
    bool ModelReach(Model& m, Reach& reach);
    void MarkModelsAbove(const Transform& t);
    void GatherInstanceBatches(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                               uint32_t cullingMask);
    void UploadInstances(InstanceBatch& batch);
    void GatherParticles(const glm::vec3& eye, const glm::vec3& forward);
    void GatherOutlines(const glm::vec3& eye, const glm::vec3& forward);
    void SortAndList();
    void SortInstancesBackToFront(Batch& b);
    void Prune();
    bool EnsureGpu();
    void DrawBatch(const Batch& b);

    World& _world;
    Viewport _viewport{1080, 2340};
    uint64_t _frame = 0;
    FrameStats _stats;

    std::vector<Camera*> _cameras;
    std::vector<MeshRenderer*> _meshRenderers;
    // Per registered renderer, at its registry index: what its test reads each frame, read in order
    // without visiting the renderer.
    struct RendererCache {
        Bounds box;    // in the world, kept while neither the transform nor the mesh's box changes
        Bounds boxOf;  // the mesh's box it was made from
        uint64_t worldVersion = 0;
        bool inModel = false;  // a model culls it
    };
    std::vector<RendererCache> _cache;
    // The registered renderers no model culls, in registry order; remade when that set changes.
    std::vector<MeshRenderer*> _loose;
    bool _looseStale = true;
    std::vector<InstanceBatch*> _instanceBatches;
    std::vector<ParticleSystem*> _particleSystems;
    std::vector<Outline*> _outlines;
    std::vector<Animator*> _animators;  // their pending poses are applied when their models are in view
    // One per registered animator, at its registry index; those past the animators' count are kept
    // for their room.
    std::vector<Model> _models;
    // The records of the model being gathered, in the order they were added.
    std::vector<Recorded> _recorded;
    // What the records of every model depend on outside it: the view and the shadows' light.
    struct ViewKey {
        const Camera* camera = nullptr;
        glm::mat4 viewProjection{0};
        glm::vec3 eye{0}, forward{0};
        uint32_t cullingMask = 0;
        float groundHeight = 0, shadowStrength = 0, shadowFadeHeight = 0;
        bool operator==(const ViewKey& o) const {
            return camera == o.camera && viewProjection == o.viewProjection && eye == o.eye && forward == o.forward &&
                   cullingMask == o.cullingMask && groundHeight == o.groundHeight &&
                   shadowStrength == o.shadowStrength && shadowFadeHeight == o.shadowFadeHeight;
        }
    };
    ViewKey _viewKey;
    uint64_t _viewSince = 0;  // the first frame prepared with the present view

    std::vector<Batch> _batches;
    std::unordered_map<BatchKey, int, KeyHash> _batchIndex;
    std::vector<int> _freeBatches;
    std::vector<int> _touched;  // batches with instances this frame
    std::vector<int> _opaque, _transparent, _outlineBatches;
    int _shadowBatch = -1;
    std::vector<BatchInfo> _frameBatches;
    std::vector<std::pair<float, int>> _sortKeys;
    std::vector<Instance> _sortScratch;

    // The prepared frame's camera.
    Camera* _camera = nullptr;
    glm::mat4 _viewProjection{1};
    glm::vec3 _eye{0};
    bool _prepared = false;

    std::vector<Pass> _passes;
    std::vector<Pass> _addedDuringPasses;  // a pass may add passes; they join after the loop
    bool _inPasses = false;
    PassId _nextPass = 0;
    QuadBatch _quads;

    std::shared_ptr<Material> _defaultMaterial, _particleMaterial, _shadowMaterial;
    std::shared_ptr<Mesh> _quad, _groundQuad;
    std::shared_ptr<Texture> _white, _blob;
    std::unique_ptr<Gpu> _gpu;
    bool _gpuFailed = false;
    bool _warnedNoCamera = false;
};

}  // namespace engine::render
