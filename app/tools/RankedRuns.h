#pragma once
// Every run of an online game played on a ticket, recorded and handed to the online games service
// when it is over, so the server can play it again and rank it.
//
// A run is one scene load: from the load to the frame whose end loads the scene again (the
// restart), or to the quit. At each load (OnSceneLoad, from the session's beforeEachLoad) the run that was
// going ends, and the next begins on a spare ticket (OnlineGamesService::TakeTicket):
//   - the engine's state is put back to a fresh start on the ticket's seed, and the wall clock
//     follows the frames from the ticket's clock, so the run is the one a fresh session of the
//     same header plays (which is what the server does);
//   - the replay (app/tools/Replay.h) is written in memory as the frames go: the header (the
//     ticket's seed, clock and ad settings, 1/60 s frames, the screen, the games settings, the
//     store as the scene loads), every touch and screen change with its frame.
// With no ticket (offline since before the first run, tickets used up), the run is played as
// usual and not recorded. A run whose last frame shows a game over is submitted with its points;
// one cut off by a quit mid-play, or by a new load before its game over, is dropped (the server
// would refuse it, and it has nothing to rank).
//
// A daily-climb session plays one run on the ticket it was given (PlayOnly) and records no other.
//
// A look-away that paused the run (GameSession::LookAway was true) is recorded as a line of its
// frame, so the server pauses the run there too and the touches on the pause screen mean what
// they meant.
//
// It is the touch source of the session (wrapping the host's), so it sees every frame's touches.
// Recording a touch allocates nothing until the run's buffer (1 MiB ahead) is full.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePersistence.h"

namespace hop {
class GameManager;
class PlayerManager;
}  // namespace hop

namespace hop::app {

class GameSession;

// A daily run starts from an empty store, as the board plays it; the player's sound switches
// ("SoundOff", "MusicOff"), which change nothing of a run, are carried into it from `progress`
// once its recording has begun (after RankedRuns::OnSceneLoad), so the run sounds as the player
// chose.
void CarrySoundSwitches(engine::StorePersistence& progress, engine::KeyValueStore& daily);

class RankedRuns final : public engine::TouchSource {
public:
    // `online` is not owned and must outlive this; `host` names the recorder in the header.
    RankedRuns(engine::OnlineGamesService& online, std::string host, std::string gamesSettings);

    void SetInner(engine::TouchSource* inner) { inner_ = inner; }
    // The next load's run is played on `ticket` (a daily climb's) and no later load is recorded.
    void PlayOnly(engine::RunTicket ticket);
    // The host paused the run because the player looked away, after the frame just played.
    void LookAway();
    // Before every scene build: ends the run that was going, begins the next.
    void OnSceneLoad(GameSession& session);
    // At quit, before the quit steps: the run that was going ends with the last frame played.
    void Finish();
    void Poll(double now, std::vector<engine::Touch>& out) override;

    bool recording() const { return ticket_.has_value(); }
    uint64_t runsSubmitted() const { return submitted_; }
    // The replay of the run being recorded, as far as it goes (tests).
    const std::string& text() const { return text_; }

private:
    void End(uint64_t frames, bool endedByLoad);
    void Note(uint64_t frame);

    engine::OnlineGamesService& online_;
    std::string host_, gamesSettings_;
    engine::TouchSource* inner_ = nullptr;
    std::optional<engine::RunTicket> ticket_, given_;
    bool takeTickets_ = true;
    bool lookAwayDue_ = false;
    std::string text_;
    uint64_t touches_ = 0;
    int width_ = 0, height_ = 0;
    // Where the current frame's lines begin, so a run can end before them.
    uint64_t frame_ = 0;
    size_t frameStart_ = 0;
    uint64_t touchesAtFrameStart_ = 0;
    // The state at the end of the frame before the current one.
    engine::Ref<GameManager> game_;
    engine::Ref<PlayerManager> player_;
    engine::Scene* scene_ = nullptr;
    int points_ = 0;
    bool over_ = false;
    uint64_t submitted_ = 0;
};

}  // namespace hop::app
