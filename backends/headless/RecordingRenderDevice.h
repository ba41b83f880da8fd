#pragma once
// Render device of the headless backend: draws no pixels but keeps the draw list of the last
// frame, so tests can check what is drawn and in what order.
//
//   engine::headless::RecordingRenderDevice device;
//   engine::GameLoop loop(scene, clock, &touches, &device);
//   loop.Frame();
//   const engine::DrawList& frame = device.last();  // items in drawing order
#include <cstdint>

#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"

namespace engine::headless {

class RecordingRenderDevice final : public RenderDevice {
public:
    void Draw(const DrawList& frame) override {
        last_.CopyFrom(frame);
        ++frames_;
    }
    // The list of the frame drawn last (empty before the first).
    const DrawList& last() const { return last_; }
    uint64_t framesDrawn() const { return frames_; }

private:
    DrawList last_;
    uint64_t frames_ = 0;
};

}  // namespace engine::headless
