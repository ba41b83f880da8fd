/*
 * Creates the shared mixer on the first call and copies a component setting by setting; a copy
 * joins the mixer in its own Awake.
 */
#include "engine/audio/AudioSourceComponent.h"

namespace engine {

AudioMixer& MainMixer() {
    static AudioMixer mixer;
    return mixer;
}

AudioSourceComponent::AudioSourceComponent(const AudioSourceComponent& o) : Component(o), source(o.source.name()) {
    source.SetClip(o.source.clip());
    source.SetVolume(o.source.volume());
    source.SetPitch(o.source.pitch());
    source.SetLoop(o.source.loop());
}

}  // namespace engine
