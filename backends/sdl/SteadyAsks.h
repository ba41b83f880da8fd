#pragma once
// Which keys (a size, a size and a tint) have been asked for in every frame of the last few. The
// renderer makes a copy of its own for a key only once it holds, so animations that change a size
// or a colour every frame do not make copies they throw away at once.
#include <array>
#include <cstdint>

namespace engine::sdl {

class SteadyAsks {
public:
    // Notes `key` asked for in `frame`; true once it has been asked for in every one of the last
    // `frames` frames, this one included. Eight keys are remembered: a new one takes the place of
    // the one asked for longest ago.
    bool Ask(uint64_t key, uint64_t frame, uint64_t frames) {
        size_t oldest = 0;
        for (size_t i = 0; i < asked_.size(); ++i) {
            Asked& a = asked_[i];
            if (a.key == key) {
                if (a.last + 1 < frame) a.first = frame;
                a.last = frame;
                return frame - a.first >= frames - 1;
            }
            if (a.last < asked_[oldest].last) oldest = i;
        }
        asked_[oldest] = {key, frame, frame};
        return false;
    }

private:
    struct Asked {
        uint64_t key = 0, first = 0, last = 0;  // asked for in every frame from `first` to `last`
    };
    std::array<Asked, 8> asked_{};
};

}  // namespace engine::sdl
