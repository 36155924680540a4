// The renderer. Index: registration · passes · preparing a frame (cull, batch, sort) · the GPU side
// (programs, submission).
#include "engine/render/renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/gpu.h"
#include "engine/render/instance_batch.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/outline.h"
#include "engine/render/particles.h"
#include "engine/render/shapes.h"

namespace engine::render {

namespace {
// Counted in prepared frames: Prune frees a batch on its 300th frame in a row without use. A lower
// number would free and rebuild the batches of things that are only briefly out of view.
constexpr int kIdleFramesBeforePrune = 300;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace

// The GL objects the renderer owns itself, made together by EnsureGpu and tied to the context they
// were made in. Meshes, textures and instance batches keep their own buffers elsewhere.
struct Renderer::Gpu {
    struct Lit {
        GLuint id = 0;
        GLint viewProjection, eye, uvTransform, wind, time, texture, color, lit, toLight, lightColor, ambient, fog,
            fogColor;
    } lit;
    struct OutlineProgram {
        GLuint id = 0;
        GLint viewProjection, width;
    } outline;
    struct Sky {
        GLuint id = 0;
        GLint inverseViewProjection, top, horizon, exponent;
    } sky;
    QuadBatch::Gpu quads;
    GLuint skyVao = 0;
    // Instance data rotates through a few buffers, so a frame never writes what the GPU may still
    // be reading from the frame before.
    static constexpr int kInstanceBuffers = 3;
    GLuint instanceBuffers[kInstanceBuffers] = {};
    // Allocated size of each instance buffer in bytes. Submit compares the frame's need with the
    // entry of the buffer in turn, so the three grow separately.
    size_t instanceBytes[kInstanceBuffers] = {};
    int current = 0;
    GLuint instances = 0;  // this frame's
    bool checkedErrors = false;
    // The context these names belong to. In a later context the same numbers may name other
    // objects, so both the destructor and EnsureGpu compare this before they trust the names.
    uint32_t context = ContextEpoch();

    ~Gpu() {
        if (context != ContextEpoch()) return;  // went with its context
        const GLuint programs[4] = {lit.id, outline.id, sky.id, quads.program};
        for (GLuint p : programs)
            if (p) glDeleteProgram(p);
        const GLuint vaos[2] = {skyVao, quads.vao};
        for (GLuint v : vaos)
            if (v) glDeleteVertexArrays(1, &v);
        glDeleteBuffers(kInstanceBuffers, instanceBuffers);
        const GLuint buffers[2] = {quads.vbo, quads.ibo};
        for (GLuint b : buffers)
            if (b) glDeleteBuffers(1, &b);
    }
};

// Mixes every part of the key, since batches may differ in just one of them. The sub-mesh sits
// above the low eight bits, which hold the kind: sub-mesh 2 contributes 512 plus the kind. It goes
// through uint32_t first, so that -1 does not spread its sign over the upper half of a 64-bit
// value.
size_t Renderer::KeyHash::operator()(const BatchKey& k) const {
    size_t h = std::hash<const void*>()(k.mesh);
    h ^= std::hash<const void*>()(k.material) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= (static_cast<size_t>(static_cast<uint32_t>(k.subMesh)) << 8 | static_cast<size_t>(k.kind)) * 0x100000001b3ull;
    h ^= static_cast<size_t>(k.extra) * 0x9e3779b1u;
    return h;
}

// ---------------------------------------------------------------- construction and registration

Renderer::Renderer(World& world) : _world(world) {
    // One white texel stands in where a material or quad has no texture: multiplying by white
    // leaves the colour as it is, so the shaders need no untextured variant.
    const uint8_t white[4] = {255, 255, 255, 255};
    _white = Texture::FromPixels(1, 1, white, "White");
    _white->mipmaps = false;
    _blob = Texture::RadialBlob(64, colors::white, 1);
    _blob->mipmaps = false;
    _quad = shapes::Quad();
    _groundQuad = shapes::Plane();
    _defaultMaterial = std::make_shared<Material>("Default");
    _particleMaterial = std::make_shared<Material>("Default-Particle");
    _particleMaterial->shading = Shading::Unlit;
    _particleMaterial->renderQueue = Material::kQueueTransparent;
    _particleMaterial->mainTexture = _blob;
    _particleMaterial->doubleSided = true;
    _shadowMaterial = std::make_shared<Material>("Blob Shadow");
    _shadowMaterial->shading = Shading::Unlit;
    // The draw order of shadows comes from their batch kind, which Submit draws after the outlines
    // and before the transparent batches; this queue number is what the frame's batch list reports
    // for them.
    _shadowMaterial->renderQueue = Material::kQueueTransparent - 1;
    _shadowMaterial->color = colors::black;
    _shadowMaterial->mainTexture = _blob;
}

Renderer::~Renderer() {
    // Components that outlive this (they should not) must not call back into it.
    for (Camera* c : _cameras) c->_renderer = nullptr, c->_registryIndex = -1;
    for (MeshRenderer* r : _meshRenderers) r->_renderer = nullptr, r->_registryIndex = -1;
    for (InstanceBatch* b : _instanceBatches) b->_renderer = nullptr, b->_registryIndex = -1;
    for (ParticleSystem* p : _particleSystems) p->_renderer = nullptr, p->_registryIndex = -1;
    for (Outline* o : _outlines) o->_renderer = nullptr, o->_registryIndex = -1;
    for (Animator* a : _animators) a->_renderer = nullptr, a->_registryIndex = -1;
    // The model number indexes this renderer's own list, so it has no meaning once the list is
    // gone.
    for (MeshRenderer* r : _meshRenderers) r->_model = -1;
}

// Makes the world's renderer on first request, so a component can register while it is being
// enabled without anyone having set up rendering beforehand.
Renderer& Renderer::Of(World& world) {
    if (Renderer* r = world.Get<Renderer>()) return *r;
    return world.Emplace<Renderer>(world);
}

// Appends the item and stores its position in the item itself, which lets Remove find it without a
// search. An index of 0 or more means already registered, so a second call adds no duplicate.
template <class T>
void Renderer::Add(std::vector<T*>& list, T* item) {
    if (item->_registryIndex >= 0) return;
    item->_renderer = this;
    item->_registryIndex = static_cast<int>(list.size());
    list.push_back(item);
}

// Fills the gap with the last entry, so the cost does not grow with the list but the order
// changes: removing entry 1 of 4 moves entry 3 to place 1 and tells it so. An item that is not at
// its claimed place is ignored. The item's own index is cleared last, because the item may itself
// be the last entry, whose index was just rewritten.
template <class T>
void Renderer::Remove(std::vector<T*>& list, T* item) {
    const int i = item->_registryIndex;
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != item) return;
    list[static_cast<size_t>(i)] = list.back();
    list[static_cast<size_t>(i)]->_registryIndex = i;
    list.pop_back();
    item->_registryIndex = -1;
}

// The pixel size is set before the registration check, so registering a camera again still brings
// it up to date with the viewport.
void Renderer::Register(Camera* camera) {
    camera->SetPixelSize(_viewport.width, _viewport.height);
    // Cameras keep their enabling order, so "the first camera" means something.
    if (camera->_registryIndex >= 0) return;
    camera->_renderer = this;
    camera->_registryIndex = static_cast<int>(_cameras.size());
    _cameras.push_back(camera);
}

// Erases in place instead of swapping in the last camera, because mainCamera falls back on the
// enabling order; the cameras behind it are then renumbered. If the frame was prepared for this
// camera, Submit has to prepare it again with another.
void Renderer::Unregister(Camera* camera) {
    auto it = std::find(_cameras.begin(), _cameras.end(), camera);
    if (it == _cameras.end()) return;
    _cameras.erase(it);
    camera->_registryIndex = -1;
    for (size_t i = 0; i < _cameras.size(); ++i) _cameras[i]->_registryIndex = static_cast<int>(i);
    if (_camera == camera) _camera = nullptr, _prepared = false;
}

// _cache runs parallel to _meshRenderers, so an entry is added to both together. The models above
// are dropped even when the renderer was already registered, which makes them list their parts
// again.
void Renderer::Register(MeshRenderer* r) {
    if (r->_registryIndex < 0) {
        Add(_meshRenderers, r);
        _cache.emplace_back();
        _looseStale = true;
    }
    MarkModelsAbove(r->transform());
}
// The order of the steps matters. The model is forgotten first, since SetModel writes the cache
// entry at the renderer's current index. The cache then makes the same swap with its last entry as
// Remove is about to make in the list, and must do so before Remove resets the index to -1.
void Renderer::Unregister(MeshRenderer* r) {
    if (r->_model >= 0 && r->_model < static_cast<int>(_animators.size()))
        ForgetModel(_models[static_cast<size_t>(r->_model)]);
    const int i = r->_registryIndex;
    if (i >= 0 && i < static_cast<int>(_meshRenderers.size()) && _meshRenderers[static_cast<size_t>(i)] == r) {
        _cache[static_cast<size_t>(i)] = _cache.back();
        _cache.pop_back();
    }
    Remove(_meshRenderers, r);
    _looseStale = true;
    _prepared = false;  // the prepared list may point at its mesh and material
}

// The one place that changes both the renderer's model number and its cached flag, so the two
// agree. The loose list is marked stale only when the renderer enters or leaves models altogether.
// The renderer must be registered, since its index is used unchecked.
void Renderer::SetModel(MeshRenderer* r, int model) {
    r->_model = model;
    bool& inModel = _cache[static_cast<size_t>(r->_registryIndex)].inModel;
    _looseStale = _looseStale || inModel != (model >= 0);
    inModel = model >= 0;
}
void Renderer::Register(InstanceBatch* b) { Add(_instanceBatches, b); }
void Renderer::Unregister(InstanceBatch* b) {
    Remove(_instanceBatches, b);
    // A prepared batch may point at this object as its source of instances, so Submit must gather
    // the frame again.
    _prepared = false;
}
void Renderer::Register(ParticleSystem* p) { Add(_particleSystems, p); }
void Renderer::Unregister(ParticleSystem* p) {
    Remove(_particleSystems, p);
    _prepared = false;
}
void Renderer::Register(Outline* o) { Add(_outlines, o); }
// A prepared frame stays valid here: outline batches hold copies of the matrices and the colour
// and point at meshes, not at the Outline.
void Renderer::Unregister(Outline* o) { Remove(_outlines, o); }
// _models runs parallel to _animators but may be longer: Unregister leaves spare entries at the
// end, and they are reused here with the memory their lists have grown. ForgetModel marks the
// entry dirty, so the next GatherModels builds it.
void Renderer::Register(Animator* a) {
    if (a->_registryIndex >= 0) return;
    Add(_animators, a);
    const size_t i = static_cast<size_t>(a->_registryIndex);
    if (_models.size() <= i) _models.emplace_back();
    _models[i].animator = a;
    ForgetModel(_models[i]);
    // A model it sits in now holds another animator.
    MarkModelsAbove(a->transform());
}

// BuildModel copies from the animator which parts it poses and where they rest, so the model is
// dropped here to have those read again. An animator that is not registered has no model and is
// ignored.
void Renderer::Rebound(Animator* a) {
    if (a->_registryIndex >= 0 && a->_registryIndex < static_cast<int>(_animators.size()) &&
        _animators[static_cast<size_t>(a->_registryIndex)] == a)
        ForgetModel(_models[static_cast<size_t>(a->_registryIndex)]);
}

// The model is forgotten while its index still holds; after that the models follow the swap that
// Remove made among the animators. With three animators, removing the first moves animator 2 and
// its model to place 0, and the emptied model stays behind at place 2 as a spare.
void Renderer::Unregister(Animator* a) {
    const int i = a->_registryIndex;
    if (i < 0 || i >= static_cast<int>(_animators.size()) || _animators[static_cast<size_t>(i)] != a) return;
    ForgetModel(_models[static_cast<size_t>(i)]);
    Remove(_animators, a);
    // The last model moved into the slot (its list kept); the one left behind keeps its room.
    const size_t last = _animators.size();
    std::swap(_models[static_cast<size_t>(i)], _models[last]);
    _models[last].animator = nullptr;
    // The moved model's renderers still carry its old number. It is written directly rather than
    // through SetModel because they stay in a model, so the loose list does not change.
    for (const ModelNode& n : _models[static_cast<size_t>(i)].nodes)
        if (n.renderer) n.renderer->_model = i;
    // A model above was left to its parts as long as it held this animator; without it, that model
    // may be culled as a whole. The walk starts at the parent because this animator's own entry is
    // already gone.
    if (Transform* parent = a->transform().parent()) MarkModelsAbove(*parent);
}

// Zero or negative sizes become 1, so no camera is given an empty picture.
void Renderer::SetViewport(const Viewport& viewport) {
    _viewport = {std::max(viewport.width, 1), std::max(viewport.height, 1)};
    for (Camera* c : _cameras) c->SetPixelSize(_viewport.width, _viewport.height);
}

// The tag decides before the order does: the first enabled camera tagged MainCamera wins, and
// without one the camera enabled earliest. The result is null when no camera is registered.
Camera* Renderer::mainCamera() const {
    for (Camera* c : _cameras)
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return _cameras.empty() ? nullptr : _cameras.front();
}

// ---------------------------------------------------------------- passes

PassId Renderer::AddPass(int order, std::function<void(PassContext&)> draw, const Object* owner) {
    const PassId id = ++_nextPass;
    // Whether there was an owner is stored apart from the reference, because an empty reference
    // alone could not tell a pass without an owner from one whose owner has been destroyed.
    Pass pass{id, order, std::move(draw), owner != nullptr, Ref<Object>(const_cast<Object*>(owner))};
    // While Submit walks _passes, an insertion could move the entry whose callback is running, so
    // new passes wait in a second list until the walk is over.
    if (_inPasses)
        _addedDuringPasses.push_back(std::move(pass));
    else
        InsertPass(std::move(pass));
    return id;
}

// Keeps the list sorted by order, with a new pass behind those of equal order, so equal passes
// draw in the order they were added. With orders 0, 10, 10, a new 10 goes to the end and a new 5
// to the second place.
void Renderer::InsertPass(Pass pass) {
    auto at =
        std::upper_bound(_passes.begin(), _passes.end(), pass.order, [](int o, const Pass& p) { return o < p.order; });
    _passes.insert(at, std::move(pass));
}

void Renderer::RemovePass(PassId id) {
    // Only marked: the pass being drawn may be the one removing itself.
    for (Pass& p : _passes)
        if (p.id == id) p.removed = true;
    // A pass may be added and removed within the same walk; marked here, it is dropped when the
    // waiting passes are merged.
    for (Pass& p : _addedDuringPasses)
        if (p.id == id) p.removed = true;
}

// ---------------------------------------------------------------- preparing a frame

int Renderer::BatchFor(const BatchKey& key) {
    // Finds the batch of this key or sets one up, taking a freed slot before growing the list.
    // Batches are known by slot number because growth moves them in memory, so a reference to one
    // must not be kept across a call.
    if (auto it = _batchIndex.find(key); it != _batchIndex.end()) return it->second;
    int index;
    if (!_freeBatches.empty()) {
        index = _freeBatches.back();
        _freeBatches.pop_back();
    } else {
        index = static_cast<int>(_batches.size());
        _batches.emplace_back();
    }
    Batch& b = _batches[static_cast<size_t>(index)];
    b.key = key;
    b.kind = key.kind;
    b.subMesh = key.subMesh;
    b.live = true;
    // Frame 0 stands for no frame, so the first Touch sees the batch as unused in this one and
    // resets it.
    b.frame = 0;
    b.idleFrames = 0;
    // For an outline the key's extra bits are the width's own bits, as packed by GatherOutlines.
    // For other kinds the result has no meaning and is not read.
    std::memcpy(&b.outlineWidth, &key.extra, sizeof(float));
    _batchIndex.emplace(key, index);
    return index;
}

// The first touch in a frame empties the batch and lists it in _touched; later ones only add to
// it, so a batch shared by many renderers is listed once. Clearing keeps the vectors' memory, and
// the infinite limits let the first instance set both depths.
Renderer::Batch& Renderer::Touch(int index, Mesh* mesh, Material* material, InstanceBatch* source) {
    Batch& b = _batches[static_cast<size_t>(index)];
    if (b.frame != _frame) {
        b.frame = _frame;
        b.instances.clear();
        b.depths.clear();
        b.minDepth = kInfinity;
        b.maxDepth = -kInfinity;
        b.idleFrames = 0;
        _touched.push_back(index);
    }
    // The key's pointers may name an object that has since been replaced at the same address; the
    // renderers that hold them this frame keep these alive.
    b.mesh = mesh;
    b.material = material;
    b.source = source;
    return b;
}

// Depths are stored per instance only for transparent materials, the ones that need sorting inside
// a batch; there they run parallel to the instances. Outline batches have no material, hence the
// null check. The nearest and farthest depth are kept for every batch, to order whole batches.
void Renderer::Append(Batch& b, const glm::mat4& model, const Color& tint, float depth) {
    b.instances.push_back({model, tint});
    if (b.material && b.material->isTransparent()) b.depths.push_back(depth);
    b.minDepth = std::min(b.minDepth, depth);
    b.maxDepth = std::max(b.maxDepth, depth);
}

void Renderer::Prefetch(const MeshRenderer* r) {
    // The renderer past its component header (mesh, materials, batches), the object's layer and
    // active flag, and its transform whole: pose, world matrix, version.
    const char* self = reinterpret_cast<const char*>(r);
    // Starts at the second cache line because the callers have already asked for the first.
    for (size_t at = 64; at < sizeof(MeshRenderer); at += 64) __builtin_prefetch(self + at);
    const char* object = reinterpret_cast<const char*>(&r->gameObject());
    // Covers the object's fields that lie before its transform. A prefetch is only a hint and does
    // not fault, so a different layout would cost speed, not correctness.
    for (const char* at = object; at < reinterpret_cast<const char*>(&r->transform()); at += 64) __builtin_prefetch(at);
    const char* t = reinterpret_cast<const char*>(&r->transform());
    for (size_t at = 0; at < sizeof(Transform); at += 64) __builtin_prefetch(t + at);
}

// Gathers the renderers that belong to no culled model, each tested against all six planes. It
// must run after GatherModels, which may return a model's parts to this list within the same
// frame.
void Renderer::GatherRenderers(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                               uint32_t cullingMask) {
    // What a renderer's test reads lies in three objects a pointer apart; they are fetched a few
    // renderers ahead, so the misses overlap instead of following one another.
    constexpr size_t kAhead = 4;
    if (_looseStale) {
        // In registry order, as the batches' instances have always been.
        _loose.clear();
        // Membership is read from the compact cache, so rebuilding the list does not have to visit
        // each renderer.
        for (size_t i = 0; i < _meshRenderers.size(); ++i)
            if (!_cache[i].inModel) _loose.push_back(_meshRenderers[i]);
        _looseStale = false;
    }
    const size_t n = _loose.size();
    for (size_t i = 0; i < n; ++i) {
        // Two stages, since Prefetch reads pointers out of the renderer's header: while renderer 0
        // is tested, the header of 8 and the rest of 4 are requested, so 4's header has had four
        // tests' time to arrive.
        if (i + 2 * kAhead < n) __builtin_prefetch(_loose[i + 2 * kAhead]);  // its header: the owner
        if (i + kAhead < n) Prefetch(_loose[i + kAhead]);
        GatherRenderer(_loose[i], frustum, eye, forward, cullingMask, Frustum::kAllPlanes);
    }
}

// Tests one renderer and adds it to a batch per material, plus its shadow. The planes argument
// says which planes its box must still be tested against: all of them for a loose renderer, those
// crossed by the model's sphere for a part, or 0 when the model lies wholly in view. With kRecord,
// each added instance is also copied to _recorded for RecordModel.
template <bool kRecord>
void Renderer::GatherRenderer(MeshRenderer* r, const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                              uint32_t cullingMask, uint32_t planes) {
    const Environment& env = environment;
    Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indexCount() == 0 || r->_materials.empty()) return;
    const int layer = r->gameObject().layer();
    // Layers outside 0 to 31 have no bit in the mask: shifting by such a number would be
    // undefined, so they pass untested.
    if (layer >= 0 && layer < 32 && !((cullingMask >> layer) & 1u)) return;
    const Transform& t = r->transform();
    // A box kept from an earlier frame culls without the world matrix being read at all.
    RendererCache& c = _cache[static_cast<size_t>(r->_registryIndex)];
    const Bounds& local = mesh->bounds();
    // In a model seen whole, only a shadow needs the world box; the depth comes from the centre.
    const bool inView = planes == 0;
    const bool needBox = !inView || r->castShadow;
    if (needBox) {
        const uint64_t version = t.worldVersion();
        // The cached box holds as long as neither the transform's version nor the mesh's local
        // bounds have changed. The bounds are compared by value, so a swapped mesh or edited
        // bounds are noticed while the object stands still.
        if (version != c.worldVersion || local.center != c.boxOf.center || local.extents != c.boxOf.extents) {
            c.box = local.Transformed(t.localToWorldMatrix());
            c.boxOf = local;
            c.worldVersion = version;
        }
    }
    // This may be left over from an earlier frame when needBox is false. Each use below therefore
    // depends on the same conditions: a test against planes, a shadow, or needBox itself.
    const Bounds& box = c.box;
    if (!inView && !(planes == Frustum::kAllPlanes ? frustum.Intersects(box) : frustum.Intersects(box, planes))) {
        ++_stats.culledRenderers;
        return;
    }
    const glm::mat4& model = t.localToWorldMatrix();
    ++_stats.visibleRenderers;
    r->_visibleFrame = _frame;
    // Depth is the distance along the view direction, not the straight distance to the eye.
    // Without a fresh box, the local centre is moved to the world by the matrix alone.
    const float depth = glm::dot((needBox ? box.center : AffinePoint(model, local.center)) - eye, forward);
    const int lastSub = mesh->subMeshCount() - 1;
    for (size_t i = 0; i < r->_materials.size(); ++i) {
        Material* material = i == 0 ? r->_firstMaterial : r->_materials[i].get();
        if (!material) continue;
        // A mesh with 2 sub-meshes and 3 materials draws sub-meshes 0, 1 and 1. Were there no
        // sub-mesh, the number would be -1, which DrawBatch takes as the whole mesh.
        const BatchKey key{mesh, material, std::min(static_cast<int>(i), lastSub), BatchKind::Mesh, 0};
        int& cached = i == 0 ? r->_firstBatch : r->_batchCache[i];
        // The slot kept from earlier frames saves a hash lookup per renderer. Comparing the key
        // catches a changed mesh or material, or a slot that has since gone to another pairing.
        if (cached < 0 || cached >= static_cast<int>(_batches.size()) ||
            !(_batches[static_cast<size_t>(cached)].key == key))
            cached = BatchFor(key);
        Append(Touch(cached, mesh, material), model, r->color, depth);
        if constexpr (kRecord) _recorded.push_back({cached, mesh, material, {model, r->color}, depth});
    }
    if (r->castShadow) {
        // The shadow fades linearly as the underside of the box rises: with a fade height of 4, a
        // box 1 above the ground keeps 0.75 of the strength, and from 4 upwards the shadow is
        // skipped. A box sunk into the ground is clamped to full strength, and a fade height of 0
        // turns fading off.
        const float above = box.min().y - env.groundHeight;
        const float fade = env.shadowFadeHeight > 0 ? std::clamp(1 - above / env.shadowFadeHeight, 0.0f, 1.0f) : 1.0f;
        if (fade <= 0) return;
        // Extents are half sizes, so half extents of 0.5 and 1 with a scale of 1.2 give a square
        // of side 2.4. The larger one is used for both sides, which keeps the shadow round.
        const float size = 2 * std::max(box.extents.x, box.extents.z) * r->shadowScale;
        // A flat square on the ground under the box, written out (glm's translate and scale are not inlined).
        glm::mat4 m(1);
        m[0][0] = size;
        m[2][2] = size;
        // Lifted slightly off the ground height, so that the blob and a ground lying there do not
        // compete for the same depth.
        m[3] = glm::vec4(box.center.x, env.groundHeight + 0.02f, box.center.z, 1);
        // PrepareFrame resets the slot number, so the lookup is made once per frame, by the first
        // shadow gathered.
        if (_shadowBatch < 0)
            _shadowBatch = BatchFor({_groundQuad.get(), _shadowMaterial.get(), 0, BatchKind::Shadow, 0});
        const Color tint(1, 1, 1, env.shadowStrength * fade);
        Append(Touch(_shadowBatch, _groundQuad.get(), _shadowMaterial.get()), m, tint, depth);
        if constexpr (kRecord)
            _recorded.push_back({_shadowBatch, _groundQuad.get(), _shadowMaterial.get(), {m, tint}, depth});
    }
}

namespace {
// An upper bound of how far the linear part of `m` stretches a vector: the root of the largest
// eigenvalue of its columns' Gram matrix, bounded by its largest absolute row sum. Exact for a
// turn times a uniform scale.
float StretchOf(const glm::mat4& m) {
    // Scaling by 2, 1, 1 gives squared column lengths 4, 1, 1 and no cross terms, so the result is
    // 2. Skewed columns add cross terms that can make the result too large but not too small, so a
    // sphere scaled by it still encloses the model.
    const glm::vec3 a(m[0]), b(m[1]), c(m[2]);
    const float aa = glm::dot(a, a), bb = glm::dot(b, b), cc = glm::dot(c, c);
    const float ab = std::abs(glm::dot(a, b)), ac = std::abs(glm::dot(a, c)), bc = std::abs(glm::dot(b, c));
    return std::sqrt(std::max({aa + ab + ac, ab + bb + bc, ac + bc + cc}));
}
float LargestOf(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
}  // namespace

// Drops the model of every animator from t up to the top, t's own object included, and not just
// the nearest: an outer model also depends on what lies beneath an inner animator.
void Renderer::MarkModelsAbove(const Transform& t) {
    for (const Transform* p = &t; p; p = p->parent())
        if (Animator* a = p->gameObject().GetComponent<Animator>();
            a && a->_renderer == this && a->_registryIndex >= 0 && a->_registryIndex < static_cast<int>(_models.size()))
            ForgetModel(_models[static_cast<size_t>(a->_registryIndex)]);
}

// Hands the model's renderers back to the loose list and marks it dirty, so the next GatherModels
// builds it again. Clearing the recorded frame keeps ReplayModel from using instances of a list
// that is gone.
void Renderer::ForgetModel(Model& m) {
    // Every renderer of a built list is alive here: one leaving comes through Unregister first.
    for (const ModelNode& n : m.nodes)
        if (n.renderer) SetModel(n.renderer, -1);
    m.nodes.clear();
    m.members = 0;
    m.dirty = true;
    m.usable = false;
    m.recorded = 0;
}

// Lists the animator's hierarchy depth first, so a parent stands before its children; ModelReach
// and ReplayModel rely on that. The model ends up either usable, with its renderers claimed under
// this index, or with an empty list, and then its renderers are gathered one by one.
void Renderer::BuildModel(Model& m, int index) {
    ForgetModel(m);
    m.dirty = false;
    bool leftToParts = false;
    auto visit = [&](auto& self, Transform* t, int parent, int childIndex) -> void {
        GameObject& o = t->gameObject();
        if (!o.activeInHierarchy()) return;  // its renderers are not registered; enabling them rebuilds the list
        // The origin carries the model's own animator, so only objects below it are checked for
        // another.
        if (parent >= 0)
            if (Animator* a = o.GetComponent<Animator>(); a && a->_renderer == this && a->_registryIndex >= 0) {
                leftToParts = true;
                return;
            }
        MeshRenderer* r = o.GetComponent<MeshRenderer>();
        // A renderer that is not registered here has no cache entry to mark, and one already
        // claimed by another model would be drawn twice, so neither is taken into this list.
        if (r && (r->_renderer != this || r->_registryIndex < 0 || r->_model >= 0)) r = nullptr;
        const int at = static_cast<int>(m.nodes.size());
        // The place among its siblings and the number of children are kept so that later frames
        // can notice a changed hierarchy without searching it.
        m.nodes.push_back({t, parent, childIndex, t->childCount(), r, false});
        for (int i = 0; i < t->childCount(); ++i) self(self, t->GetChild(i), at, i);
    };
    visit(visit, &m.animator->transform(), -1, 0);
    // The parts its animator poses, by their rest places; one outside the list would stay unposed
    // while the model is culled, so such a model is left to its parts.
    for (const Animator::Part& part : m.animator->_parts) {
        const GameObject* o = part.object.get();
        if (!o) continue;
        auto it = std::find_if(m.nodes.begin(), m.nodes.end(),
                               [&](const ModelNode& n) { return n.transform == &o->transform(); });
        if (it == m.nodes.end()) {
            leftToParts = true;
            break;
        }
        it->posed = true;
        it->rest = part.restPosition;
    }
    // A model holding another is left to its parts: the inner animator's model culls its own.
    if (!leftToParts)
        for (const ModelNode& n : m.nodes)
            if (n.renderer) {
                // Claimed only after the whole walk and the check of the posed parts, so a model
                // that is given up midway leaves no renderer marked.
                SetModel(n.renderer, index);
                ++m.members;
            }
    // Without a renderer there is nothing to cull, so such an animator is treated as no model and
    // simply posed each frame.
    m.usable = m.members > 0;
    if (!m.usable) m.nodes.clear();
}

// Measures the radius of a sphere around the model's origin that holds its meshes, before the
// origin's own scale is applied, and notes whether anything moved. Returns false as soon as the
// hierarchy no longer matches the list; the caller then has to rebuild it.
bool Renderer::ModelReach(Model& m, Reach& reach) {
    // A point of a part lies no farther from the origin than the sum of the offsets down its chain
    // plus its own distance from its part's pivot, each scaled by the scales above it, however the
    // joints turn. A node's share is worked out again only when its own place or scale moved or its
    // parent's share did.
    reach = {};
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        ModelNode& n = m.nodes[i];
        const Transform* t = n.transform;
        const ModelNode* parent = n.parent >= 0 ? &m.nodes[static_cast<size_t>(n.parent)] : nullptr;
        if (parent) {
            const Transform* p = parent->transform;
            // The parent was checked before, so its children are live: a part gone or moved elsewhere
            // shows here before it is read.
            if (n.childIndex >= p->childCount() || p->GetChild(n.childIndex) != t) return false;
        }
        if (t->childCount() != n.children) return false;
        const uint64_t version = t->worldVersion();
        n.changed = false;
        if (version != n.seen || (parent && parent->changed)) {
            // Any new version counts as movement, even when the part's own share stays the same,
            // because recorded instances hold world matrices.
            reach.moved = true;  // a parent's share moves only with a version of its own or above
            // A version rises with every move above too (the walking herd's, each frame): the local
            // place and scale tell whether the part's own share moved.
            const glm::vec3& position = t->localPosition();
            const glm::vec3& scale = t->localScale();
            if (n.seen == 0 || position != n.place || scale != n.scale || (parent && parent->changed)) {
                glm::vec2 here(0, 1);  // the origin's own pose is in its world matrix
                if (parent) {
                    const glm::vec2 above = parent->here;
                    // The first number is the farthest the pivot can be from the origin, the
                    // second the scale gathered on the way. A child at distance 2 with scale 1.5
                    // gets (2, 1.5); its own child at distance 1 with scale 1 gets (3.5, 1.5). A
                    // mesh reaching 0.5 from that pivot needs a radius of 3.5 + 1.5 * 0.5 = 4.25.
                    here = {above.x + above.y * glm::length(position), above.y * LargestOf(scale)};
                }
                // Flagged only when the share really differs, so the children of a part that
                // merely turned are not worked out again.
                n.changed = here != n.here;
                n.here = here;
                // How far the part now is from its rest place. GatherModels widens the sphere by
                // the sum of these while a pose is pending.
                n.away = n.posed ? glm::length(position - n.rest) : 0.0f;
                n.place = position;
                n.scale = scale;
            }
            n.seen = version;
        }
        reach.awayFromRest += n.away;
        reach.largestScale = std::max(reach.largestScale, n.here.y);
        if (n.renderer)
            if (const Mesh* mesh = n.renderer->mesh.get()) {
                const Bounds& b = mesh->bounds();
                if (b.center != n.meshBox.center || b.extents != n.meshBox.extents) {
                    n.meshBox = b;
                    // No corner of the box is farther from the pivot than its centre's distance
                    // plus its half diagonal: a centre at distance 1 with half extents 0, 3, 4
                    // gives 1 + 5 = 6.
                    n.meshReach = glm::length(b.center) + glm::length(b.extents);
                }
                reach.radius = std::max(reach.radius, n.here.x + n.here.y * n.meshReach);
            }
    }
    return true;
}

// Culls each animated model as one sphere before looking at its parts. A model that stood still
// under an unchanged view is replayed from its record; otherwise its reach is measured, the sphere
// is tested, and the parts are gathered against only the planes it crosses. Dirty models are built
// before anything else, since the next loop has to know which ones are usable.
void Renderer::GatherModels(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                            uint32_t cullingMask) {
    const size_t count = _animators.size();
    for (size_t i = 0; i < count; ++i)
        if (_models[i].dirty) BuildModel(_models[i], static_cast<int>(i));
    // Animators that are no model pose first: their parts may lie in a model culled below.
    for (size_t i = 0; i < count; ++i)
        if (!_models[i].usable) _models[i].animator->ApplyPendingPose();
    for (size_t i = 0; i < count; ++i) {
        Model& m = _models[i];
        if (!m.usable) continue;
        // The next model's parts, fetched while this one is looked at.
        if (i + 1 < count) {
            // Its animator, and its origin's transform whole (the world matrix is read first).
            __builtin_prefetch(_models[i + 1].animator);
            if (!_models[i + 1].nodes.empty()) {
                const char* t = reinterpret_cast<const char*>(_models[i + 1].nodes[0].transform);
                for (size_t at = 64; at < sizeof(Transform); at += 64) __builtin_prefetch(t + at);
            }
            for (const ModelNode& n : _models[i + 1].nodes) {
                // A transform's hierarchy and local pose span its first two lines.
                __builtin_prefetch(n.transform);
                __builtin_prefetch(reinterpret_cast<const char*>(n.transform) + 64);
                if (n.renderer) __builtin_prefetch(&n.renderer->mesh);
            }
        }
        // Tried first because it needs neither a new measurement nor a pose. When it refuses it
        // has changed nothing, so the full path can follow.
        if (ReplayModel(m)) continue;
        Animator* a = m.animator;
        Reach reach;
        // A failed measurement means the hierarchy changed, so the list is rebuilt and measured
        // once more. If that fails too, the pose is applied and the parts go back to the loose
        // list, which GatherRenderers draws later in this same frame.
        if (!ModelReach(m, reach)) {
            BuildModel(m, static_cast<int>(i));
            if (!m.usable || !ModelReach(m, reach)) {
                a->ApplyPendingPose();
                if (m.usable) ForgetModel(m);  // its parts are drawn one by one this frame
                continue;
            }
        }
        const Transform& root = a->transform();
        const glm::mat4& world = root.localToWorldMatrix();
        const float stretch = StretchOf(world);
        float radius = reach.radius * stretch;
        if (a->poseWhenDrawn) {
            // The pose still to apply puts its parts back at their rest places, lifted by up to this:
            // those are no farther from where they are now than their distances from rest plus it.
            if (const float lift = a->PendingLift(); lift > 0 || (reach.awayFromRest > 0 && a->PosePending())) {
                // The parent's stretch is the origin's over its own scale's smallest.
                const glm::vec3 own = glm::abs(root.localScale());
                const float least = std::min({own.x, own.y, own.z});
                // An origin that stretches by 3 with its own scales 2, 1.5, 2 has a parent
                // stretching by at most 3 / 1.5 = 2. The division saves reading the parent's
                // matrix; with a scale of 0 it is impossible, so the matrix is measured instead.
                const float above = !root.parent() ? 1.0f
                                    : least > 0    ? stretch / least
                                                   : StretchOf(root.parent()->localToWorldMatrix());
                // The shifts are given in the local space of some parent in the chain. The larger
                // of the two scales covers both the origin, which moves in its parent's space, and
                // the parts below it.
                radius += (lift + reach.awayFromRest) * std::max(above, stretch * reach.largestScale);
            }
        }
        // Out of view, in view whole, or across an edge: then each part is tested against the planes
        // the sphere crosses alone. Every part lies inside the others, and so does some point of its box.
        const glm::vec3 centre(world[3]);
        bool out = false;
        uint32_t crossed = 0;
        for (int k = 0; k < 6; ++k) {
            // Distances are positive on the inner side. With a radius of 2, a distance of -3 puts
            // the whole model out of view, 1 sets bit k so that the parts are tested against this
            // plane, and 5 leaves the plane out of the later tests.
            const float d = frustum.planes[k].SignedDistance(centre);
            out = out || d < -radius;
            crossed |= static_cast<uint32_t>(d < radius) << k;
        }
        // Leaving here skips ApplyPendingPose, so a model out of view is not posed on this path.
        // All its members count as culled.
        if (out) {
            _stats.culledRenderers += m.members;
            continue;
        }
        for (const ModelNode& n : m.nodes)
            if (n.renderer) Prefetch(n.renderer);
        // Parts that stood still since the last frame are likely to stand still in the next.
        const bool record = !reach.moved && !a->PosePending();
        a->ApplyPendingPose();
        if (record) {
            // The counters are running totals of the frame, so the model's own share is the
            // difference from here.
            const int visibleBefore = _stats.visibleRenderers, culledBefore = _stats.culledRenderers;
            _recorded.clear();
            for (const ModelNode& n : m.nodes)
                if (n.renderer) GatherRenderer<true>(n.renderer, frustum, eye, forward, cullingMask, crossed);
            RecordModel(m, visibleBefore, culledBefore);
        } else {
            for (const ModelNode& n : m.nodes)
                if (n.renderer) GatherRenderer(n.renderer, frustum, eye, forward, cullingMask, crossed);
        }
    }
}

// Keeps what a still model has just added to the batches, along with the state of each part it
// came from, so that ReplayModel can compare and copy next frame. The recorded frame is cleared
// first and set last, so an early return leaves a model that cannot be replayed.
void Renderer::RecordModel(Model& m, int visibleBefore, int culledBefore) {
    m.recorded = 0;
    for (ModelNode& n : m.nodes) {
        MeshRenderer* r = n.renderer;
        if (!r) continue;
        // Slots past the first add batches of their own; such a model is gathered every frame.
        if (r->_materials.size() != 1) return;
        n.drawnMesh = r->mesh.get();
        n.drawnMeshVersion = n.drawnMesh ? n.drawnMesh->version() : 0;
        n.drawnMaterial = r->_firstMaterial;
        n.drawnColor = r->color;
        n.drawnShadow = r->castShadow;
        n.drawnShadowScale = r->shadowScale;
        n.drawnLayer = r->gameObject().layer();
        // Only parts that passed the culling test are marked visible again by a replay.
        n.drawn = r->_visibleFrame == _frame;
    }
    // Grouped by batch, each batch's instances in the order they were added.
    m.runs.clear();
    m.records.clear();
    m.recordDepths.clear();
    for (const Recorded& rec : _recorded) {
        bool known = false;
        for (const ModelRun& run : m.runs) known = known || run.batch == rec.batch;
        if (!known) m.runs.push_back({rec.batch, rec.mesh, rec.material, 0, 0, kInfinity, -kInfinity});
    }
    // Instances recorded for batches 4, 7, 4 become a run for batch 4 over records 0 to 2 and one
    // for batch 7 over 2 to 3, with the end left out. Each run can then be copied into its batch
    // as one block.
    for (ModelRun& run : m.runs) {
        run.begin = static_cast<int>(m.records.size());
        for (const Recorded& rec : _recorded)
            if (rec.batch == run.batch) {
                m.records.push_back(rec.instance);
                m.recordDepths.push_back(rec.depth);
                run.minDepth = std::min(run.minDepth, rec.depth);
                run.maxDepth = std::max(run.maxDepth, rec.depth);
            }
        run.end = static_cast<int>(m.records.size());
    }
    m.visibleParts = _stats.visibleRenderers - visibleBefore;
    m.culledParts = _stats.culledRenderers - culledBefore;
    m.recorded = _frame;
}

// Adds last frame's instances again if nothing they depend on has changed, and returns false
// otherwise.
bool Renderer::ReplayModel(Model& m) {
    // The record must be from the frame just before: a record of frame 41 serves frame 42 if the
    // view has been the same since 41 or earlier. That also keeps the batch numbers usable, since
    // a batch touched one frame ago has not been idle long enough for Prune to free it.
    if (m.recorded == 0 || m.recorded + 1 != _frame || _viewSince > m.recorded || m.animator->PosePending())
        return false;
    // The same checks as ModelReach's, and every renderer as it was drawn.
    for (const ModelNode& n : m.nodes) {
        const Transform* t = n.transform;
        if (n.parent >= 0) {
            const Transform* p = m.nodes[static_cast<size_t>(n.parent)].transform;
            if (n.childIndex >= p->childCount() || p->GetChild(n.childIndex) != t) return false;
        }
        // An unchanged version means the world matrix is the one recorded, so no matrix has to be
        // read here.
        if (t->childCount() != n.children || t->worldVersion() != n.seen) return false;
        const MeshRenderer* r = n.renderer;
        if (!r) continue;
        const Mesh* mesh = r->mesh.get();
        if (mesh != n.drawnMesh || r->_firstMaterial != n.drawnMaterial || r->_materials.size() != 1 ||
            r->color != n.drawnColor || r->castShadow != n.drawnShadow || r->shadowScale != n.drawnShadowScale ||
            r->gameObject().layer() != n.drawnLayer)
            return false;
        if (mesh && (mesh->version() != n.drawnMeshVersion || mesh->bounds().center != n.meshBox.center ||
                     mesh->bounds().extents != n.meshBox.extents))
            return false;
    }
    // Nothing is written until every check has passed, so a refusal leaves no half-added model.
    // The frame mark is renewed because GatherOutlines draws only around renderers seen in this
    // frame.
    for (const ModelNode& n : m.nodes)
        if (n.drawn) n.renderer->_visibleFrame = _frame;
    for (const ModelRun& run : m.runs) {
        Batch& b = Touch(run.batch, run.mesh, run.material);
        const auto begin = m.records.begin() + run.begin, end = m.records.begin() + run.end;
        b.instances.insert(b.instances.end(), begin, end);
        if (b.material && b.material->isTransparent())
            b.depths.insert(b.depths.end(), m.recordDepths.begin() + run.begin, m.recordDepths.begin() + run.end);
        b.minDepth = std::min(b.minDepth, run.minDepth);
        b.maxDepth = std::max(b.maxDepth, run.maxDepth);
        // Noted as GatherRenderer would have done, so a shadow gathered later in this frame finds
        // the slot without a lookup.
        if (b.kind == BatchKind::Shadow) _shadowBatch = run.batch;
    }
    _stats.visibleRenderers += m.visibleParts;
    _stats.culledRenderers += m.culledParts;
    // Renewed so that the next frame may replay the same record; a model can stay on this path for
    // as long as it and the view stand still.
    m.recorded = _frame;
    return true;
}

// Each InstanceBatch is culled whole by its bounds and gets a batch of its own. Its instances are
// not copied: the batch points at their owner, and UploadInstances sends them from there.
void Renderer::GatherInstanceBatches(const Frustum& frustum, const glm::vec3& eye, const glm::vec3& forward,
                                     uint32_t cullingMask) {
    // A marker no renderer's key holds (theirs have 0), so a batch's key never names a renderer's batch.
    constexpr uint32_t kOwnBuffer = 1;
    const glm::vec3 reach = glm::abs(forward);
    for (InstanceBatch* s : _instanceBatches) {
        Mesh* mesh = s->mesh.get();
        Material* material = s->material.get();
        if (!mesh || mesh->indexCount() == 0 || !material || s->_shown == 0) continue;
        const int layer = s->gameObject().layer();
        if (layer >= 0 && layer < 32 && !((cullingMask >> layer) & 1u)) continue;
        const Bounds box = s->bounds();
        if (!frustum.Intersects(box)) {
            ++_stats.culledInstanceBatches;
            continue;
        }
        ++_stats.visibleInstanceBatches;
        s->_visibleFrame = _frame;
        // The owner's address takes the place of the mesh in the key, so two owners with the same
        // mesh and material do not fall into one batch.
        const BatchKey key{s, material, -1, BatchKind::Mesh, kOwnBuffer};
        int& cached = s->_batchIndex;
        if (cached < 0 || cached >= static_cast<int>(_batches.size()) ||
            !(_batches[static_cast<size_t>(cached)].key == key))
            cached = BatchFor(key);
        Batch& b = Touch(cached, mesh, material, s);
        // The box's nearest and farthest points along the view stand for its instances.
        const float centre = glm::dot(box.center - eye, forward);
        // The box's half length along the view: a direction of (0, 0.6, 0.8) and half extents of
        // (1, 2, 5) give 1.2 + 4 = 5.2, so a centre at depth 20 spans 14.8 to 25.2.
        const float half = glm::dot(box.extents, reach);
        b.minDepth = centre - half;
        b.maxDepth = centre + half;
    }
}

// Runs after all renderers are gathered, because it follows their visible mark of this frame and
// adds no test of its own.
void Renderer::GatherOutlines(const glm::vec3& eye, const glm::vec3& forward) {
    for (Outline* o : _outlines) {
        uint32_t widthBits;
        // The width's bits go into the key, so each width gets its own draw with its own uniform.
        // The colour travels with each instance, so outlines of different colours can share a
        // batch.
        std::memcpy(&widthBits, &o->width, sizeof(widthBits));
        for (const Ref<MeshRenderer>& ref : o->_renderers) {
            MeshRenderer* r = ref.get();
            // The reference is empty once its renderer is destroyed; Refresh need not have run
            // since.
            if (!r || r->_visibleFrame != _frame || !r->mesh) continue;
            Mesh* mesh = r->mesh.get();
            const int index = BatchFor({mesh, nullptr, -1, BatchKind::Outline, widthBits});
            const glm::mat4& model = r->transform().localToWorldMatrix();
            Append(Touch(index, mesh, nullptr), model, o->color, glm::dot(glm::vec3(model[3]) - eye, forward));
        }
    }
}

// Turns each live particle into an instance of the shared quad. Systems with the same material
// fall into one batch, so their particles are sorted together. There is no view test here.
void Renderer::GatherParticles(const glm::vec3& eye, const glm::vec3& forward) {
    const glm::vec3 right = _camera->transform().right();
    const glm::vec3 up = _camera->transform().up();
    for (ParticleSystem* ps : _particleSystems) {
        if (ps->_count == 0) continue;
        Material* material = ps->material ? ps->material.get() : _particleMaterial.get();
        const int index = BatchFor({_quad.get(), material, 0, BatchKind::Particles, 0});
        Batch& b = Touch(index, _quad.get(), material);
        const bool local = ps->simulationSpace == SimulationSpace::Local;
        const glm::mat4& toWorld = ps->transform().localToWorldMatrix();
        for (int i = 0; i < ps->_count; ++i) {
            const ParticleSystem::Particle& p = ps->_pool[static_cast<size_t>(i)];
            // The share of its life the particle has used, from 0 to 1. With the default sizes,
            // 0.3 to 0.1, a quarter of the way gives 0.25. Spawn keeps the lifetime above zero, so
            // the division holds.
            const float u = std::min(p.age / p.lifetime, 1.0f);
            const glm::vec3 position = local ? glm::vec3(toWorld * glm::vec4(p.position, 1)) : p.position;
            const float size = ps->startSize + (ps->endSize - ps->startSize) * u;
            // A camera-facing card: the quad's -Z side turned to the eye.
            const glm::mat4 model(glm::vec4(right * size, 0), glm::vec4(up * size, 0), glm::vec4(forward, 0),
                                  glm::vec4(position, 1));
            Append(b, model, glm::mix(ps->startColor, ps->endColor, u), glm::dot(position - eye, forward));
        }
        _stats.particles += ps->_count;
    }
}

// Orders a batch's instances farthest first, which blending needs. Light keys are sorted instead
// of whole instances. Equal depths keep their gathering order, so they do not flicker between
// frames: depths 5, 9, 9 give the order 1, 2, 0. A batch without one depth per instance, such as
// an opaque one, is left alone.
void Renderer::SortInstancesBackToFront(Batch& b) {
    const size_t n = b.instances.size();
    if (n < 2 || b.depths.size() != n) return;
    _sortKeys.clear();
    for (size_t i = 0; i < n; ++i) _sortKeys.emplace_back(b.depths[i], static_cast<int>(i));
    std::sort(_sortKeys.begin(), _sortKeys.end(), [](const auto& a, const auto& c) {
        return a.first != c.first ? a.first > c.first : a.second < c.second;
    });
    _sortScratch.resize(n);
    for (size_t k = 0; k < n; ++k) _sortScratch[k] = b.instances[static_cast<size_t>(_sortKeys[k].second)];
    std::copy(_sortScratch.begin(), _sortScratch.end(), b.instances.begin());
}

// Splits the touched batches by how Submit draws them, sorts each group and lists the result. The
// kind is checked before the material because outline batches have none.
void Renderer::SortAndList() {
    for (int index : _touched) {
        Batch& b = _batches[static_cast<size_t>(index)];
        if (b.kind == BatchKind::Outline)
            _outlineBatches.push_back(index);
        else if (b.kind == BatchKind::Shadow)
            _shadowBatch = index;
        else if (b.material->isTransparent())
            _transparent.push_back(index);
        else
            _opaque.push_back(index);
    }
    auto queue = [&](int i) { return _batches[static_cast<size_t>(i)].material->renderQueue; };
    // Within a queue the nearest batches come first, so that the depth test can reject hidden
    // pixels behind them before they are shaded. The slot number settles ties and keeps the order
    // steady.
    std::sort(_opaque.begin(), _opaque.end(), [&](int a, int c) {
        const Batch &x = _batches[static_cast<size_t>(a)], &y = _batches[static_cast<size_t>(c)];
        if (queue(a) != queue(c)) return queue(a) < queue(c);
        if (x.minDepth != y.minDepth) return x.minDepth < y.minDepth;
        return a < c;
    });
    // The opposite order: the farthest batch first, so nearer ones blend over it. A batch is
    // placed as a whole by its farthest instance.
    std::sort(_transparent.begin(), _transparent.end(), [&](int a, int c) {
        const Batch &x = _batches[static_cast<size_t>(a)], &y = _batches[static_cast<size_t>(c)];
        if (queue(a) != queue(c)) return queue(a) < queue(c);
        if (x.maxDepth != y.maxDepth) return x.maxDepth > y.maxDepth;
        return a < c;
    });
    for (int index : _transparent) SortInstancesBackToFront(_batches[static_cast<size_t>(index)]);
    if (_shadowBatch >= 0) SortInstancesBackToFront(_batches[static_cast<size_t>(_shadowBatch)]);

    auto info = [&](int index) {
        const Batch& b = _batches[static_cast<size_t>(index)];
        const bool transparent = b.material && b.material->isTransparent();
        _frameBatches.push_back({b.kind, b.mesh, b.kind == BatchKind::Outline ? nullptr : b.material, b.subMesh,
                                 b.material ? b.material->renderQueue : Material::kQueueGeometry,
                                 b.source ? b.source->count() : static_cast<int>(b.instances.size()),
                                 transparent ? b.maxDepth : b.minDepth});
    };
    // The same order in which Submit draws the groups: opaque, outlines, shadows, transparent.
    for (int index : _opaque) info(index);
    for (int index : _outlineBatches) info(index);
    if (_shadowBatch >= 0 && _batches[static_cast<size_t>(_shadowBatch)].frame == _frame) info(_shadowBatch);
    for (int index : _transparent) info(index);
}

void Renderer::Prune() {
    // Batches no renderer has used for a while give their slot back (materials made per renderer come
    // and go); the lookup map only grows when a new pairing appears.
    for (size_t i = 0; i < _batches.size(); ++i) {
        Batch& b = _batches[i];
        if (!b.live || b.frame == _frame) continue;
        if (++b.idleFrames < kIdleFramesBeforePrune) continue;
        _batchIndex.erase(b.key);
        b.live = false;
        b.mesh = nullptr;
        b.material = nullptr;
        b.source = nullptr;
        // Swapping with an empty vector frees the memory, which clear would keep.
        std::vector<Instance>().swap(b.instances);
        std::vector<float>().swap(b.depths);
        _freeBatches.push_back(static_cast<int>(i));
    }
}

// Does the CPU half of a frame: picks the camera, culls, fills the batches and sorts them, and
// leaves the lists for Submit. The frame number rises first because batches, renderers and records
// compare their own marks with it.
void Renderer::PrepareFrame(const Viewport& viewport, Camera* camera) {
    if (viewport.width != _viewport.width || viewport.height != _viewport.height) SetViewport(viewport);
    ++_frame;
    _stats = {};
    _touched.clear();
    _opaque.clear();
    _transparent.clear();
    _outlineBatches.clear();
    _frameBatches.clear();
    _shadowBatch = -1;
    _prepared = true;
    _camera = camera ? camera : mainCamera();
    if (!_camera) {
        // Without a view nothing can be culled, so pending poses are applied to all animators at
        // once.
        for (Animator* a : _animators) a->ApplyPendingPose();
        if (!_warnedNoCamera)
            log::Warning("Renderer: no enabled Camera; frames show the clear colour and the passes only");
        _warnedNoCamera = true;
        return;
    }
    // A camera passed in need not be registered, and SetViewport reaches only registered ones, so
    // its size is set here before its matrix is read.
    if (camera) camera->SetPixelSize(_viewport.width, _viewport.height);
    _viewProjection = _camera->viewProjectionMatrix();
    _eye = _camera->transform().position();
    const glm::vec3 forward = _camera->transform().forward();
    const Frustum frustum = Frustum::FromViewProjection(_viewProjection);
    // Whatever a recorded instance or its culling depends on apart from the model itself. The
    // ground height and the shadow settings belong to it because records hold finished shadow
    // matrices and tints.
    const ViewKey view{_camera,
                       _viewProjection,
                       _eye,
                       forward,
                       _camera->cullingMask,
                       environment.groundHeight,
                       environment.shadowStrength,
                       environment.shadowFadeHeight};
    if (!(view == _viewKey)) {
        _viewKey = view;
        _viewSince = _frame;
    }
    // Models first: one found out of view keeps a pose posed only when drawn pending, and the parts
    // of one that is no model any more are drawn one by one.
    GatherModels(frustum, _eye, forward, _camera->cullingMask);
    GatherRenderers(frustum, _eye, forward, _camera->cullingMask);
    GatherInstanceBatches(frustum, _eye, forward, _camera->cullingMask);
    GatherOutlines(_eye, forward);
    GatherParticles(_eye, forward);
    SortAndList();
    Prune();
}

// ---------------------------------------------------------------- the GPU side

bool Renderer::EnsureGpu() {
    // Objects of a lost context are dropped and built again. A failed build is remembered, so the
    // shaders are not compiled and the error not logged again on every frame.
    if (_gpu && _gpu->context != ContextEpoch()) _gpu.reset();
    if (_gpu) return true;
    if (_gpuFailed) return false;
    auto g = std::make_unique<Gpu>();
    std::string error;
    g->lit.id = BuildProgram("lit", kLitVertex, kLitFragment, error);
    // Each program is built only if the one before it succeeded, so the last one stands for all
    // four and the error text stays that of the first failure. Programs already built are deleted
    // when g goes out of scope.
    if (g->lit.id) g->outline.id = BuildProgram("outline", kOutlineVertex, kOutlineFragment, error);
    if (g->outline.id) g->sky.id = BuildProgram("sky", kSkyVertex, kSkyFragment, error);
    if (g->sky.id) g->quads.program = BuildProgram("quad", kQuadVertex, kQuadFragment, error);
    if (!g->quads.program) {
        log::Error("Renderer: cannot build its shaders, nothing will be drawn: {}", error);
        _gpuFailed = true;
        return false;
    }
    auto& l = g->lit;
    const GLuint p = l.id;
    // Looked up once, since DrawBatch sets several of them per batch. A name the linked program
    // does not use gives -1, which glUniform calls ignore.
    l.viewProjection = glGetUniformLocation(p, "u_viewProjection");
    l.eye = glGetUniformLocation(p, "u_eye");
    l.uvTransform = glGetUniformLocation(p, "u_uvTransform");
    l.wind = glGetUniformLocation(p, "u_wind");
    l.time = glGetUniformLocation(p, "u_time");
    l.texture = glGetUniformLocation(p, "u_texture");
    l.color = glGetUniformLocation(p, "u_color");
    l.lit = glGetUniformLocation(p, "u_lit");
    l.toLight = glGetUniformLocation(p, "u_toLight");
    l.lightColor = glGetUniformLocation(p, "u_lightColor");
    l.ambient = glGetUniformLocation(p, "u_ambient");
    l.fog = glGetUniformLocation(p, "u_fog");
    l.fogColor = glGetUniformLocation(p, "u_fogColor");
    g->outline.viewProjection = glGetUniformLocation(g->outline.id, "u_viewProjection");
    g->outline.width = glGetUniformLocation(g->outline.id, "u_width");
    g->sky.inverseViewProjection = glGetUniformLocation(g->sky.id, "u_inverseViewProjection");
    g->sky.top = glGetUniformLocation(g->sky.id, "u_top");
    g->sky.horizon = glGetUniformLocation(g->sky.id, "u_horizon");
    g->sky.exponent = glGetUniformLocation(g->sky.id, "u_exponent");
    g->quads.screen = glGetUniformLocation(g->quads.program, "u_screen");
    g->quads.texture = glGetUniformLocation(g->quads.program, "u_texture");

    glGenBuffers(Gpu::kInstanceBuffers, g->instanceBuffers);
    glGenVertexArrays(1, &g->skyVao);
    glGenVertexArrays(1, &g->quads.vao);
    glGenBuffers(1, &g->quads.vbo);
    glGenBuffers(1, &g->quads.ibo);
    // The vertex array records the attribute pointers with the buffer bound at that moment, and
    // also the index buffer. So the vertex buffer is bound before the pointers are set, and the
    // array is released at the end, before other code can bind another index buffer into it.
    glBindVertexArray(g->quads.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->quads.vbo);
    const GLsizei stride = sizeof(QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->quads.ibo);
    glBindVertexArray(0);
    _gpu = std::move(g);
    return true;
}

// Brings the GPU copy of an InstanceBatch up to date, sending only the changed range when the
// buffer is large enough. It leaves the buffer bound, which DrawBatch needs for its next step.
void Renderer::UploadInstances(InstanceBatch& s) {
    if (s._bufferContext != ContextEpoch()) {
        // Went with its context: made again, and filled whole.
        s._buffer = 0;
        s._bufferCapacity = 0;
        s._bufferContext = ContextEpoch();
    }
    if (!s._buffer) {
        GLuint id = 0;
        glGenBuffers(1, &id);
        s._buffer = id;
    }
    glBindBuffer(GL_ARRAY_BUFFER, s._buffer);
    const size_t n = s._instances.size();
    constexpr size_t kSize = sizeof(InstanceBatch::Instance);
    static_assert(kSize == sizeof(Instance), "an InstanceBatch keeps its instances in the GPU layout");
    // Allocating new storage discards the old contents, so everything is sent again. Half as much
    // again is reserved, and at least 64 places: 10 instances get 64, and 100 get 150.
    if (n > s._bufferCapacity) {
        s._bufferCapacity = std::max(n + n / 2, size_t(64));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s._bufferCapacity * kSize), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * kSize), s._instances.data());
    } else if (s._dirtyBegin < s._dirtyEnd) {
        // The marked range may reach past the end if instances were removed after it was marked,
        // so it is cut to the present count.
        const size_t begin = static_cast<size_t>(s._dirtyBegin), end = std::min(static_cast<size_t>(s._dirtyEnd), n);
        if (begin < end)
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(begin * kSize),
                            static_cast<GLsizeiptr>((end - begin) * kSize), s._instances.data() + begin);
    }
    s._dirtyBegin = s._dirtyEnd = 0;
}

// Draws one batch with the lit program, which Submit must have bound with the frame's uniforms
// set. The batch needs a material, so outlines do not come through here. Whatever differs between
// materials is set each time, so no batch depends on the one before it.
void Renderer::DrawBatch(const Batch& b) {
    if (!b.mesh || (b.source ? b.source->_instances.empty() : b.instances.empty()) || !GpuAccess::Prepare(*b.mesh))
        return;
    const Gpu::Lit& l = _gpu->lit;
    const Material& m = *b.material;
    GpuAccess::Bind(m.mainTexture ? *m.mainTexture : *_white);
    glUniform4fv(l.color, 1, &m.color[0]);
    glUniform4f(l.uvTransform, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                m.mainTextureOffset.y);
    glUniform1f(l.lit, m.shading == Shading::Lit ? 1.0f : 0.0f);
    glUniform1f(l.wind, m.GetFloat("_WindStrength"));
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    const bool additive = m.isTransparent() && m.blend == BlendMode::Additive;
    // Set for every batch: blob shadows blend just below the transparent queue, and the first frame
    // must not inherit whatever blend state a previous frame's passes left behind.
    if (additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Additive light does not turn into fog; it fades with the fog instead of tinting towards it.
    const Environment& env = environment;
    // The shader gets the mode as a number: 0 for none, 1 for linear, 2 for exponential. The next
    // value is the start distance in linear mode and the density otherwise.
    const float fogMode = additive                              ? 0.0f
                          : env.fogMode == FogMode::Linear      ? 1.0f
                          : env.fogMode == FogMode::Exponential ? 2.0f
                                                                : 0.0f;
    glUniform3f(l.fog, fogMode, env.fogMode == FogMode::Linear ? env.fogStart : env.fogDensity, env.fogEnd);

    const Mesh& mesh = *b.mesh;
    // The whole index range is the default; it stays for sub-mesh -1, which instance batches use.
    uint32_t start = 0, count = static_cast<uint32_t>(mesh.indexCount());
    if (b.subMesh >= 0 && b.subMesh < mesh.subMeshCount()) {
        start = mesh.subMeshes()[static_cast<size_t>(b.subMesh)].indexStart;
        count = mesh.subMeshes()[static_cast<size_t>(b.subMesh)].indexCount;
    }
    if (count == 0) return;
    glBindVertexArray(GpuAccess::Vao(mesh));
    GLsizei instances;
    // Attribute pointers take the buffer that is bound when they are set, so the vertex array
    // comes first, then the buffer, then PointInstances. An InstanceBatch starts at 0 in its own
    // buffer, while other batches start at their offset in the frame's shared one.
    if (b.source) {
        UploadInstances(*b.source);
        PointInstances(0);
        instances = static_cast<GLsizei>(b.source->_instances.size());
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _gpu->instances);
        PointInstances(b.gpuOffset);
        instances = static_cast<GLsizei>(b.instances.size());
    }
    // The index start is passed in bytes: a sub-mesh starting at index 300 gives 1200.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(start) * sizeof(uint32_t)), instances);
    ++_stats.drawCalls;
    _stats.triangles += static_cast<int64_t>(count / 3) * instances;
    _stats.instances += instances;
}

void Renderer::Render(const Viewport& viewport) {
    PrepareFrame(viewport);
    Submit();
}

// Draws the prepared frame in a fixed order: clear, sky, opaque batches, outlines, shadows,
// transparent batches, passes. Without a prepared frame it prepares one itself.
void Renderer::Submit() {
    if (!_prepared) PrepareFrame(_viewport);
    // A prepared frame is used once; a second Submit gathers anew instead of drawing old pointers.
    _prepared = false;
    if (!EnsureGpu()) return;
    Gpu& g = *_gpu;
    const Environment& env = environment;
    glViewport(0, 0, _viewport.width, _viewport.height);
    // The scissor and the write masks also limit glClear, so they are reset before it; a mask left
    // over from outside would leave parts of the old picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(env.clearColor.r, env.clearColor.g, env.clearColor.b, env.clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);

    if (_camera) {
        if (env.skyGradient) {
            // With the depth test off nothing is written to the depth buffer either, so everything
            // after it draws over the sky.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glUseProgram(g.sky.id);
            const glm::mat4 inverse = glm::inverse(_viewProjection);
            glUniformMatrix4fv(g.sky.inverseViewProjection, 1, GL_FALSE, &inverse[0][0]);
            glUniform3fv(g.sky.top, 1, &env.skyTopColor[0]);
            glUniform3fv(g.sky.horizon, 1, &env.skyHorizonColor[0]);
            glUniform1f(g.sky.exponent, env.skyExponent);
            glBindVertexArray(g.skyVao);
            // One triangle without vertex data; its vertex array has no attributes, but one has to
            // be bound to draw.
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++_stats.drawCalls;
            ++_stats.triangles;
        }

        // Every instance of the frame in one buffer.
        size_t bytes = 0;
        // Lays the batches end to end: with 10 and then 5 instances, the second starts 10
        // instances in. Batches fed by an InstanceBatch have no instances here and take no room.
        for (int index : _touched) {
            Batch& b = _batches[static_cast<size_t>(index)];
            b.gpuOffset = bytes;
            bytes += b.instances.size() * sizeof(Instance);
        }
        g.current = (g.current + 1) % Gpu::kInstanceBuffers;
        g.instances = g.instanceBuffers[g.current];
        glBindBuffer(GL_ARRAY_BUFFER, g.instances);
        // The capacity is a reference into the array, so raising it records the new size. A need
        // of 100000 bytes allocates 150000, and small frames get 64 KiB.
        if (size_t& capacity = g.instanceBytes[g.current]; bytes > capacity) {
            // Grows only: re-specifying the store every frame costs an allocation in WebGL.
            capacity = std::max(bytes + bytes / 2, size_t(64 * 1024));
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        for (int index : _touched) {
            const Batch& b = _batches[static_cast<size_t>(index)];
            if (!b.instances.empty())
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(b.gpuOffset),
                                static_cast<GLsizeiptr>(b.instances.size() * sizeof(Instance)), b.instances.data());
        }

        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so that extra materials can draw the last sub-mesh again over
        // itself.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);

        const Gpu::Lit& l = g.lit;
        glUseProgram(l.id);
        glUniformMatrix4fv(l.viewProjection, 1, GL_FALSE, &_viewProjection[0][0]);
        glUniform3fv(l.eye, 1, &_eye[0]);
        // Wrapped every hour because a float loses fine steps as it grows: 3725 seconds are sent
        // as 125. The remainder is taken in double, before the precision is lost.
        glUniform1f(l.time, static_cast<float>(std::fmod(_world.time().time(), 3600.0)));
        glUniform1i(l.texture, 0);
        // The environment stores the direction in which the light travels, while the shader takes
        // the one towards it. The direction must not be zero, as it could not be normalised.
        const glm::vec3 toLight = -glm::normalize(env.lightDirection);
        glUniform3fv(l.toLight, 1, &toLight[0]);
        const glm::vec3 light = glm::vec3(env.lightColor) * env.lightIntensity;
        glUniform3fv(l.lightColor, 1, &light[0]);
        glUniform3fv(l.ambient, 1, &env.ambientColor[0]);
        glUniform3fv(l.fogColor, 1, &env.fogColor[0]);

        for (int index : _opaque) DrawBatch(_batches[static_cast<size_t>(index)]);

        if (!_outlineBatches.empty()) {
            glUseProgram(g.outline.id);
            glUniformMatrix4fv(g.outline.viewProjection, 1, GL_FALSE, &_viewProjection[0][0]);
            glEnable(GL_CULL_FACE);
            // Only the back faces of the widened hull are drawn. The mesh itself, already in the
            // depth buffer, hides them except where they stick out around its edge.
            glCullFace(GL_FRONT);
            for (int index : _outlineBatches) {
                const Batch& b = _batches[static_cast<size_t>(index)];
                const GLuint vao = b.mesh ? GpuAccess::OutlineVao(*b.mesh) : 0;
                // A mesh without an outline vertex array is left out rather than stopping the
                // rest.
                if (!vao) continue;
                glUniform1f(g.outline.width, b.outlineWidth);
                glBindVertexArray(vao);
                glBindBuffer(GL_ARRAY_BUFFER, g.instances);
                PointInstances(b.gpuOffset);
                const GLsizei n = static_cast<GLsizei>(b.instances.size());
                glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount(), GL_UNSIGNED_INT, nullptr, n);
                ++_stats.drawCalls;
                _stats.triangles += static_cast<int64_t>(b.mesh->triangleCount()) * n;
                _stats.instances += n;
            }
            // DrawBatch expects back-face culling and the lit program, so both are put back; the
            // program has kept its frame uniforms.
            glCullFace(GL_BACK);
            glUseProgram(l.id);
        }

        glEnable(GL_BLEND);
        // Blended surfaces are still hidden by opaque ones but write no depth, so they do not cut
        // holes into each other.
        glDepthMask(GL_FALSE);
        if (_shadowBatch >= 0) {
            // Pulled towards the eye so the blob wins against the ground it lies on.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1, -4);
            DrawBatch(_batches[static_cast<size_t>(_shadowBatch)]);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        for (int index : _transparent) DrawBatch(_batches[static_cast<size_t>(index)]);
        // The depth mask also governs the next clear, and the last batch may have turned culling
        // off, so both are restored.
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // Passes: screen space, no depth, alpha blended, no culling.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // From here until the walk ends, AddPass puts new passes aside and RemovePass only marks old
    // ones, so the list does not change under the loop.
    _inPasses = true;
    for (Pass& pass : _passes) {
        if (pass.removed || (pass.owned && !pass.owner)) continue;
        // Each pass gets the batch freshly opened, and End flushes it, so quads of a later pass
        // lie over those of an earlier one and no clip carries over.
        _quads.Begin(_viewport.width, _viewport.height, &_stats, &g.quads, _white.get());
        // The camera in the context is null when none is enabled; passes run all the same.
        PassContext context{*this, _viewport, _camera, _quads};
        pass.draw(context);
        _quads.End();
    }
    _inPasses = false;
    // No callback is running any more, so marked passes and those whose owner is gone can be
    // destroyed, before the waiting ones are put in their sorted places.
    std::erase_if(_passes, [](const Pass& p) { return p.removed || (p.owned && !p.owner); });
    for (Pass& p : _addedDuringPasses)
        if (!p.removed) InsertPass(std::move(p));
    _addedDuringPasses.clear();

    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (!g.checkedErrors) {
        // Once: a driver that rejects something shows it on the first frame; asking every frame stalls.
        g.checkedErrors = true;
        if (const GLenum e = glGetError(); e != GL_NO_ERROR)
            log::Error("Renderer: GL error 0x{:x} in the first frame", e);
    }
}

}  // namespace engine::render
