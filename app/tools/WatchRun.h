#pragma once
// Watching a recorded run in the game: the replay plays in a game session of its own, on the
// host's screen and speakers, at 1x, 2x or 4x, with its controls on screen (the speeds and Back,
// in a bar at the bottom). The store is kept in memory, so the player's progress is untouched.
//
// The host's touches go to the controls only; the run plays its own recorded touches. Like any
// session it cannot live beside another: the host ends the player's session before it makes a
// WatchRun, and builds the player's session again once Step() returns false (Back was pressed).
//
//   std::optional<WatchRun> watch;  watch.emplace(parts, touches, replay);
//   while (watch->Step()) ... present ...;  watch.reset();  ... the player's session again ...
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameSession.h"
#include "app/tools/Replay.h"
#include "app/tools/ReplaySession.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace engine {
class UIImage;
}
namespace hop {
class GameManager;
}

namespace hop::app {

class WatchRun {
public:
    static constexpr int kSpeeds[] = {1, 2, 4};

    // `host`: the host's renderer and audio device (its clock, touches and stores are not used:
    // the run keeps its own step, touches and store). `touches`: the host's live touches, for the
    // controls. Both outlive the WatchRun.
    WatchRun(const SessionParts& host, int hostWidth, int hostHeight, engine::TouchSource& touches,
             std::shared_ptr<const Replay> replay);
    ~WatchRun();
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    // One frame of the host: the controls take its touches, then the run plays `speed()` of its
    // frames (only the last is drawn), or, once it is over, its last frame is drawn again. False
    // once Back was pressed (or the run quit).
    bool Step();
    // Drawn at the next Step: the speed buttons and Back, as a press does it.
    void SetSpeed(int speed);
    // The host's screen in pixels (the run keeps its recorded one; its picture is fitted in).
    void SetHostSize(int width, int height);
    void Back() { back_ = true; }

    int speed() const { return speed_; }
    bool over() const { return session_->steps() >= replay_->frames; }
    // The run's points as far as it has played. A run that ends with its restart (the frame whose
    // end loads the scene again, as a posted run may) keeps the points that frame began from: the
    // new scene's are not the run's.
    int points() const { return points_; }
    GameSession& session() { return *session_; }
    const Replay& replay() const { return *replay_; }

private:
    // Draws only the frames it is told to, through the host's device, with the recorded screen
    // fitted into the host's (scaled to fit, centred, the margins in black).
    class SomeFrames final : public engine::RenderDevice {
    public:
        engine::RenderDevice* device = nullptr;
        bool drawing = true;
        int hostWidth = 1, hostHeight = 1;
        bool WantsFrame() const override { return drawing && device && device->WantsFrame(); }
        void Draw(const engine::DrawList& frame) override;
        // The host's pixel (from the bottom-left) on the recorded screen.
        engine::Vec2 ToRecorded(engine::Vec2 host) const;

    private:
        float scale_ = 1, left_ = 0, top_ = 0;
        engine::DrawList fitted_;
    };
    void BuildControls(engine::Scene& scene);
    void FindControls();
    void ShowSpeed();
    void Touch(const engine::Touch& touch);

    std::shared_ptr<const Replay> replay_;
    engine::TouchSource& hostTouches_;
    engine::FixedStepClock clock_;
    ReplayTouchSource recorded_;
    SomeFrames frames_;
    std::unique_ptr<GameSession> session_;
    std::vector<engine::Touch> touches_;
    struct Control {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::UIImage> image;
        int speed = 0;  // 0: Back
    };
    std::vector<Control> controls_;
    engine::Ref<engine::GameObject> endLabel_;
    engine::Ref<GameManager> game_;
    int points_ = 0;
    int speed_ = 1;
    bool back_ = false;
    bool quit_ = false;
};

// Where a board asks its host to watch a row's run: the bytes are checked where they arrive (any
// thread: a request and the host's take are locked), the host takes the run between its frames.
class WatchRequests {
public:
    // The replay's bytes as the server sent them; false with `error` when they are refused
    // (bounded and checked as ParseOutsideReplay does).
    bool Request(std::string_view bytes, std::string& error);
    // A run already read (a file the player chose); bounded the same.
    bool Request(Replay replay, std::string& error);
    // The run asked for last, once; null when none is waiting.
    std::shared_ptr<const Replay> Take();

private:
    std::mutex mutex_;
    std::shared_ptr<const Replay> pending_;
};

}  // namespace hop::app
