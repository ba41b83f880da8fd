/*
 * Forwards a component's requests to its owner object and, through it, to the scene and the
 * scene's routine scheduler. The forwarding calls need an attached component, because owner_ stays
 * null until GameObject::Attach sets it.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() { *alive_ = false; }

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // Until the component is awake on an active object, only the flag is stored and no enable or
    // disable step runs.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) {
        enabled_ = enabled;
        return;
    }
    if (enabled) {
        enabled_ = true;
        owner_->scene().EnableComponent(*this);
    } else {
        // The flag drops after the call, so the scene's disable steps still see the component as
        // enabled.
        owner_->scene().DisableComponent(*this);
        enabled_ = false;
    }
}

void Component::Invoke(std::string_view method, float delaySeconds) {
    owner_->scene().routines().Invoke(this, method, delaySeconds);
}
void Component::CancelInvoke() { owner_->scene().routines().CancelInvokes(this); }
bool Component::IsInvoking(std::string_view method) const {
    return owner_->scene().routines().IsInvoking(this, method);
}
bool Component::CallByName(std::string_view) { return false; }

bool Component::StartRoutine(Routine r) { return owner_->scene().routines().Start(this, std::move(r)); }

void Component::StopAllRoutines() { owner_->scene().routines().StopAll(this); }

}  // namespace engine
