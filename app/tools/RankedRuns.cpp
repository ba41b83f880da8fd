#include "app/tools/RankedRuns.h"

#include <cinttypes>
#include <cstdio>

#include "app/session/GameSession.h"
#include "app/tools/Replay.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/state/EngineState.h"
#include "engine/base/Json.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"

namespace hop::app {

namespace {

using json = engine::Json;

constexpr size_t kBufferAhead = 1u << 20;

const char* PhaseName(engine::TouchPhase p) {
    switch (p) {
        case engine::TouchPhase::Began: return "began";
        case engine::TouchPhase::Moved: return "moved";
        case engine::TouchPhase::Stationary: return "stationary";
        case engine::TouchPhase::Ended: return "ended";
        case engine::TouchPhase::Canceled: return "canceled";
    }
    return "began";
}

// The replay's end-line checksum: FNV-1a 64 of every byte before it.
uint64_t Fnv(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

void CarrySoundSwitches(engine::StorePersistence& progress, engine::KeyValueStore& daily) {
    engine::KeyValueStore player(progress);
    for (const char* key : {"SoundOff", "MusicOff"})
        if (player.HasKey(key)) daily.SetInt(key, player.GetInt(key, 0));
}

RankedRuns::RankedRuns(engine::OnlineGamesService& online, std::string host, std::string gamesSettings)
    : online_(online), host_(std::move(host)), gamesSettings_(std::move(gamesSettings)) {}

void RankedRuns::OnSceneLoad(GameSession& session) {
    End(engine::Time::Main().frameCount(), true);
    scene_ = &session.scene();
    game_.reset();
    player_.reset();
    points_ = 0;
    over_ = false;
    lookAwayDue_ = false;
    if (given_) {
        ticket_ = std::move(given_);
        given_.reset();
    } else if (takeTickets_) {
        ticket_ = online_.TakeTicket();
    }
    if (!ticket_) return;
    int64_t clock = 0;
    if (!ParseWallClock(ticket_->clock, clock)) {
        engine::Log::Warning("online board: a ticket with an unreadable clock is not used");
        ticket_.reset();
        return;
    }
    // The run as a fresh session on the ticket plays it.
    width_ = engine::Screen::width();
    height_ = engine::Screen::height();
    engine::ResetEngineState(ticket_->seed, width_, height_);
    UseSteppedWallClock(clock);
    json store = json::object();
    for (const auto& [key, value] : session.store().All()) {
        if (auto* i = std::get_if<int>(&value)) store[key] = *i;
        else store[key] = std::get<std::string>(value);
    }
    const json header = {{"format", "hopscale-replay"}, {"version", kReplayVersion}, {"host", host_},
                         {"seed", ticket_->seed},      {"dt", 1.0 / 60.0},         {"screen", {width_, height_}},
                         {"clock", ticket_->clock},    {"ads", ticket_->ads},      {"games", gamesSettings_},
                         {"store", store}};
    const json known = json::Parse(ticket_->store);
    if (store != known) {
        // Which keys, for the log (their values are the player's progress, not the log's).
        std::string keys;
        auto differs = [&](const std::string& key) {
            const bool inA = store.contains(key), inB = known.is_object() && known.contains(key);
            return inA != inB || (inA && store[key] != known[key]);
        };
        for (auto it = store.begin(); it != store.end(); ++it)
            if (differs(it.key())) keys += (keys.empty() ? "" : ", ") + it.key();
        if (known.is_object())
            for (auto it = known.begin(); it != known.end(); ++it)
                if (!store.contains(it.key())) keys += (keys.empty() ? "" : ", ") + it.key();
        engine::Log::Info("online board: this run starts from other progress than the server knows (" + keys + ")");
    }
    text_.clear();
    text_.reserve(kBufferAhead);
    // Appended into the reserved buffer (an assignment would take the dump's own small one).
    text_.append(header.dump(-1, ' ', false, json::error_handler_t::replace));
    text_ += '\n';
    touches_ = touchesAtFrameStart_ = 0;
    frame_ = 0;
    frameStart_ = text_.size();
}

void RankedRuns::PlayOnly(engine::RunTicket ticket) {
    given_ = std::move(ticket);
    takeTickets_ = false;
}

void RankedRuns::LookAway() {
    if (ticket_) lookAwayDue_ = true;
}

void RankedRuns::Note(uint64_t frame) {
    if (frame == frame_) return;
    frame_ = frame;
    frameStart_ = text_.size();
    touchesAtFrameStart_ = touches_;
    // The state the previous frame ended in.
    if (!game_) game_ = scene_->FindFirstActive<GameManager>();
    if (!player_) player_ = scene_->FindFirstActive<PlayerManager>();
    points_ = game_ ? game_->GetPoint() : 0;
    over_ = player_ && player_->isGameOver;
}

void RankedRuns::Poll(double now, std::vector<engine::Touch>& out) {
    const size_t first = out.size();
    if (inner_) inner_->Poll(now, out);
    if (!ticket_) return;
    const uint64_t frame = engine::Time::Main().frameCount();
    Note(frame);
    char line[160];
    if (lookAwayDue_) {
        // Played just before this frame, as the recording host paused it.
        lookAwayDue_ = false;
        const int n = std::snprintf(line, sizeof line, "{\"frame\":%" PRIu64 ",\"look_away\":true}\n", frame);
        text_.append(line, static_cast<size_t>(n));
    }
    if (engine::Screen::width() != width_ || engine::Screen::height() != height_) {
        width_ = engine::Screen::width();
        height_ = engine::Screen::height();
        const int n = std::snprintf(line, sizeof line, "{\"frame\":%" PRIu64 ",\"screen\":[%d,%d]}\n", frame, width_, height_);
        text_.append(line, static_cast<size_t>(n));
    }
    for (size_t i = first; i < out.size(); ++i) {
        const engine::Touch& t = out[i];
        // %.9g keeps every bit of a float.
        const int n = std::snprintf(line, sizeof line,
                                    "{\"frame\":%" PRIu64 ",\"finger\":%d,\"phase\":\"%s\",\"x\":%.9g,\"y\":%.9g}\n", frame,
                                    t.fingerId, PhaseName(t.phase), static_cast<double>(t.position.x),
                                    static_cast<double>(t.position.y));
        if (n > 0 && n < static_cast<int>(sizeof line)) {
            text_.append(line, static_cast<size_t>(n));
            ++touches_;
        }
    }
}

void RankedRuns::Finish() {
    if (!ticket_) return;
    // The frame just played is the last: its end is the state now.
    const uint64_t frames = engine::Time::Main().frameCount();
    if (game_) points_ = game_->GetPoint();
    if (player_) over_ = player_->isGameOver;
    frame_ = frames + 1;  // nothing of a later frame to leave out
    End(frames, false);
}

void RankedRuns::End(uint64_t frames, bool endedByLoad) {
    if (!ticket_) return;
    engine::RunTicket ticket = std::move(*ticket_);
    ticket_.reset();
    const int points = points_;
    const bool over = over_;
    // A run ended by a load ends with the frame whose end loads the scene again (the restart's
    // writes, the background colour among them, are then the run's, as the next run's store has
    // them). Its points and game over are the ones that frame began from: the restart's wipe
    // changes neither.
    (void)endedByLoad;
    if (!over || frames == 0) {
        engine::Log::Info("online board: a run that did not end in a game over is not posted");
        return;
    }
    char end[160];
    const int n = std::snprintf(end, sizeof end, "{\"end\":true,\"frames\":%" PRIu64 ",\"touches\":%" PRIu64
                                ",\"check\":\"%016" PRIx64 "\"}\n", frames, touches_, Fnv(text_));
    text_.append(end, static_cast<size_t>(n));
    online_.SubmitRun(ticket, points, std::move(text_));
    text_ = std::string();
    ++submitted_;
}

}  // namespace hop::app
