#pragma once
// The games service that runs on this machine: one local player, leaderboards kept in a file of
// the data folder, and a leaderboard screen of its own.
//
// - Sign-in completes after `latency` seconds, succeeding when `signInSucceeds` (a setting or a
//   test decides). Sign-out takes effect at once.
// - A score report completes after `latency` seconds. It is taken only while the player is signed
//   in and names a leaderboard; the leaderboard keeps each player's best. A board met for the
//   first time starts with the `rivals` on it, so the screen has someone to beat.
// - The state (the player, every leaderboard) is saved through a StorePersistence after every
//   change: with FileStorePersistence(dataDir, "games.json") that is an atomic, durable write
//   with a backup. A saved state that cannot be used is reported and replaced by a fresh one.
// - The leaderboard screen (ShowLeaderboardUI, signed in only) covers the whole display as a
//   full-screen overlay until its close control is used; other touches are swallowed. It fades in
//   and out over kLeaderboardFade seconds of real time (game time stands still under it) and is up
//   (Active) for as long as any of it is seen; the close control works from the first frame of the
//   fade-in and the fade-out takes no touch.
//
// Drawing: AppendDrawItems puts the open leaderboard screen into a frame's draw list. The same,
// as data (tests):
//   leaderboardScreen()  nothing once it has faded out; otherwise draw `screen` filled at
//                        `opacity`, `title` at the top, then one line per row (rank, name,
//                        score), the local player's row highlighted, `emptyText` and `emptyHint`
//                        when there are no rows, and the close control `closeButton` with
//                        `closeLabel`. Rectangles are screen pixels from the bottom-left, like
//                        touches.
//
// State file (JSON): {"version":1,"player":{"id":"...","name":"..."},
//                     "leaderboards":{"<id>":[{"id":"...","name":"...","score":N},...]}}
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/AdService.h"
#include "engine/services/DelayedTasks.h"
#include "engine/services/GamesService.h"
#include "engine/store/StorePersistence.h"

namespace engine {

struct LocalGamesSettings {
    bool signInSucceeds = true;
    double latency = 0.5;
    std::string playerId = "local-player";
    std::string playerName = "You";
    std::vector<std::pair<std::string, int64_t>> rivals = {
        {"Mara", 64}, {"Theo", 41}, {"Juno", 27}, {"Ravi", 15}, {"Lena", 8}};
    int rowsShown = 10;
    // A line under the leaderboard screen's title ("offline: ..."), or nothing.
    std::string screenNote;
};

struct LeaderboardRow {
    int rank = 0;  // 1 for the best
    std::string name;
    int64_t score = 0;
    bool localPlayer = false;
    // The verified run that set the score, when the board keeps it (it can be watched); empty
    // otherwise.
    std::string runId;
};

// Copies `from` into row `at` of `rows` (growing it), reusing the name's buffer: a screen refilled
// every frame allocates nothing once its rows exist.
void AssignLeaderboardRow(std::vector<LeaderboardRow>& rows, size_t at, const LeaderboardRow& from);

// A control of a leaderboard screen besides its close control (a period's tab, the name's).
struct ScreenButton {
    PixelRect rect;  // screen pixels from the bottom-left, like touches
    std::string label;
    bool selected = false;
};

struct LeaderboardScreenView {
    std::string title;
    // A line under the title (the player's name and rank, "offline"), or nothing.
    std::string note;
    std::string leaderboardId;
    // The top rows; the local player's row (or the rows around it) after them when it is not
    // among them. A gap in the ranks is drawn as "...".
    std::vector<LeaderboardRow> rows;
    // Rows with a run id can be pressed to watch that run: each shows a small play mark.
    bool rowsWatchable = false;
    // Drawn along the bottom, left to right.
    std::vector<ScreenButton> buttons;
    std::string emptyText, emptyHint;
    PixelRect screen;
    PixelRect closeButton;
    std::string closeLabel = "X";
    // How much of the screen is seen: rises from 0 to 1 as it fades in, falls back as it fades out.
    float opacity = 1;
    // False once its close control has been used (it is fading out).
    bool open = true;
};

// Seconds the leaderboard screen takes to fade in, and to fade out.
inline constexpr double kLeaderboardFade = 0.3;

// One call or completion, for the trace.
//   calls:       activate, set_default_leaderboard (leaderboard), sign_in, sign_out,
//                report_score (leaderboard, score), show_leaderboard (success: shown),
//                close_leaderboard
//   completions: signed_in (success), score_reported (leaderboard, score, success)
struct GamesActivity {
    std::string_view op{};
    std::string_view leaderboard{};
    std::optional<int64_t> score{};
    std::optional<bool> success{};
};

class GamesServiceObserver {
public:
    virtual ~GamesServiceObserver() = default;
    virtual void OnGamesActivity(const GamesActivity& activity) = 0;
};

class LocalGamesService final : public GamesService, public FullScreenOverlay {
public:
    // Loads the saved state at once. `persistence` is not owned and must outlive the service.
    explicit LocalGamesService(StorePersistence& persistence, LocalGamesSettings settings = {});
    ~LocalGamesService() override;

    // GamesService
    void Activate() override;
    void SetDefaultLeaderboardForUI(std::string_view leaderboardId) override;
    void SignIn(Completion done) override;
    void SignOut() override;
    void ReportScore(int64_t score, std::string_view leaderboardId, Completion done) override;
    void ShowLeaderboardUI() override;

    // FullScreenOverlay
    bool Active() const override { return screenOpen_ || shown_ > 0; }
    void HandleTouches(const std::vector<Touch>& touches) override;
    void Advance(double realDelta) override;
    // The leaderboard screen while it is open (service_screens lays it out).
    void AppendDrawItems(DrawList& out) const override;

    LocalGamesSettings& settings() { return settings_; }
    void SetObserver(GamesServiceObserver* observer) { observer_ = observer; }  // not owned

    bool signedIn() const { return signedIn_; }
    const std::string& defaultLeaderboard() const { return defaultLeaderboard_; }
    // The local player's best on a leaderboard, if it has one.
    std::optional<int64_t> BestScore(std::string_view leaderboardId) const;
    // Every entry of a leaderboard, best first (ties: the earlier entry first).
    std::vector<LeaderboardRow> Standings(std::string_view leaderboardId) const;
    std::optional<LeaderboardScreenView> leaderboardScreen() const;
    // Uses the close control of the leaderboard screen, as a touch on it does.
    bool PressClose();

    // Settings from a compact text: signin=ok|fail, latency=S. Changes only what the text names;
    // false with `error` on an unknown key or a bad value (then `out` is unchanged).
    static bool ParseSettings(std::string_view text, LocalGamesSettings& out, std::string& error);

private:
    struct Entry {
        std::string id;
        std::string name;
        int64_t score = 0;
    };
    struct Board {
        std::string id;
        std::vector<Entry> entries;
    };

    void Report(const GamesActivity& activity) const;
    void Schedule(double delay, std::function<void()> run);
    void Load();
    bool Save();
    std::string Encode() const;
    static std::string Decode(std::string_view bytes, std::string& playerId, std::string& playerName,
                              std::vector<Board>& boards);
    const Board* FindBoard(std::string_view id) const;
    Board& BoardFor(std::string_view id);
    bool TakeScore(int64_t score, const std::string& leaderboardId);
    PixelRect CloseButtonRect() const;
    // Fills `rows` (its strings and capacity reused) with a board's standings, best first.
    void StandingsInto(std::string_view leaderboardId, std::vector<LeaderboardRow>& rows) const;
    // Lays the open screen out into view_, reusing its memory; null once it has faded out.
    const LeaderboardScreenView* LayOutScreen() const;

    StorePersistence& persistence_;
    LocalGamesSettings settings_;
    GamesServiceObserver* observer_ = nullptr;
    std::string playerId_, playerName_;
    std::vector<Board> boards_;
    std::string defaultLeaderboard_;
    bool signedIn_ = false;
    bool screenOpen_ = false;
    double shown_ = 0;  // the fade's progress, 0 (gone) to 1 (fully shown), in real time
    int pressedFinger_ = -1;
    DelayedTasks tasks_;
    double now_ = 0;
    // Kept between frames so that an open leaderboard draws without allocating.
    mutable LeaderboardScreenView view_;
    mutable std::vector<LeaderboardRow> standings_;
    mutable std::vector<const Entry*> sorted_;
};

}  // namespace engine
