#pragma once
// An audio source as a scene component: it plays into the process's mixer while its object lives,
// and stops when its object is deactivated.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"

namespace engine {

// The one mixer the backends pull samples from.
AudioMixer& MainMixer();

class AudioSourceComponent : public Component {
    HS_COMPONENT(AudioSourceComponent)
public:
    AudioSourceComponent() = default;
    // Copies the settings (clip, volume, pitch, loop, name), not the playback state.
    AudioSourceComponent(const AudioSourceComponent& o);

    AudioSource source;

    void Awake() override { MainMixer().Register(source); }
    void OnDisable() override { source.Stop(); }
    void OnDestroy() override { MainMixer().Unregister(source); }
};

}  // namespace engine
