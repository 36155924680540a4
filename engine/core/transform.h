#pragma once
// Transform: parent, ordered children, local pose, cached world matrix.
// Children are owned by their parent's game object; moving a child moves its ownership.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

// A point through an affine matrix (last row 0, 0, 0, 1), written out: the full 4 x 4 product
// costs several times as much, and moves in the frame loop do this for every object they touch.
// Scalar loads on purpose: a matrix is often read just after it was built, and its elements are
// stored one by one, which a whole-column load would have to wait for.
inline glm::vec3 AffinePoint(const glm::mat4& m, const glm::vec3& p) {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *_owner; }

    // Hierarchy
    Transform* parent() const { return _parent; }
    // Keeps the world pose by default, like moving an object in an editor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    // Room for `count` children, so adding up to that many allocates nothing.
    void ReserveChildren(int count) {
        _children.reserve(static_cast<size_t>(count > 0 ? count : 0));
        _activeChildren.reserve(_children.capacity());
    }
    Transform* GetChild(int index) const { return _children[static_cast<size_t>(index)]; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    // Local pose
    const glm::vec3& localPosition() const { return _localPosition; }
    const glm::quat& localRotation() const { return _localRotation; }
    const glm::vec3& localScale() const { return _localScale; }
    // Inline: the herd, the tweens and the agents write hundreds of these a frame.
    void SetLocalPosition(const glm::vec3& p) {
        _localPosition = p;
        MarkDirty();
    }
    void SetLocalRotation(const glm::quat& r) {
        _localRotation = r;
        MarkDirty();
    }
    void SetLocalScale(const glm::vec3& s) {
        _localScale = s;
        MarkDirty();
    }
    void SetLocalScale(float s) { SetLocalScale(glm::vec3(s)); }
    // Both at once, marked once: a cut blade's flight moves and shrinks it every frame.
    void SetLocalPositionAndScale(const glm::vec3& p, const glm::vec3& s) {
        _localPosition = p;
        _localScale = s;
        MarkDirty();
    }
    // Degrees, applied Y then X then Z like the usual editor convention.
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World pose
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& r);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    const glm::mat4& localToWorldMatrix() const;
    // Cached like the world matrix: a column of children placed in their parent's frame inverts the
    // parent once, not once per child.
    const glm::mat4& worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

    void Translate(const glm::vec3& delta) { SetPosition(position() + delta); }
    void Rotate(const glm::vec3& eulerDegrees);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Rises each time the world matrix changes (own move, a parent's move, a re-parent), so a
    // system can tell what moved without being told.
    uint64_t worldVersion() const { return _worldVersion; }
    // Where it is kept, for a search that prefetches it.
    const void* worldVersionAddress() const { return &_worldVersion; }
    // A watched transform counts each change of its version in its world's watchedMoves(), so a
    // system keeping many (the physics keeps its statics') can tell that none of them moved with
    // one comparison. Watchers are counted; watching counts as a move, so what was read before the
    // watch began is looked at again.
    void Watch();
    void Unwatch() {
        if (_watchers > 0) --_watchers;
    }

private:
    friend class GameObject;
    friend class World;
    void MarkDirty() {
        ++_worldVersion;
        if (_watchers) [[unlikely]]
            CountWatchedMove();
        _inverseDirty = true;
        // The active subtree is dirty already when this is (a clean child implies clean ancestors).
        if (!_dirty) MarkSubtreeDirty();
    }
    void MarkSubtreeDirty();
    void CountWatchedMove();
    // Marks the subtree dirty even where it is already: it comes out of an inactive subtree, whose
    // children the moves above it have not reached.
    void MarkActiveDirty();
    void Detach();
    void Attach(Transform* parent, int index);
    // Keeps this transform in its parent's list of active children, the only ones a move reaches.
    void SyncActiveSlot();
    void LeaveActiveSlot();

    // What a move writes and a mark reads comes first, together: a herd's worth of transforms is
    // moved every frame, and each should cost as few cache lines as it can.
    GameObject* _owner;
    Transform* _parent = nullptr;
    glm::vec3 _localPosition{0};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1};
    mutable bool _dirty = true;
    mutable bool _inverseDirty = true;
    uint16_t _watchers = 0;
    int _activeSlot = -1;  // where this transform sits in its parent's _activeChildren, or -1
    uint64_t _worldVersion = 1;
    // The children active in the hierarchy, unordered: a pooled object holds many inactive models,
    // and a move would otherwise visit each of them to learn it has nothing to do.
    std::vector<Transform*> _activeChildren;
    mutable glm::mat4 _world{1};
    std::vector<Transform*> _children;
    mutable glm::mat4 _inverseWorld{1};
};

}  // namespace engine
