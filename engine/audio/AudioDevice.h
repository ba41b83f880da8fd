#pragma once
// The narrow interface an audio backend implements. Backends only output: all mixing happens in
// AudioMixer, so the game sounds the same everywhere.
namespace engine {

class AudioMixer;

// An audio output. While open it asks the mixer for interleaved float frames whenever it needs
// them (a hardware callback, or once per game frame for the headless recorder) and sends them out.
// The mixer and sources have no lock: a device that pulls on its own thread must hold the lock the
// game holds while it uses its sources.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Starts output at `sampleRate` frames per second with `channels` (1 or 2) interleaved samples
    // per frame, pulling from `mixer`, which must outlive the open device. An open device is closed
    // first. Returns false, with a logged message, when the device cannot be opened.
    virtual bool Open(AudioMixer& mixer, int sampleRate, int channels) = 0;
    // Stops output and lets go of the mixer. Closing a closed device does nothing.
    virtual void Close() = 0;
    // Held by the game around each of its frames: a device that pulls on its own thread takes it
    // too. A device that pulls on the game's thread needs none.
    virtual void Lock() {}
    virtual void Unlock() {}
};

}  // namespace engine
