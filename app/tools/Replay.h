#pragma once
// Recorded plays: what a run started from and every touch the game was given, so that the same
// play can be run again exactly, in the window or headless.
//
// The file is JSON Lines, one object per line:
//
//   {"format":"hopscale-replay","version":1,"host":"sim","seed":7,"dt":0.016666666666666666,
//    "screen":[1080,1920],"clock":"2026-01-01T12:00:00","ads":"init=ok,...","games":"signin=ok,...",
//    "store":{"DIAMOND":120,"MASK":2}}
//   {"frame":31,"finger":0,"phase":"began","x":270,"y":960}
//   {"frame":32,"finger":0,"phase":"ended","x":270,"y":960}
//   {"frame":90,"screen":[1080,1800]}
//   {"frame":240,"look_away":true}
//   {"end":true,"frames":600,"touches":2,"check":"5f0c6a3e9d1b2a47"}
//
// The header gives the run's seed, frame step, screen size in pixels, the wall clock at start (the
// clock then follows the frames), the ad and games services' settings texts and the store's
// contents before the scene loaded (integers and texts). Each touch line is one touch as the
// touch source handed it to the game in that frame (frames count from 1, in order; touches of one
// frame in their order). A screen line is a new screen size from that frame on. A look-away line
// is the player looking away (the app hidden or out of focus) just before that frame, which paused
// the run: a replay pauses it there too, or the touches after it would play a different game. The end line
// counts the frames run and the touch lines, and carries an FNV-1a 64 checksum of every byte
// before it, so a damaged or cut file is refused rather than played differently.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tools/OptionFiles.h"
#include "engine/input/Input.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "engine/store/KeyValueStore.h"

namespace hop::app {

constexpr int kReplayVersion = 1;

struct ReplayHeader {
    std::string host;  // who recorded it ("sim", "desktop"); informative
    uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    int width = 1080, height = 1920;
    std::string clock = "2026-01-01T12:00:00";
    std::string ads, games;  // settings texts (LocalAdService / LocalGamesService ParseSettings)
    engine::KeyValueStore::Entries store;
};

struct ReplayTouch {
    uint64_t frame = 0;
    engine::Touch touch;
};

struct ReplayScreen {
    uint64_t frame = 0;
    int width = 0, height = 0;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayTouch> touches;
    std::vector<ReplayScreen> screens;
    std::vector<uint64_t> lookAways;  // frames, in order
    uint64_t frames = 0;  // how many frames the recorded play ran
};

struct ReplayParse {
    std::optional<Replay> replay;  // set when the text is a whole, valid replay
    std::string error;             // otherwise what is wrong, naming the line
};

// Reads a replay from its text. Nothing outside the text is looked at.
ReplayParse ParseReplay(std::string_view text);
// The largest replay read (as for scripts: 16 MiB), checked before reading.
inline constexpr std::size_t kMaxReplayBytes = 16u * 1024u * 1024u;
// Reads a replay file (a regular file of at most kMaxReplayBytes); false with `error` when it
// cannot be read or is not a valid replay (naming it as --replay): a step outside 0.0001 to 1 s and more than 10,000,000
// frames are refused, as on the command line (app/tools/RunBounds.h).
bool LoadReplay(const std::string& path, Replay& out, std::string& error);

// Writes a replay while the play runs: the header at Begin, each touch as it is given, the end
// line at Finish. Writing a touch allocates nothing.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Opens the file (false with `error` when it cannot be written); the header follows with Begin.
    bool Open(const std::string& path, std::string& error);
    void Begin(const ReplayHeader& header);
    bool isOpen() const { return file_ != nullptr; }
    void Touch(uint64_t frame, const engine::Touch& touch);
    void Screen(uint64_t frame, int width, int height);
    // The player looked away before `frame` and the run paused (GameSession::LookAway was true).
    void LookAway(uint64_t frame);
    // Writes the end line and closes the file; false when something could not be written.
    bool Finish(uint64_t frames);

private:
    void Line(const char* text, size_t length);
    OutputFile out_;
    std::FILE* file_ = nullptr;
    uint64_t check_ = 0;
    uint64_t touches_ = 0;
    bool failed_ = false;
};

// Hands the game the touches of another source and writes each one to `writer` with its frame.
class RecordingTouchSource final : public engine::TouchSource {
public:
    RecordingTouchSource(engine::TouchSource& inner, ReplayWriter& writer) : inner_(inner), writer_(writer) {}
    void Poll(double now, std::vector<engine::Touch>& out) override;

private:
    engine::TouchSource& inner_;
    ReplayWriter& writer_;
};

// Plays a replay's touches back, each in its recorded frame, and applies its screen sizes.
class ReplayTouchSource final : public engine::TouchSource {
public:
    explicit ReplayTouchSource(const Replay& replay) : replay_(replay) {}
    void Poll(double now, std::vector<engine::Touch>& out) override;

private:
    const Replay& replay_;
    size_t nextTouch_ = 0, nextScreen_ = 0;
};

// The settings as a text that ParseSettings turns back into the same settings (over the defaults),
// for the header.
std::string FormatAdSettings(const engine::LocalAdSettings& settings);
std::string FormatGamesSettings(const engine::LocalGamesSettings& settings);

// The wall clock "YYYY-MM-DDTHH:MM:SS" as seconds (the fields read as UTC, so no time zone
// enters), and back.
bool ParseWallClock(std::string_view text, int64_t& seconds);
std::string FormatWallClock(int64_t seconds);
// The local time now, as FormatWallClock writes it.
std::string LocalWallClockNow();

// From now on the engine's wall clock reads `start` plus the whole real seconds of play
// (Time::realtimeSinceStartup, a sum of frame steps), so a play that looks at the date does the
// same on every run. A game session's engine-state scope puts the previous clock back.
void UseSteppedWallClock(int64_t start);

}  // namespace hop::app
