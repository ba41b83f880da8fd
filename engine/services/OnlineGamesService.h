#pragma once
// The games service of our own server: the player's best reaches a board other players see. It
// has the interface and the behaviour of the local one (GamesService.h), and the local service
// (LocalGamesService) is what it falls back on whenever the server cannot be reached.
//
// Sign-in. The first sign-in makes an anonymous player on the server (POST /v1/players) and keeps
// its id, generated name and secret token in the account document (OnlineAccount.h); later ones
// check the token (GET /v1/players/me). A server that answers makes the service online and the
// sign-in succeed; one that does not (no connection, a timeout, a 5xx) makes it offline, and the
// sign-in is the local service's. Offline, the server is tried again after 2, 4, 8 ... up to 60 s;
// once it answers, the service is online again. A token the server no longer knows (401) gets a
// new player.
//
// Scores. ReportScore goes to the local board (so the fallback is always up to date). What
// reaches the server is the run itself: the host plays each run on a ticket (TakeTicket: its
// seed, clock, ad settings and store) and hands the finished run to SubmitRun, which puts it in
// the outbox (RunOutbox.h) before posting it. Runs are posted one at a time, oldest first, while
// online; the server's final answer (accepted with its ranks, or refused with a reason) removes
// it from the outbox and becomes lastOutcome(). A refused run is never posted again; a run
// whose answer was lost (the game or the server stopped mid-post) is posted again; when the
// server says its ticket was used, the service asks whether the run is on the server
// (GET /v1/runs/{id}/replay): then it was taken before, else the server lost it (refused,
// "lost_by_server"). Nothing is posted twice to be ranked twice.
//
// Tickets. Online, the service keeps `spareTickets` tickets in hand (saved with the account), so
// a run never waits for the network; spares older than `ticketMaxAge` or a minute from expiry
// are dropped, and so are all of them when a run is accepted (each carries the progress the
// server knew when it was issued). TakeTicket() hands out the oldest good one and asks for a new
// one.
//
// The leaderboard screen. Online, ShowLeaderboardUI opens the world's board: three periods
// (today, this week, all time) as tabs; the top rows, then the rows around the player with the
// player's own row and rank; the player's name and a control to change it (RequestRename names
// the host's text field; Rename sends the new name). Offline, it opens the local board, which
// says it is this device's. Either covers the frame (FullScreenOverlay) until closed.
//
// The daily climb (DailyClimb.h). Online, each sign-in asks for today's climb (GET /v1/daily:
// its seed, the tries left, the day's best run) and fetches the best run's verified replay for
// the ghost, once per run. Start() asks for a ticket of the daily board; the host takes it
// (TakeDailyTicket) and plays the run in a session of its own, whose store starts empty. A daily
// ticket is never kept as a spare: each costs one of the day's tries.
//
// Watching. With a `watch` setting (the host can play a replay), a row whose run the server
// keeps shows a play mark, and pressing it (or WatchRow) fetches that run's replay
// (GET /v1/runs/{id}/replay): the board says it is loading, then hands the bytes to `watch` and
// closes. A replay that cannot be fetched (no answer, not found) or that `watch` refuses is
// said on the board for a few seconds, and the board stays. Closing the board drops a fetch
// under way.
//
// The service answers only on the main thread, from Advance(), which polls the HTTP client. A
// steady frame allocates nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/FullScreenOverlay.h"
#include "engine/services/DailyClimb.h"
#include "engine/services/GamesService.h"
#include "engine/services/HttpClient.h"
#include "engine/services/LocalGamesService.h"
#include "engine/services/OnlineAccount.h"
#include "engine/services/RunOutbox.h"
#include "engine/store/StorePersistence.h"

namespace engine {

struct OnlineGamesSettings {
    int spareTickets = 2;
    double ticketMaxAge = 30 * 60;  // seconds since the server issued it
    double retryMin = 2, retryMax = 60;
    int topRows = 10, aroundRows = 5;
    // Milliseconds since 1970 UTC (tests may set it).
    std::function<int64_t()> nowMs;
    // Plays a fetched replay (on the main thread); false with `error` when it is refused. Empty:
    // the host cannot watch a run, and the board's rows are not pressed.
    std::function<bool(std::string_view replay, std::string& error)> watch;
};

enum class RunVerdict { Waiting, Accepted, Refused, TakenBefore };

// What the server made of a posted run.
struct RunOutcome {
    std::string runId;
    RunVerdict verdict = RunVerdict::Waiting;
    int64_t score = 0;                          // the score the server ranked (Accepted)
    // Refused: the server's reason code and message; Accepted: set when the run was kept for the
    // player's progress but not ranked (a late post: "late").
    std::string reason, message;
    int rankAll = 0, rankWeek = 0, rankDay = 0;  // Accepted: 0 when not given
};

enum class BoardPeriod { Day = 0, Week = 1, All = 2 };

// Today's climb as the server told it.
struct DailyClimbInfo {
    bool known = false;
    std::string date;
    uint64_t seed = 0;
    int attempts = 0, attemptsLeft = -1;  // -1: not told
    std::string bestRunId;                // empty: nobody has climbed today yet
};

class OnlineGamesService final : public GamesService, public FullScreenOverlay, public DailyClimb {
public:
    // None of these is owned; each must outlive the service. `local` is the fallback (and the
    // board ReportScore keeps); it must not be installed as the main service itself.
    OnlineGamesService(HttpClient& http, LocalGamesService& local, StorePersistence& account,
                       StorePersistence& outbox, OnlineGamesSettings settings = {});
    ~OnlineGamesService() override;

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
    void AppendDrawItems(DrawList& out) const override;

    // DailyClimb
    DailyClimbStatus Status() const override;
    void Start() override;

    const DailyClimbInfo& daily() const { return daily_; }
    // The ticket Start() asked for, once it came (handed out once).
    std::optional<RunTicket> TakeDailyTicket();
    // The day's best run's replay as the server sent it (empty until fetched), and its run.
    const std::string& dailyBestReplay() const { return bestReplay_; }
    const std::string& dailyBestReplayRun() const { return bestReplayRun_; }
    // This session plays a daily run (its buttons offer another try, not a first one).
    void SetPlayingDaily(bool playing) { playingDaily_ = playing; }

    // Signs in and waits up to `seconds` for the outbox to be posted and a ticket to be in hand,
    // so that the first run of a launch is ranked too: for a host that can wait before its first
    // frame (not the page). Returns whether a ticket is in hand.
    bool Prime(double seconds);

    // Runs.
    std::optional<RunTicket> TakeTicket();
    // A finished run: into the outbox, then posted when online.
    void SubmitRun(const RunTicket& ticket, int64_t score, std::string replay);
    // The last run the server answered for (or that is waiting), if any run was submitted.
    const std::optional<RunOutcome>& lastOutcome() const { return lastOutcome_; }
    const RunOutbox& outbox() const { return outbox_; }

    bool online() const { return connection_ == Connection::Online; }
    bool signedIn() const { return signedIn_; }
    const OnlineAccount& account() const { return account_; }
    size_t spareTickets() const { return account_.tickets.size(); }

    // The player's name: a host with a text field asks for one when `renameWanted()` (the screen's
    // control was used) and hands the text to Rename. Names the server refuses are reported in
    // renameError().
    bool renameWanted() const { return renameWanted_; }
    void CancelRename() { renameWanted_ = false; }
    void Rename(std::string_view name);
    const std::string& renameError() const { return renameError_; }
    // An in-game field for the name, for a host with a keyboard and no field of its own: it is
    // drawn over the board with the text typed so far; Finish(true) sends it.
    void BeginNameEdit();
    bool editingName() const { return editing_; }
    void TypeName(std::string_view text);  // UTF-8, appended up to 16 characters
    void EraseNameCharacter();
    void FinishNameEdit(bool send);
    const std::string& nameDraft() const { return draft_; }

    // The screen as data (tests): nullopt when the world's board is not up (the local one may be).
    std::optional<LeaderboardScreenView> worldScreen() const;
    BoardPeriod period() const { return period_; }
    void SelectPeriod(BoardPeriod period);
    bool PressClose();
    // Watches the run of the open board's row `row` (an index of worldScreen()'s rows), as a
    // press on it does; false when it has no run, the host cannot watch or a fetch is under way.
    bool WatchRow(size_t row);
    bool fetchingRun() const { return !watchRunId_.empty(); }
    // What the board says about watching now ("LOADING THE RUN...", or why it cannot), or "".
    std::string_view watchNotice() const;

    void SetObserver(GamesServiceObserver* observer) { observer_ = observer; }  // not owned

private:
    enum class Connection { Unknown, Online, Offline };
    enum class Ask { CreatePlayer, Me, Ticket, Post, CheckRun, Top, Around, Rank, Rename, Daily, DailyTicket, BestReplay, Replay };
    struct Pending {
        uint64_t id;
        Ask ask;
        BoardPeriod period;
        std::string runId;
    };
    struct BoardRows {
        std::vector<LeaderboardRow> top, around;
        int rank = 0;
        int64_t score = 0, entries = 0;
        bool loaded = false;
    };

    void Send(Ask ask, std::string method, std::string path, std::string body = {}, BoardPeriod period = BoardPeriod::All,
              std::string runId = {});
    bool Waiting(Ask ask) const;
    void Answer(const Pending& pending, const HttpResponse& response);
    void WentOnline();
    void WentOffline(std::string_view why);
    void FinishSignIn(bool online);
    void KeepUp();  // tickets to the spare count, the outbox's next post
    void DropStaleTickets();
    void SaveAccount();
    void FetchBoard(BoardPeriod period);
    void FetchDaily();
    void AnswerDaily(const HttpResponse& response);
    void AnswerPost(const Pending& pending, const HttpResponse& response);
    void AnswerReplay(const Pending& pending, const HttpResponse& response);
    void SayAboutWatching(const char* text);
    // The server's final word on a run: out of the outbox, shown for a few seconds.
    void Conclude(RunOutcome outcome);
    void Report(std::string_view op, std::optional<int64_t> score = {}, std::optional<bool> success = {}) const;
    int64_t NowMs() const;
    PixelRect CloseButtonRect() const;
    PixelRect TabRect(int tab) const;
    PixelRect NameButtonRect() const;
    const LeaderboardScreenView* LayOutScreen() const;

    HttpClient& http_;
    LocalGamesService& local_;
    StorePersistence& accountFile_;
    OnlineGamesSettings settings_;
    GamesServiceObserver* observer_ = nullptr;
    OnlineAccount account_;
    bool accountWritable_ = true;
    RunOutbox outbox_;
    Connection connection_ = Connection::Unknown;
    std::vector<Completion> signIns_;
    bool signedIn_ = false;
    std::string defaultLeaderboard_;
    std::vector<Pending> pending_;
    std::vector<HttpResponse> answers_;
    double now_ = 0, retryAt_ = 0, retryDelay_ = 0;
    std::optional<RunOutcome> lastOutcome_;
    // A line for a few seconds after a run's answer: counted (with its rank) or not counted.
    static constexpr double kNoticeSeconds = 5;
    std::string noticeText_;
    double noticeUntil_ = 0;
    bool signInDue_ = false;
    std::string posting_;  // the run whose post is in flight
    // The screen.
    bool screenOpen_ = false;
    double shown_ = 0;
    int pressedFinger_ = -1;
    int pressedControl_ = -1;
    BoardPeriod period_ = BoardPeriod::All;
    BoardRows boards_[3];
    bool renameWanted_ = false;
    std::string renameError_;
    bool editing_ = false;
    std::string draft_;
    // Watching a row's run: the run being fetched (empty: none), what the board says about it.
    std::string watchRunId_;
    const char* watchText_ = "";
    double watchTextUntil_ = 0;
    static constexpr double kWatchNoticeSeconds = 4;
    std::vector<PixelRect> rowRects_;
    mutable std::string fieldText_;
    mutable LeaderboardScreenView view_;
    // The daily climb.
    DailyClimbInfo daily_;
    std::optional<RunTicket> dailyTicket_;
    bool dailyStarting_ = false, playingDaily_ = false;
    std::string bestReplay_, bestReplayRun_;
};

const char* PeriodName(BoardPeriod period);  // "day", "week", "all"

}  // namespace engine
