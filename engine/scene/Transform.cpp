#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {

const std::shared_ptr<bool>& Transform::AliveToken() const { return owner_->AliveToken(); }

// The world rotation and scale come from the parent's and the local ones alone, and so does the
// offset from the parent's position: after a move above they are kept as they are (the same
// inputs give the same bits), and the position is the parent's plus the offset, as
// parent_->TransformPoint(localPosition_) adds them.
void Transform::RecomputeWorld() const {
    ++worldVersion_;
    if (parent_) {
        parent_->UpdateWorld();
        if (frameDirty_) {
            worldScale_ = parent_->worldScale_.Scaled(localScale_);
            rotationValid_ = false;
            offsetKept_ = false;
        }
        if (!offsetKept_) {
            offset_ = parent_->IsPlain() && PassesUnchanged(localPosition_)
                          ? localPosition_
                          : parent_->rotation().Rotate(localPosition_.Scaled(parent_->worldScale_));
            offsetKept_ = true;
        }
        worldPosition_ = parent_->worldPosition_ + offset_;
    } else {
        worldPosition_ = localPosition_;
        if (frameDirty_) {
            worldRotation_ = localRotation_;
            worldScale_ = localScale_;
            rotationValid_ = true;
            UpdatePlain();
        }
    }
    worldDirty_ = frameDirty_ = false;
}

void Transform::RecomputeRotation() const {
    worldRotation_ = (parent_->rotation() * localRotation_).Normalized();
    rotationValid_ = true;
    UpdatePlain();
}

// A scale of exactly one multiplies and divides finite values without changing a bit, and a
// rotation without a turn passes them through (Quat::Rotate), so the full formulas reduce to the
// position's sum or difference for the points that PassesUnchanged.
void Transform::UpdatePlain() const {
    const Vec3 s = worldScale_;
    const uint32_t one = FloatBits(1.0f);
    plain_ = worldRotation_.NoTurn() && FloatBits(s.x) == one && FloatBits(s.y) == one && FloatBits(s.z) == one;
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    offsetKept_ = false;
    MarkMoved();
}

void Transform::SetRotation(Quat q) {
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized();
    MarkWorldDirty();
}

Vec3 Transform::TransformPointTurned(Vec3 local) const {
    return position() + rotation().Rotate(local.Scaled(lossyScale()));
}

Vec3 Transform::InverseTransformPointTurned(Vec3 world) const {
    return rotation().Inverse().Rotate(world - position()).Divided(lossyScale());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    MarkWorldDirty();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        localScale_ = parent_ ? ws.Divided(parent_->lossyScale()) : ws;
    }
    owner_->RefreshActiveInHierarchy();
    owner_->OnHierarchyActiveMaybeChanged(wasActive);
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    if (index < 0) index = 0;
    if (index > static_cast<int>(sib.size())) index = static_cast<int>(sib.size());
    sib.insert(sib.begin() + index, this);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children_)
        if (c->owner_->name == name) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

}  // namespace engine
