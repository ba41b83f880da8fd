#pragma once
// Sound through Web Audio: an AudioWorklet (web/page/audio-worklet.js) plays blocks of samples
// that the game's mixer makes on the game's own thread, once per frame, a little ahead of the
// audio clock. Browsers start audio only after a touch or a key: until then the context waits
// suspended and nothing is mixed. Without Web Audio or worklets the game runs silently.
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine::web {

class WebAudioDevice final : public AudioDevice {
public:
    ~WebAudioDevice() override { Close(); }

    bool Open(AudioMixer& mixer, int sampleRate, int channels) override;
    void Close() override;
    // Mixes and sends what the output needs until a little after the next frame.
    void Pump();
    // Silences the output while the page is hidden.
    void Pause(bool paused);
    bool isOpen() const { return mixer_ != nullptr; }

private:
    AudioMixer* mixer_ = nullptr;
    int rate_ = 0;
    std::vector<float> block_;
};

}  // namespace engine::web
