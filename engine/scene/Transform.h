#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent, and
// the world placement derived from the chain of parents. The hierarchy itself (parent, ordered
// children) lives here too.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/SmallObjectPool.h"

namespace engine {

class GameObject;

class Transform {
public:
    // Children in order; their storage comes from the scene's pool.
    using ChildList = std::vector<Transform*, PoolAllocator<Transform*>>;

    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    // For weak references (Ref<Transform>): a transform lives exactly as long as its object.
    const std::shared_ptr<bool>& AliveToken() const;

    // Local placement.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        offsetKept_ = false;
        MarkMoved();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q.Normalized();
        MarkWorldDirty();
    }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) {
        localRotation_ = Quat::Euler(e);
        MarkWorldDirty();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        MarkWorldDirty();
    }

    // World placement. Scale composes component-wise (no shear), which is all a 2D scene needs.
    // Kept from the last read until this transform or one above it changes, so a read costs one
    // multiplication chain per change rather than one per call.
    Vec3 position() const {
        UpdateWorld();
        return worldPosition_;
    }
    void SetPosition(Vec3 p);
    Quat rotation() const {
        UpdateWorld();
        if (!rotationValid_) RecomputeRotation();
        return worldRotation_;
    }
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Vec3 lossyScale() const {
        UpdateWorld();
        return worldScale_;
    }
    // Changes each time the world placement is worked out again, after a change here or above
    // (brings it up to date): a key for what is derived from the world position and scale.
    uint64_t worldVersion() const {
        UpdateWorld();
        return worldVersion_;
    }

    // A placement that neither turns nor scales (the common case) moves a point only by its
    // position: inline, with exactly the bits the full formulas give.
    Vec3 TransformPoint(Vec3 local) const {
        return IsPlain() && PassesUnchanged(local) ? worldPosition_ + local : TransformPointTurned(local);
    }
    Vec3 InverseTransformPoint(Vec3 world) const {
        if (IsPlain()) {
            const Vec3 d = world - worldPosition_;
            if (PassesUnchanged(d)) return d;
        }
        return InverseTransformPointTurned(world);
    }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Moves this object under `parent` (nullptr: the scene root). With worldPositionStays the
    // world placement is kept and the local one recomputed; otherwise the local one is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const ChildList& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    // Moves this object to position `index` among its siblings (clamped).
    void SetSiblingIndex(int index);
    int GetSiblingIndex() const;
    // First direct child with that name, or nullptr.
    Transform* Find(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class Scene;
    friend class GameObject;
    // Marks this transform and everything below it for recomputation: MarkWorldDirty all of the
    // world placement, MarkMoved only the positions (a move turns and scales nothing, so the world
    // rotations and scales below are kept). A dirty transform's descendants are always dirty in the
    // same way too, so marking stops at the first one already marked.
    void MarkWorldDirty() {
        if (frameDirty_) return;
        frameDirty_ = worldDirty_ = true;
        for (Transform* c : children_) c->MarkWorldDirty();
    }
    void MarkMoved() {
        if (worldDirty_) return;
        worldDirty_ = true;
        for (Transform* c : children_) c->MarkMoved();
    }
    void UpdateWorld() const {
        if (worldDirty_) RecomputeWorld();
    }
    void RecomputeWorld() const;
    void RecomputeRotation() const;
    // The world rotation has no turn and the world scale is exactly one (brings both up to date).
    bool IsPlain() const {
        UpdateWorld();
        if (!rotationValid_) RecomputeRotation();
        return plain_;
    }
    void UpdatePlain() const;
    Vec3 TransformPointTurned(Vec3 local) const;
    Vec3 InverseTransformPointTurned(Vec3 world) const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    ChildList children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::One();
    // The world placement derived from the locals and the parents (valid while !worldDirty_).
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_ = Vec3::One();
    mutable bool worldDirty_ = true;
    // The world rotation and scale are to be worked out again too (implies worldDirty_).
    mutable bool frameDirty_ = true;
    // The local position turned and scaled by the parent (the world position less the parent's),
    // kept while neither it nor the parent's rotation and scale change: a moving parent moves its
    // children by one addition each.
    mutable Vec3 offset_{};
    mutable bool offsetKept_ = false;
    mutable uint64_t worldVersion_ = 0;  // counts recomputations
    // The world rotation is worked out only when asked for (most moving objects are leaves whose
    // rotation nothing reads during a frame).
    mutable bool rotationValid_ = false;
    // Valid with the rotation: see IsPlain().
    mutable bool plain_ = false;
};

}  // namespace engine
