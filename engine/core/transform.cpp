/*
 * Keeps each pose as local position, rotation and scale, and works out world values from the
 * parent chain on demand. A setter writes the local fields and marks the active part of the
 * subtree dirty; a later read of localToWorldMatrix() rebuilds the matrix, bringing the parent's
 * up to date first. Hierarchy edits run through Detach and Attach, which keep a parent's ordered
 * children and its unordered active children in step, while roots sit in their scene's list.
 * Caches count only for transforms active in the hierarchy, so inactive ones recompute on each
 * read.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// A quaternion product applies its rightmost factor first. Example: (0, 90, 0) turns +Z onto +X.
glm::quat FromEulerDegrees(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    // Z first, then X, then Y: the usual editor convention for yaw-pitch-roll.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270.
float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0) w += 360.0f;
    // Rounding noise just below a full turn reads as 0: -0.0001 becomes 359.9999 above and would
    // otherwise show up as almost 360.
    if (w >= 359.9995f) w = 0;
    return w;
}

// Reads the angles back from the matrix entries: in Ry * Rx * Rz the entry m12 is -sin(x), and the
// other entries used give y and z once cos(x) is divided out by atan2.
glm::vec3 ToEulerDegrees(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the matrix is Ry * Rx * Rz.
    const float m12 = m[2][1];
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    const float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float y, z;
    if (std::abs(m12) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down, y and z turn about the same axis and only their combination
        // can be recovered. It all goes into y: (90, 30, 10) reads back as (90, 20, 0), which is
        // the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace

// A linear search in the parent's children, or in the scene's roots when there is no parent. With
// neither, the answer is 0.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (_parent) {
        list = &_parent->_children;
    } else if (Scene* s = _owner->scene()) {
        const auto& roots = s->rootObjects();
        auto it = std::find(roots.begin(), roots.end(), _owner);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    if (!list) return 0;
    auto it = std::find(list->begin(), list->end(), this);
    return static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
    if (_parent) {
        auto& list = _parent->_children;
        list.erase(std::find(list.begin(), list.end(), this));
        // Clamped after the removal, so the end is the count of the other siblings: with three
        // children, SetAsLastSibling's 1 << 30 becomes 2. The active list needs no change, since
        // it has no order.
        index = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + index, this);
    } else if (Scene* s = _owner->scene()) {
        auto& roots = s->_roots;
        roots.erase(std::find(roots.begin(), roots.end(), _owner));
        index = std::clamp(index, 0, static_cast<int>(roots.size()));
        roots.insert(roots.begin() + index, _owner);
    }
}

// Goes down one level per path part and takes the first match in sibling order, inactive children
// included. An empty path gives this transform, "A/" the same as "A", and a part with no match
// ends the loop with null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->_children)
            if (c->_owner->name() == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// A transform counts as a child of itself, which is how SetParent also refuses to make an object
// its own parent.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

// The slot number doubles as the membership flag: -1 means not listed. Roots have no parent list,
// so they stay at -1 even while active.
void Transform::SyncActiveSlot() {
    const bool wanted = _parent && _owner->activeInHierarchy();
    if (wanted == (_activeSlot >= 0)) return;
    if (wanted) {
        _activeSlot = static_cast<int>(_parent->_activeChildren.size());
        _parent->_activeChildren.push_back(this);
    } else {
        LeaveActiveSlot();
    }
}

void Transform::LeaveActiveSlot() {
    if (_activeSlot < 0) return;
    auto& list = _parent->_activeChildren;
    Transform* last = list.back();
    // Removal without shifting: the last entry fills the gap and learns its new slot. From [A, B,
    // C], A leaving gives [C, B] with C at slot 0. When this transform is itself the last, the -1
    // written at the end must win, so it comes after.
    list[static_cast<size_t>(_activeSlot)] = last;
    last->_activeSlot = _activeSlot;
    list.pop_back();
    _activeSlot = -1;
}

void Transform::Detach() {
    if (_parent) {
        // Must run while _parent is still set, because the active list to leave belongs to it.
        LeaveActiveSlot();
        // A child is listed once: find it and close the gap (a row of blades has many siblings).
        auto& list = _parent->_children;
        list.erase(std::find(list.begin(), list.end(), this));
        _parent = nullptr;
    } else {
        _owner->world().RemoveRoot(_owner);
    }
}

// Expects a transform already out of its old list. A negative or too large index appends. Nothing
// is marked dirty here: a new transform starts dirty, and SetParent marks after attaching.
void Transform::Attach(Transform* parent, int index) {
    _parent = parent;
    auto& list = parent->_children;
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, this);
    // Room for every child to be active, taken when the children's list grows anyway.
    if (parent->_activeChildren.capacity() < list.capacity()) parent->_activeChildren.reserve(list.capacity());
    SyncActiveSlot();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(this)) {
        log::Error("SetParent: '{}' cannot become a child of its own descendant '{}'", _owner->name(),
                   parent->_owner->name());
        return;
    }
    // The world pose has to be read before Detach cuts the link to the old parent, or it would
    // lack that parent's share.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    // Also read before Detach, since RemoveRoot clears the owner's scene.
    Scene* scene = _owner->scene();
    Detach();
    if (parent) {
        Attach(parent, -1);
    } else {
        _owner->world().AddRoot(scene, _owner);
    }
    if (worldPositionStays) {
        if (parent) {
            _localPosition = parent->InverseTransformPoint(worldPos);
            _localRotation = glm::inverse(parent->rotation()) * worldRot;
            const glm::vec3 ps = parent->lossyScale();
            // Divided axis by axis: world scale 2 under a parent scale of 4 gives 0.5 locally. A
            // parent axis of 0 gives 0 instead of a division by zero.
            _localScale = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                    ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    MarkDirty();
    // Hooks run only when the move crosses between active and inactive; going from one active
    // parent to another triggers neither call.
    const bool was = _owner->activeInHierarchy();
    _owner->RefreshActive(parent ? parent->_owner->activeInHierarchy() : true);
    const bool now = _owner->activeInHierarchy();
    if (was && !now) _owner->world().DeactivateTree(_owner);
    if (!was && now) _owner->world().ActivateTree(_owner);
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    _localPosition = p;
    _localRotation = r;
    MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return ToEulerDegrees(_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEulerDegrees(degrees)); }

glm::vec3 Transform::position() const {
    if (!_parent) return _localPosition;
    if (!_dirty && _owner->activeInHierarchy()) return glm::vec3(_world[3]);
    // A moved transform's place needs only its parent's matrix (the same sums as its own matrix's
    // last column); its own matrix is built when something asks for it.
    return AffinePoint(_parent->localToWorldMatrix(), _localPosition);
}

void Transform::SetPosition(const glm::vec3& p) { SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p); }

// Each ancestor's rotation is multiplied on the left, so the local turn applies first and the
// root's last. Scale plays no part.
glm::quat Transform::rotation() const {
    glm::quat r = _localRotation;
    for (const Transform* t = _parent; t; t = t->_parent) r = t->_localRotation * r;
    return r;
}

void Transform::SetRotation(const glm::quat& r) {
    SetLocalRotation(_parent ? glm::inverse(_parent->rotation()) * r : r);
}

glm::vec3 Transform::eulerAngles() const { return ToEulerDegrees(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEulerDegrees(degrees)); }

// Multiplies scales per axis and leaves rotations out: a local 2 under a parent 3 gives 6.
glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent) s *= t->_localScale;
    return s;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    // A move marks only active children, so an inactive transform cannot know whether an ancestor
    // has moved and must rebuild.
    const bool trusted = _owner->activeInHierarchy();
    if (_dirty || !trusted) {
        if (_localRotation == glm::quat(1, 0, 0, 0)) {
            // Unturned (a model's body, its empty holders, a part its clip only lifts): the parent's
            // columns scaled, with no rotation matrix made nor multiplied.
            if (_parent) {
                const glm::mat4& p = _parent->localToWorldMatrix();
                _world[0] = glm::vec4(glm::vec3(p[0]) * _localScale.x, 0);
                _world[1] = glm::vec4(glm::vec3(p[1]) * _localScale.y, 0);
                _world[2] = glm::vec4(glm::vec3(p[2]) * _localScale.z, 0);
                _world[3] = glm::vec4(AffinePoint(p, _localPosition), 1);
            } else {
                _world = glm::mat4(1);
                _world[0][0] = _localScale.x;
                _world[1][1] = _localScale.y;
                _world[2][2] = _localScale.z;
                _world[3] = glm::vec4(_localPosition, 1);
            }
            // Stays dirty while inactive, so the next read rebuilds again. When it does turn
            // clean, the parent was brought up to date just above, which keeps the rule that a
            // clean child has clean ancestors.
            _dirty = !trusted;
            return _world;
        }
        // T * R * S built directly: the columns of R scaled, the translation in the last column.
        const glm::mat3 r = glm::mat3_cast(_localRotation);
        glm::mat4 local(1);
        local[0] = glm::vec4(r[0] * _localScale.x, 0);
        local[1] = glm::vec4(r[1] * _localScale.y, 0);
        local[2] = glm::vec4(r[2] * _localScale.z, 0);
        local[3] = glm::vec4(_localPosition, 1);
        if (_parent) {
            // Both are affine: the last row stays (0, 0, 0, 1), so the product needs only its top three rows.
            const glm::mat4& p = _parent->localToWorldMatrix();
            const glm::mat3 pr(p);
            _world[0] = glm::vec4(pr * glm::vec3(local[0]), 0);
            _world[1] = glm::vec4(pr * glm::vec3(local[1]), 0);
            _world[2] = glm::vec4(pr * glm::vec3(local[2]), 0);
            _world[3] = glm::vec4(pr * _localPosition + glm::vec3(p[3]), 1);
        } else {
            _world = local;
        }
        _dirty = !trusted;
    }
    return _world;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
    // _dirty is tested as well because an inactive transform keeps it set, and its inverse must
    // then be redone even when _inverseDirty is false.
    if (_inverseDirty || _dirty) {
        _inverseWorld = glm::affineInverse(localToWorldMatrix());
        _inverseDirty = false;
    }
    return _inverseWorld;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return AffinePoint(localToWorldMatrix(), p); }

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return AffinePoint(worldToLocalMatrix(), p); }

// Multiplied on the right, so the turn is about the object's own axes, not its parent's.
void Transform::Rotate(const glm::vec3& eulerDegrees) {
    SetLocalRotation(_localRotation * FromEulerDegrees(eulerDegrees));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    // The limit is on the squared distance, so a target nearer than about 1e-6 units gives no
    // usable direction and the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    glm::vec3 up = worldUp;
    const glm::vec3 n = glm::normalize(dir);
    // When the view runs along the up vector their cross product vanishes and no sideways axis can
    // be made, so Z stands in as up.
    if (std::abs(glm::dot(n, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    // The left-handed variant points +Z at the target, matching forward().
    SetRotation(glm::quatLookAtLH(n, up));
}

// A move reaches only the active part of the subtree (a pooled object holds many inactive models);
// an inactive transform never trusts its cache, and one that becomes active is marked afresh.
void Transform::MarkSubtreeDirty() {
    _dirty = true;
    // MarkDirty raises each child's version and stops at children already dirty, so several moves
    // in a row walk the subtree once.
    for (Transform* c : _activeChildren) c->MarkDirty();
}

void Transform::Watch() {
    // Stops at 0xffff instead of wrapping to 0, which would switch counting off for those still
    // watching.
    if (_watchers != 0xffff) ++_watchers;
    CountWatchedMove();
}

void Transform::CountWatchedMove() { ++_owner->_world->_watchedMoves; }

void Transform::MarkActiveDirty() {
    ++_worldVersion;
    if (_watchers) CountWatchedMove();
    _inverseDirty = true;
    _dirty = true;
    // Goes down without testing _dirty, unlike MarkDirty, which would stop at the first transform
    // that is already dirty.
    for (Transform* c : _activeChildren) c->MarkActiveDirty();
}

}  // namespace engine
