/*
 * Plays the games service against an HTTP server and lets the local service stand in while that
 * server cannot be used. Calls queue requests through Send, which notes each in pending_; Advance
 * polls the replies, matches them by id and hands them to Answer, where the connection, the
 * account and the board rows change. While online, Advance also runs KeepUp, which posts finished
 * runs one at a time and refills the spare tickets. The verdict on a run ends in Conclude, which
 * takes it off the outbox and words the notice. Drawing and row touches share the view that
 * LayOutScreen builds.
 */
#include "engine/services/OnlineGamesService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/services/ServiceScreens.h"
#include "engine/base/Json.h"

namespace engine {

namespace {

using json = Json;

// Indexed by tab. HandleTouches casts a tab's index to BoardPeriod and LayOutScreen casts the
// period back, so this order must match the enum's values.
constexpr const char* kPeriodLabels[3] = {"TODAY", "THIS WEEK", "ALL TIME"};

// The message of an error answer, or the status.
std::string ErrorText(const HttpResponse& r) {
    // Status 0 means that no HTTP answer came, so the client's own error text is all there is to
    // tell.
    if (r.status == 0) return r.error;
    const json j = Json::Parse(r.body);
    if (j.is_object() && j.contains("message") && j["message"].is_string())
        return "HTTP " + std::to_string(r.status) + ": " + j["message"].get<std::string>();
    return "HTTP " + std::to_string(r.status);
}

std::string ErrorCode(const json& j) {
    if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
    return {};
}

// A missing key, a wrong type or a value that is not an object gives the fallback instead of an
// exception, so a malformed answer degrades to zeros. A float such as 3.0 counts as a wrong type
// here.
int64_t IntField(const json& j, const char* key, int64_t fallback = 0) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

std::string TextField(const json& j, const char* key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A run id goes into a request's path: only the server's own form (letters, digits, '-', '_').
bool IsRunId(std::string_view id) {
    // With '/', '.', '?' and '%' excluded, an id cannot change which path or query is asked for.
    // The lambda takes unsigned char because std::isalnum is undefined for negative values.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// Replaces `out` with the answer's rows in their given order. A null `j` just empties it, which is
// how a failed Top or Around answer clears its list.
void RowsFrom(const json& j, int64_t me, std::vector<LeaderboardRow>& out) {
    out.clear();
    if (!j.is_object() || !j.contains("rows") || !j["rows"].is_array()) return;
    for (const json& r : j["rows"]) {
        LeaderboardRow row;
        row.rank = static_cast<int>(IntField(r, "rank"));
        row.name = TextField(r, "name");
        row.score = IntField(r, "score");
        // The test of `me` matters: without a player it is 0, and so is the id read from a row
        // that has no player_id.
        row.localPlayer = me > 0 && IntField(r, "player_id") == me;
        row.runId = TextField(r, "run_id");
        // The row stays on the board; without an id it only cannot be watched.
        if (!IsRunId(row.runId)) row.runId.clear();
        if (row.rank > 0) out.push_back(std::move(row));
    }
}

// A few words for a refusal's reason code, for the player.
const char* ReasonWords(std::string_view reason) {
    if (reason == "mismatch") return "the score could not be confirmed";
    if (reason == "too_slow" || reason == "expired" || reason == "late") return "posted too late";
    if (reason == "too_fast") return "posted too soon";
    if (reason == "forged_store" || reason == "stale_store") return "progress differs from the server's";
    if (reason == "not_over" || reason == "restarted") return "the run was not one whole run";
    if (reason == "bad_replay" || reason == "bad_version") return "the recording could not be read";
    if (reason == "lost_by_server") return "the server lost it";
    // Codes not listed above end here, so a reason added on the server still gives the player some
    // words.
    return "refused by the server";
}

}  // namespace

// These words go into the `period` query of the board requests, so they belong to the interface
// with the server, unlike the labels on the tabs.
const char* PeriodName(BoardPeriod p) {
    switch (p) {
        case BoardPeriod::Day: return "day";
        case BoardPeriod::Week: return "week";
        case BoardPeriod::All: return "all";
    }
    return "all";
}

OnlineGamesService::OnlineGamesService(HttpClient& http, LocalGamesService& local, StorePersistence& account,
                                       StorePersistence& outbox, OnlineGamesSettings settings)
    : http_(http), local_(local), accountFile_(account), settings_(std::move(settings)), outbox_(outbox) {
    // This decode into a throwaway account only judges the bytes for Load; the accepted bytes are
    // decoded again into account_ below.
    const LoadResult result =
        accountFile_.Load([](std::string_view bytes) { OnlineAccount a; return OnlineAccount::Decode(bytes, a); });
    if (result.status == LoadStatus::Loaded) {
        OnlineAccount::Decode(result.bytes, account_);
    } else if (result.status == LoadStatus::Unreadable) {
        Log::Warning("online board: the saved player cannot be used (" + result.problem + "); a new one is made");
    } else if (result.status == LoadStatus::Unavailable) {
        // Never saved over: a new player would replace one that may be intact.
        accountWritable_ = false;
        Log::Warning("online board: the saved player could not be read (" + result.problem +
                     "); playing on the local board this session");
    }
    pending_.reserve(16);
    answers_.reserve(16);
    signIns_.reserve(4);
    FullScreenOverlay::Register(this);
}

OnlineGamesService::~OnlineGamesService() { FullScreenOverlay::Unregister(this); }

// Wall-clock milliseconds, for coming to terms with the tickets' issue and expiry times. now_ is
// another clock: seconds added up by Advance, used for retries and notices.
int64_t OnlineGamesService::NowMs() const {
    if (settings_.nowMs) return settings_.nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void OnlineGamesService::Report(std::string_view op, std::optional<int64_t> score, std::optional<bool> success) const {
    // GamesActivity holds views, so an observer must copy any text it wants to keep after the
    // call.
    if (observer_) observer_->OnGamesActivity({op, defaultLeaderboard_, score, success});
}

void OnlineGamesService::SaveAccount() {
    if (!accountWritable_) return;
    if (!accountFile_.Save(account_.Encode())) Log::Warning("online board: the player could not be saved");
}

// --- Requests ----------------------------------------------------------------------------------

void OnlineGamesService::Send(Ask ask, std::string method, std::string path, std::string body, BoardPeriod period,
                              std::string runId) {
    // A reply is matched by its id alone, so the Pending entry keeps what else Answer needs: the
    // kind of request, the period and the run.
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    // CreatePlayer is the request that obtains the token, so it goes without one.
    if (ask != Ask::CreatePlayer) request.bearer = account_.token;
    // Post sends a whole recording and Replay fetches one, hence 30 seconds for these instead of
    // 10.
    request.timeoutSeconds = ask == Ask::Post || ask == Ask::Replay ? 30 : 10;
    const uint64_t id = http_.Send(std::move(request));
    pending_.push_back({id, ask, period, std::move(runId)});
}

// Guards against a second request of the same kind. Advance erases a request's entry before Answer
// runs, so while a reply is handled that request no longer counts as waiting.
bool OnlineGamesService::Waiting(Ask ask) const {
    return std::any_of(pending_.begin(), pending_.end(), [ask](const Pending& p) { return p.ask == ask; });
}

void OnlineGamesService::WentOnline() {
    if (connection_ != Connection::Online) Log::Info("online board: the server answers; playing online");
    connection_ = Connection::Online;
    // The next outage starts its waits from retryMin again.
    retryDelay_ = 0;
}

void OnlineGamesService::WentOffline(std::string_view why) {
    if (connection_ != Connection::Offline)
        Log::Warning("online board: the server cannot be reached (" + std::string(why) + "); the local board stands in");
    connection_ = Connection::Offline;
    // Each call doubles the wait until WentOnline resets it. With retryMin 5 and retryMax 60 the
    // waits would be 5, 10, 20, 40, 60 and then 60 again.
    retryDelay_ = retryDelay_ <= 0 ? settings_.retryMin : std::min(settings_.retryMax, retryDelay_ * 2);
    retryAt_ = now_ + retryDelay_;
    // The run itself is still in the outbox; clearing the marker lets KeepUp post it again once
    // the server is back.
    posting_.clear();
    if (screenOpen_) {
        // The world's board cannot be shown: the local one takes its place.
        screenOpen_ = false;
        watchRunId_.clear();
        // Skips the fade-out, so the world board is gone at once and does not fade over the local
        // one that opens next.
        shown_ = 0;
        local_.settings().screenNote = "OFFLINE: THE SCORES OF THIS DEVICE";
        local_.ShowLeaderboardUI();
    }
}

void OnlineGamesService::FinishSignIn(bool online) {
    // This is also reached with nobody waiting, when an offline spell ends: the daily climb is
    // fetched and the loop below has nothing to do.
    if (online) FetchDaily();
    std::vector<Completion> waiting;
    // Emptied before any completion runs: a completion may call SignIn again, and pushing onto the
    // vector being walked would invalidate the loop.
    waiting.swap(signIns_);
    for (Completion& done : waiting) {
        if (online) {
            signedIn_ = true;
            Report("signed_in", {}, true);
            if (done) done(true);
        } else {
            // The local board's sign-in answers instead.
            local_.SignIn([this, done = std::move(done)](bool ok) {
                // Runs when the local sign-in completes, after `waiting` is gone, which is why the
                // completion was moved into the lambda and not captured by reference.
                signedIn_ = ok;
                Report("signed_in", {}, ok);
                if (done) done(ok);
            });
        }
    }
}

void OnlineGamesService::DropStaleTickets() {
    const int64_t now = NowMs();
    const int64_t maxAge = static_cast<int64_t>(settings_.ticketMaxAge * 1000);
    // Either limit is enough. With ticketMaxAge at 600, a ticket issued 601 seconds ago goes even
    // if it is valid for another hour, and one that expires in 59 seconds goes however new it is,
    // so no run begins on a ticket about to lapse.
    auto stale = [&](const RunTicket& t) { return now - t.issuedAtMs > maxAge || t.expiresAtMs - now < 60000; };
    const size_t before = account_.tickets.size();
    // remove_if keeps the order of what remains, so the oldest ticket stays in front for
    // TakeTicket.
    account_.tickets.erase(std::remove_if(account_.tickets.begin(), account_.tickets.end(), stale), account_.tickets.end());
    if (account_.tickets.size() != before) SaveAccount();
}

void OnlineGamesService::KeepUp() {
    // Answer pushes retryAt_ forward when the server asks for patience or gives no ticket, so one
    // time holds back both posts and ticket requests.
    if (!account_.hasPlayer() || now_ < retryAt_) return;
    // A ticket and a post are never in flight together: a ticket given while a run is verified
    // could carry the progress from before it, and the acceptance that drops such tickets could
    // come back first.
    if (Waiting(Ask::Ticket) || !posting_.empty()) return;
    if (!outbox_.empty()) {
        // The run is copied into the request and stays in the outbox until Conclude removes it, so
        // a post whose answer is lost can be repeated.
        const OutboxRun& run = outbox_.runs().front();
        posting_ = run.runId;
        const json body = {{"ticket", run.ticket}, {"score", run.score}, {"replay", run.replay}};
        Send(Ask::Post, "POST", "/v1/runs/" + run.runId, body.dump(-1, ' ', false, json::error_handler_t::replace),
             BoardPeriod::All, run.runId);
        return;
    }
    // Spares come one at a time: the next is asked for only after the answer to this request,
    // because Ask::Ticket counts as waiting until then.
    if (static_cast<int>(account_.tickets.size()) < settings_.spareTickets) {
        DropStaleTickets();
        Send(Ask::Ticket, "POST", "/v1/runs", R"({"board":"best"})");
    }
}

void OnlineGamesService::FetchBoard(BoardPeriod p) {
    if (connection_ != Connection::Online) return;
    const std::string period = PeriodName(p);
    // The three requests are independent and may be answered in any order; each fills its own part
    // of the board. The period travels with each request, so changing tabs meanwhile cannot put
    // rows under the wrong one.
    Send(Ask::Top, "GET", "/v1/boards/best?period=" + period + "&limit=" + std::to_string(settings_.topRows), {}, p);
    if (account_.hasPlayer()) {
        const std::string me = std::to_string(account_.playerId);
        Send(Ask::Around, "GET",
             "/v1/boards/best/around/" + me + "?period=" + period + "&limit=" + std::to_string(settings_.aroundRows), {}, p);
        Send(Ask::Rank, "GET", "/v1/boards/best/rank/" + me + "?period=" + period, {}, p);
    }
}

void OnlineGamesService::FetchDaily() {
    if (connection_ != Connection::Online || Waiting(Ask::Daily)) return;
    Send(Ask::Daily, "GET", "/v1/daily");
}

// --- Answers -----------------------------------------------------------------------------------

void OnlineGamesService::Answer(const Pending& p, const HttpResponse& r) {
    // A replay that cannot be fetched is said on the board; the board stays, online or not.
    if (p.ask == Ask::Replay) return AnswerReplay(p, r);
    // The order of the checks matters. Requests to wait are taken first, then an unreachable
    // server, and only then is the body parsed, so the cases of the switch never see status 0, 429
    // or anything from 500 up.
    const bool unreachable = r.status == 0 || r.status >= 500;
    // The early returns below skip the DailyTicket case, so the flag has to be cleared here; left
    // set, it would make Start refuse every later try.
    if (p.ask == Ask::DailyTicket && (unreachable || r.status == 429)) {
        dailyStarting_ = false;
        Log::Warning("online board: no daily-climb ticket (" + ErrorText(r) + ")");
    }
    // A 429 waits even if it names no time. A 503 without one falls through and counts as offline.
    if (r.status == 429 || (r.status == 503 && r.retryAfter > 0)) {
        // Asked to wait: not offline, only later.
        retryAt_ = now_ + std::max(1.0, r.retryAfter);
        // The run becomes free to be posted again. If its check was put off, the new post meets
        // reused_ticket once more and leads back to the check.
        if (p.ask == Ask::Post || p.ask == Ask::CheckRun) posting_.clear();
        // Those who wait for a sign-in are answered by the local service now, though connection_
        // stays as it was.
        if (p.ask == Ask::CreatePlayer || p.ask == Ask::Me) FinishSignIn(false);
        return;
    }
    if (unreachable) {
        WentOffline(ErrorText(r));
        if (p.ask == Ask::CreatePlayer || p.ask == Ask::Me) FinishSignIn(false);
        return;
    }
    const json j = Json::Parse(r.body);
    switch (p.ask) {
        case Ask::CreatePlayer: {
            const int64_t id = IntField(j, "player_id");
            const std::string token = TextField(j, "token");
            if (r.status != 201 || id <= 0 || token.empty()) {
                Log::Warning("online board: no player could be made (" + ErrorText(r) + ")");
                // The server answered, but without a usable player. Going offline gives the next
                // try the same growing wait as an outage.
                WentOffline("no player");
                FinishSignIn(false);
                return;
            }
            // Starts from an empty account, so no ticket of an earlier player stays beside the new
            // token. It is saved before the sign-ins are answered.
            account_ = {};
            account_.playerId = id;
            account_.name = TextField(j, "name");
            account_.token = token;
            SaveAccount();
            WentOnline();
            FinishSignIn(true);
            return;
        }
        case Ask::Me: {
            if (r.status == 401) {
                Log::Warning("online board: the server no longer knows this player; a new one is made");
                account_ = {};
                // The waiting sign-ins are not answered here; they stay in signIns_ until the new
                // player's answer arrives.
                Send(Ask::CreatePlayer, "POST", "/v1/players", "{}");
                return;
            }
            if (r.status != 200) {
                WentOffline(ErrorText(r));
                FinishSignIn(false);
                return;
            }
            // The server's name wins over the saved one. The comparison spares a write at each
            // sign-in where nothing changed.
            if (std::string name = TextField(j, "name"); !name.empty() && name != account_.name) {
                account_.name = std::move(name);
                SaveAccount();
            }
            WentOnline();
            FinishSignIn(true);
            return;
        }
        case Ask::Ticket: {
            if (r.status == 401) {
                // With the account emptied hasPlayer() is false, so KeepUp sends neither posts nor
                // ticket requests until the new player has arrived.
                account_ = {};
                Send(Ask::CreatePlayer, "POST", "/v1/players", "{}");
                return;
            }
            std::optional<RunTicket> ticket = r.status == 201 ? TicketFromAnswer(r.body) : std::nullopt;
            if (!ticket) {
                Log::Warning("online board: no run ticket (" + ErrorText(r) + ")");
                // Waits the longest delay without going offline, so the world board stays usable;
                // posts are held back for that time too.
                retryAt_ = now_ + settings_.retryMax;
                return;
            }
            account_.tickets.push_back(std::move(*ticket));
            SaveAccount();
            return;
        }
        case Ask::Post: AnswerPost(p, r); return;
        case Ask::Daily: AnswerDaily(r); return;
        case Ask::BestReplay: {
            if (r.status == 200 && !r.body.empty()) {
                // Kept together with its run id, by which AnswerDaily sees that this replay is
                // already here. A failed fetch leaves the earlier pair untouched.
                bestReplay_ = r.body;
                bestReplayRun_ = p.runId;
            } else {
                Log::Warning("online board: the day's best run could not be fetched for its ghost (" + ErrorText(r) + ")");
            }
            return;
        }
        case Ask::DailyTicket: {
            dailyStarting_ = false;
            if (r.status == 409) {
                // Zero makes Start refuse until a later daily answer brings another count.
                daily_.attemptsLeft = 0;
                Log::Info("online board: today's daily-climb tries are used up");
                return;
            }
            std::optional<RunTicket> ticket = r.status == 201 ? TicketFromAnswer(r.body) : std::nullopt;
            if (!ticket || ticket->board != "daily") {
                Log::Warning("online board: no daily-climb ticket (" + ErrorText(r) + ")");
                return;
            }
            // A known count of 3 becomes 2 without asking again. The unknown count, -1, must stay
            // as it is.
            if (daily_.attemptsLeft > 0) --daily_.attemptsLeft;
            dailyTicket_ = std::move(ticket);
            return;
        }
        case Ask::Replay: return;  // answered above
        case Ask::CheckRun: {
            RunOutcome outcome;
            outcome.runId = p.runId;
            for (const OutboxRun& o : outbox_.runs())
                if (o.runId == p.runId) outcome.score = o.score;
            // The status alone settles it: a replay that can be fetched shows that the run was
            // stored. The body is not used.
            if (r.status == 200) {
                outcome.verdict = RunVerdict::TakenBefore;
                Log::Info("online board: run " + p.runId + " was taken by the server before");
                // It was accepted then: the spares carry the progress from before it.
                account_.tickets.clear();
                SaveAccount();
                Report("run_taken_before", outcome.score, true);
            } else {
                outcome.verdict = RunVerdict::Refused;
                outcome.reason = "lost_by_server";
                outcome.message = "its ticket was used by a post the server never finished";
                Log::Warning("online board: run " + p.runId + " not counted: lost_by_server (" + outcome.message + ")");
                Report("run_refused", outcome.score, false);
            }
            Conclude(std::move(outcome));
            return;
        }
        case Ask::Top:
        case Ask::Around:
        case Ask::Rank: {
            BoardRows& board = boards_[static_cast<int>(p.period)];
            if (p.ask == Ask::Top) {
                RowsFrom(r.status == 200 ? j : json(), account_.playerId, board.top);
                // The present count is the fallback, so an answer without `entries` keeps the last
                // known total.
                board.entries = IntField(j, "entries", board.entries);
                // Set for a refused request as well, so an empty board stops saying that it is
                // loading.
                board.loaded = true;
            } else if (p.ask == Ask::Around) {
                RowsFrom(r.status == 200 ? j : json(), account_.playerId, board.around);
            } else {
                // Rank 0 is the mark for a player who is not ranked, and LayOutScreen reads it
                // that way.
                board.rank = r.status == 200 ? static_cast<int>(IntField(j, "rank")) : 0;
                board.score = r.status == 200 ? IntField(j, "score") : 0;
                if (r.status == 200) board.entries = IntField(j, "entries", board.entries);
            }
            return;
        }
        case Ask::Rename: {
            if (r.status == 200) {
                // Takes the name as the server returns it, not the one that was typed.
                account_.name = TextField(j, "name");
                SaveAccount();
                renameError_.clear();
                Report("renamed", {}, true);
                // The rows already held carry the old name, so the board is asked for again.
                FetchBoard(period_);
            } else {
                const std::string message = TextField(j, "message");
                // A text here also changes the label of the name's control, so it must not be
                // empty after a refusal.
                renameError_ = message.empty() ? ErrorText(r) : message;
                Log::Warning("online board: the name was not changed (" + renameError_ + ")");
                Report("renamed", {}, false);
            }
            return;
        }
    }
}

// Sorts the answer to a posted run into accepted, ticket already used, or refused for good. The
// first and the last end in Conclude; the middle one stays open until the check is answered.
// Answers that call for a later try were turned away in Answer.
void OnlineGamesService::AnswerPost(const Pending& p, const HttpResponse& r) {
    posting_.clear();
    const json j = Json::Parse(r.body);
    // Points into the outbox, so it may be read only until Conclude removes the run.
    const OutboxRun* run = nullptr;
    for (const OutboxRun& o : outbox_.runs())
        if (o.runId == p.runId) run = &o;
    RunOutcome outcome;
    outcome.runId = p.runId;
    outcome.score = run ? run->score : 0;
    if (r.status == 200 && TextField(j, "status") == "accepted") {
        outcome.verdict = RunVerdict::Accepted;
        // The server's score replaces the one reported by the game; without one, the outbox's
        // score stays.
        outcome.score = IntField(j, "score", outcome.score);
        if (j.contains("rank")) {
            outcome.rankAll = static_cast<int>(IntField(j["rank"], "all"));
            outcome.rankWeek = static_cast<int>(IntField(j["rank"], "week"));
            outcome.rankDay = static_cast<int>(IntField(j["rank"], "day"));
        }
        // A late post (from the outbox, after its ticket's time) is judged and kept for the
        // player's progress, but not ranked.
        if (j.contains("ranked") && j["ranked"] == false) {
            // Conclude tells a run that was kept but not ranked by its non-empty reason beside an
            // accepted verdict, so an answer without a reason gets the word "unranked".
            outcome.reason = TextField(j, "reason");
            if (outcome.reason.empty()) outcome.reason = "unranked";
            outcome.message = TextField(j, "message");
            Log::Info("online board: run " + p.runId + " kept, not ranked: " + outcome.reason);
        } else {
            Log::Info("online board: run " + p.runId + " counted: " + std::to_string(outcome.score) + " points");
        }
        // The server's progress for the player is now that run's end: spares taken before it
        // carry the progress from before, which a run can no longer start from. A daily run
        // starts from nothing and moves no progress; it may be the day's new best.
        const bool daily = run && run->board == "daily";
        if (!daily && !account_.tickets.empty()) {
            account_.tickets.clear();
            SaveAccount();
        }
        if (daily) FetchDaily();
        Report("run_accepted", outcome.score, true);
    } else if (r.status == 422 && TextField(j, "reason") == "reused_ticket") {
        // An earlier post of ours reached the server and its answer was lost: is the run there?
        posting_ = p.runId;
        // posting_ is set again so that KeepUp sends nothing until the check is answered. Conclude
        // must not run yet, as it would drop the run with its verdict still open.
        Send(Ask::CheckRun, "GET", "/v1/runs/" + p.runId + "/replay", {}, BoardPeriod::All, p.runId);
        return;
    } else {
        // A final no: refused, or a request the server will never take. Not posted again.
        outcome.verdict = RunVerdict::Refused;
        outcome.reason = TextField(j, "reason");
        // The first that exists is taken: the reason, the error code, the status. A 413 without a
        // JSON body becomes "http_413".
        if (outcome.reason.empty()) outcome.reason = ErrorCode(j).empty() ? "http_" + std::to_string(r.status) : ErrorCode(j);
        outcome.message = TextField(j, "message");
        Log::Warning("online board: run " + p.runId + " not counted: " + outcome.reason +
                     (outcome.message.empty() ? "" : " (" + outcome.message + ")"));
        Report("run_refused", outcome.score, false);
        if (r.status == 401) account_ = {};
    }
    Conclude(std::move(outcome));
}

void OnlineGamesService::AnswerDaily(const HttpResponse& r) {
    const json j = Json::Parse(r.body);
    const std::string date = TextField(j, "date");
    // The parser marks integers without a minus sign as unsigned, so ordinary seeds pass while
    // negative and fractional ones are refused before the conversion below.
    if (r.status != 200 || date.empty() || !j.contains("seed") || !j["seed"].is_number_unsigned()) {
        Log::Warning("online board: no daily climb (" + ErrorText(r) + ")");
        return;
    }
    if (date != daily_.date) dailyTicket_.reset();  // a ticket of another day
    daily_.known = true;
    daily_.date = date;
    daily_.seed = j["seed"].get<uint64_t>();
    daily_.attempts = static_cast<int>(IntField(j, "attempts"));
    // When the server names no count this becomes -1, so that unknown is not taken for none left:
    // Start refuses only 0.
    daily_.attemptsLeft = static_cast<int>(IntField(j, "attempts_left", -1));
    daily_.bestRunId = TextField(j, "best_run_id");
    // Run ids are the server's hex; anything else is not put in a path.
    const bool plainId = !daily_.bestRunId.empty() && daily_.bestRunId.size() <= 64 &&
                         std::all_of(daily_.bestRunId.begin(), daily_.bestRunId.end(),
                                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    // This covers a day without a best run too, since an empty id is not plain. The replay kept
    // from before is dropped along with it.
    if (!plainId) {
        if (!daily_.bestRunId.empty()) Log::Warning("online board: the day's best run has an id that is not used");
        daily_.bestRunId.clear();
        bestReplay_.clear();
        bestReplayRun_.clear();
        return;
    }
    // A refresh that names the same best run fetches nothing, and one fetch is in flight at most.
    // Its answer is stored under the id sent here.
    if (daily_.bestRunId != bestReplayRun_ && !Waiting(Ask::BestReplay))
        Send(Ask::BestReplay, "GET", "/v1/runs/" + daily_.bestRunId + "/replay", {}, BoardPeriod::All, daily_.bestRunId);
}

void OnlineGamesService::SayAboutWatching(const char* text) {
    watchText_ = text;
    watchTextUntil_ = now_ + kWatchNoticeSeconds;
}

void OnlineGamesService::AnswerReplay(const Pending& p, const HttpResponse& r) {
    if (p.runId != watchRunId_) return;  // the board was closed meanwhile
    watchRunId_.clear();
    watchText_ = "";
    if (r.status == 200) {
        // A long run's replay is a few megabytes; the host bounds and checks it.
        std::string error;
        // A 200 is not yet a success: the host may still refuse the recording, and then the board
        // stays open with a notice.
        if (settings_.watch && settings_.watch(r.body, error)) {
            Report("watch_run", {}, true);
            PressClose();
            return;
        }
        Log::Warning("online board: the run " + p.runId + " cannot be watched (" + error + ")");
        SayAboutWatching("THIS RUN CANNOT BE SHOWN");
    } else if (r.status == 404) {
        Log::Warning("online board: the run " + p.runId + " is not on the server (" + ErrorText(r) + ")");
        SayAboutWatching("THIS RUN IS NO LONGER KEPT");
    } else {
        Log::Warning("online board: the run " + p.runId + " could not be fetched (" + ErrorText(r) + ")");
        SayAboutWatching("THE RUN COULD NOT BE LOADED");
    }
    Report("watch_run", {}, false);
}

void OnlineGamesService::Conclude(RunOutcome outcome) {
    posting_.clear();
    outbox_.Remove(outcome.runId);
    lastOutcome_ = std::move(outcome);
    noticeUntil_ = now_ + kNoticeSeconds;
    noticeText_.clear();
    // Tested before the plain accepted case, which has the same verdict and would otherwise hide
    // it.
    if (lastOutcome_->verdict == RunVerdict::Accepted && !lastOutcome_->reason.empty()) {
        noticeText_ = std::string("RUN KEPT, NOT RANKED: ") + ReasonWords(lastOutcome_->reason);
    } else if (lastOutcome_->verdict == RunVerdict::Accepted) {
        // A score of 64 with a day's rank of 3 reads "RUN COUNTED: 64  #3 TODAY"; a day's rank of
        // 0 leaves the second part out.
        noticeText_ = "RUN COUNTED: " + std::to_string(lastOutcome_->score);
        if (lastOutcome_->rankDay > 0) noticeText_ += "  #" + std::to_string(lastOutcome_->rankDay) + " TODAY";
    } else if (lastOutcome_->verdict == RunVerdict::Refused) {
        noticeText_ = std::string("RUN NOT COUNTED: ") + ReasonWords(lastOutcome_->reason);
    } else {
        // A run taken before gets no notice, and the time set above is cancelled.
        noticeUntil_ = 0;
    }
}

// --- Frame -------------------------------------------------------------------------------------

void OnlineGamesService::Advance(double realDelta) {
    // A negative, infinite or NaN delta counts as no time. A single NaN added to now_ would make
    // every later comparison with retryAt_ false. Zero is a fair value: Prime passes it to
    // exchange messages without moving the clock.
    const double dt = std::isfinite(realDelta) && realDelta > 0 ? realDelta : 0;
    now_ += dt;
    // At 60 frames a second a step is about 0.056, so the fade of 0.3 seconds takes 18 frames.
    const double step = dt / kLeaderboardFade;
    shown_ = screenOpen_ ? std::min(1.0, shown_ + step) : std::max(0.0, shown_ - step);
    http_.Poll(answers_);
    for (const HttpResponse& r : answers_) {
        auto it = std::find_if(pending_.begin(), pending_.end(), [&r](const Pending& p) { return p.id == r.id; });
        if (it == pending_.end()) continue;
        // Taken out and erased before the call, because Answer may Send, and growing pending_
        // would invalidate the iterator and any reference into it.
        const Pending p = std::move(*it);
        pending_.erase(it);
        Answer(p, r);
    }
    answers_.clear();
    if (signInDue_) {
        signInDue_ = false;
        FinishSignIn(true);
    }
    if (!accountWritable_) return;
    // Only one probe is in flight at a time, and a sign-in's own request counts as that probe.
    if (connection_ == Connection::Offline && now_ >= retryAt_ && !Waiting(Ask::Me) && !Waiting(Ask::CreatePlayer)) {
        // Is it back?
        if (account_.hasPlayer()) Send(Ask::Me, "GET", "/v1/players/me");
        else Send(Ask::CreatePlayer, "POST", "/v1/players", "{}");
        // Set without waiting for the answer; a probe that fails sets it anew, with a longer
        // delay, through WentOffline.
        retryAt_ = now_ + retryDelay_;
    }
    if (connection_ == Connection::Online) KeepUp();
}

// --- Calls -------------------------------------------------------------------------------------

void OnlineGamesService::Activate() {
    Report("activate");
    MakeActive(this);
}

void OnlineGamesService::SetDefaultLeaderboardForUI(std::string_view leaderboardId) {
    defaultLeaderboard_.assign(leaderboardId);
    Report("set_default_leaderboard");
    local_.SetDefaultLeaderboardForUI(leaderboardId);
}

void OnlineGamesService::SignIn(Completion done) {
    Report("sign_in");
    // The local board signs in too: it keeps every score, for when the server is away.
    if (!local_.signedIn()) local_.SignIn(nullptr);
    // Queued even where the answer follows at once, since FinishSignIn answers only what is in
    // this list.
    signIns_.push_back(std::move(done));
    if (!accountWritable_) {
        FinishSignIn(false);
        return;
    }
    if (connection_ == Connection::Online) {
        signInDue_ = true;  // answered from the next frame, never inside the call
        return;
    }
    // Within the retry wait the local service answers at once. After it, the sign-in itself tries
    // the server again.
    if (connection_ == Connection::Offline && now_ < retryAt_) {
        FinishSignIn(false);
        return;
    }
    // Joins the request already in flight; its one answer serves everyone in the queue.
    if (Waiting(Ask::Me) || Waiting(Ask::CreatePlayer)) return;
    if (account_.hasPlayer()) Send(Ask::Me, "GET", "/v1/players/me");
    else Send(Ask::CreatePlayer, "POST", "/v1/players", "{}");
}

void OnlineGamesService::SignOut() {
    Report("sign_out");
    // Only the sign-in ends. The account, its tickets and the outbox are kept, and KeepUp goes on
    // posting, as it does not look at signedIn_.
    signedIn_ = false;
    local_.SignOut();
}

void OnlineGamesService::ReportScore(int64_t score, std::string_view leaderboardId, Completion done) {
    Report("report_score", score);
    // The score goes to the local board only. The server gets its scores from SubmitRun, where
    // each comes with a ticket and a replay.
    local_.ReportScore(score, leaderboardId, std::move(done));
}

void OnlineGamesService::ShowLeaderboardUI() {
    Report("show_leaderboard", {}, signedIn_);
    if (!signedIn_) return;
    if (connection_ == Connection::Online) {
        screenOpen_ = true;
        // Forgets a finger held from before, so its release cannot press a control of the newly
        // opened board.
        pressedFinger_ = pressedControl_ = -1;
        // Rows from an earlier visit stay on the screen until the answers replace them.
        FetchBoard(period_);
        return;
    }
    local_.settings().screenNote = "OFFLINE: THE SCORES OF THIS DEVICE";
    local_.ShowLeaderboardUI();
}

bool OnlineGamesService::Prime(double seconds) {
    DropStaleTickets();
    if (!account_.tickets.empty() && outbox_.empty()) return true;
#if defined(__EMSCRIPTEN__)
    (void)seconds;
    // A browser page must not block while it waits for replies, so only the tickets already at
    // hand count.
    return !account_.tickets.empty();
#else
    SignIn(nullptr);
    // Runs left from the last launch go first: an accepted one changes the progress the server
    // knows, and with it the tickets to play on.
    auto ready = [this] { return !account_.tickets.empty() && outbox_.empty(); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Advance(0) handles replies while now_ stands still, so the limit is measured on the steady
    // clock. Going offline ends the wait early.
    while (!ready() && connection_ != Connection::Offline && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Advance(0);
    }
    // A ticket is enough for true, even if the outbox was not emptied in time.
    return !account_.tickets.empty();
#endif
}

DailyClimbStatus OnlineGamesService::Status() const {
    DailyClimbStatus s;
    s.offered = connection_ == Connection::Online && daily_.known && account_.hasPlayer();
    s.starting = dailyStarting_;
    s.playing = playingDaily_;
    s.attempts = daily_.attempts;
    s.attemptsLeft = daily_.attemptsLeft;
    return s;
}

void OnlineGamesService::Start() {
    // A ticket not yet taken blocks another start, as each new one uses up a try. An unknown count
    // of -1 does not block.
    if (!Status().offered || dailyStarting_ || dailyTicket_ || daily_.attemptsLeft == 0) return;
    Report("daily_start");
    dailyStarting_ = true;
    Send(Ask::DailyTicket, "POST", "/v1/runs", R"({"board":"daily"})");
}

std::optional<RunTicket> OnlineGamesService::TakeDailyTicket() {
    std::optional<RunTicket> t = std::move(dailyTicket_);
    // Moving from an optional leaves it engaged, with a moved-from ticket inside. Without the
    // reset the next call would hand that out, and Start would go on refusing.
    dailyTicket_.reset();
    return t;
}

std::optional<RunTicket> OnlineGamesService::TakeTicket() {
    DropStaleTickets();
    if (account_.tickets.empty()) return std::nullopt;
    RunTicket t = std::move(account_.tickets.front());
    account_.tickets.erase(account_.tickets.begin());
    SaveAccount();  // a ticket is used once, even if the game stops now
    return t;
}

void OnlineGamesService::SubmitRun(const RunTicket& ticket, int64_t score, std::string replay) {
    // The order must follow the fields of OutboxRun: the first three are all strings, so a mix-up
    // would still compile.
    OutboxRun run{ticket.runId, ticket.board, ticket.ticket, score, std::move(replay)};
    // Nothing is sent here. KeepUp posts the run when its turn comes, so a run that ends offline
    // waits for the server.
    outbox_.Add(std::move(run));
    RunOutcome waiting;
    waiting.runId = ticket.runId;
    waiting.score = score;
    // Replaces the previous run's verdict at once, so it cannot be taken for this run's.
    lastOutcome_ = std::move(waiting);
    Report("run_submitted", score);
}

void OnlineGamesService::Rename(std::string_view name) {
    renameWanted_ = false;
    if (connection_ != Connection::Online || !account_.hasPlayer()) {
        // The text is also what turns the control's label into the one asking to try again.
        renameError_ = "the server cannot be reached";
        return;
    }
    renameError_.clear();
    const json body = {{"name", std::string(name)}};
    Send(Ask::Rename, "PATCH", "/v1/players/me", body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void OnlineGamesService::BeginNameEdit() {
    // A touch on the name's control only raises this flag; the edit begins when this method is
    // called, with the current name as the draft.
    renameWanted_ = false;
    editing_ = true;
    draft_ = account_.name;
}

void OnlineGamesService::TypeName(std::string_view text) {
    if (!editing_) return;
    for (unsigned char c : text) {
        // Counted in characters (UTF-8 lead bytes); the server says which are allowed.
        size_t characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them. An e
        // with an acute accent is C3 A9: C3 is counted, A9 is not, which makes one character.
        for (unsigned char d : draft_) characters += (d & 0xC0) != 0x80;
        // Only a byte that begins a character is stopped at 16, so the later bytes of the
        // sixteenth still get in and it is never cut in half. The rest of the text is dropped.
        if ((c & 0xC0) != 0x80 && characters >= 16) return;
        if (c < 0x20 || c == 0x7F) continue;
        draft_.push_back(static_cast<char>(c));
    }
}

void OnlineGamesService::EraseNameCharacter() {
    if (!editing_) return;
    // Drops continuation bytes up to and including the lead byte, so one call removes one whole
    // character: one round for a plain letter, two for C3 A9.
    while (!draft_.empty()) {
        const unsigned char c = static_cast<unsigned char>(draft_.back());
        draft_.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

void OnlineGamesService::FinishNameEdit(bool send) {
    if (!editing_) return;
    editing_ = false;
    // An emptied or unchanged name ends the edit without a request.
    if (send && !draft_.empty() && draft_ != account_.name) Rename(draft_);
}

// --- Screen ------------------------------------------------------------------------------------

PixelRect OnlineGamesService::CloseButtonRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // On a 1080 by 1920 display the side is 129.6 and the margin 32.4, which puts the corner at
    // (918, 1758).
    const float side = 0.12f * std::min(w, h), margin = 0.25f * side;
    return {w - margin - side, h - margin - side, side, side};
}

// The bottom row: three tabs; above them the name's control. Units of a 1080-wide column.
PixelRect OnlineGamesService::TabRect(int tab) const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // 0.5625 is 9/16: on a display wider than that the height sets the unit, so the column keeps
    // its shape. At 1920 by 1080, u is 607.5 / 1080 = 0.5625.
    const float u = std::min(w, h * 0.5625f) / 1080.0f;
    const float tabW = 300 * u, gap = 20 * u, height = 80 * u;
    // Three tabs and two gaps take 940 units. On a display 1080 wide and 1920 high, they start at
    // 70, 390 and 710.
    const float left = w * 0.5f - (3 * tabW + 2 * gap) * 0.5f;
    return {left + static_cast<float>(tab) * (tabW + gap), 40 * u, tabW, height};
}

PixelRect OnlineGamesService::NameButtonRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float u = std::min(w, h * 0.5625f) / 1080.0f;
    // The tabs end at 40 + 80 = 120 units, so starting at 140 leaves 20 units between them and
    // this control.
    return {w * 0.5f - 220 * u, 140 * u, 440 * u, 70 * u};
}

void OnlineGamesService::SelectPeriod(BoardPeriod p) {
    period_ = p;
    // With the board closed the choice is only remembered; ShowLeaderboardUI fetches that period
    // when it opens.
    if (screenOpen_) FetchBoard(p);
}

bool OnlineGamesService::PressClose() {
    if (!screenOpen_) return false;
    Report("close_leaderboard");
    // Only begins the fade-out: touches stop working at once, while Advance still has shown_ to
    // run down to 0.
    screenOpen_ = false;
    // AnswerReplay compares ids with this one, so a replay that arrives after the close is
    // ignored.
    watchRunId_.clear();
    watchText_ = "";
    pressedFinger_ = pressedControl_ = -1;
    return true;
}

bool OnlineGamesService::WatchRow(size_t row) {
    if (!screenOpen_ || !settings_.watch || fetchingRun() || connection_ != Connection::Online) return false;
    // `row` counts the rows as they are laid out, with some top rows perhaps left out, so it is
    // looked up in the view and not in the answers.
    const LeaderboardScreenView* v = LayOutScreen();
    if (!v || row >= v->rows.size() || v->rows[row].runId.empty()) return false;
    watchRunId_ = v->rows[row].runId;
    watchText_ = "LOADING THE RUN...";
    // This notice needs no end time: watchNotice shows it for as long as the fetch runs.
    watchTextUntil_ = 0;
    Report("watch_run");
    Send(Ask::Replay, "GET", "/v1/runs/" + watchRunId_ + "/replay", {}, BoardPeriod::All, watchRunId_);
    return true;
}

std::string_view OnlineGamesService::watchNotice() const {
    if (fetchingRun() || now_ < watchTextUntil_) return watchText_;
    return {};
}

// A control acts on release, and only when the finger comes up on the one it went down on. One
// finger is followed at a time; a new touch on a control takes over from it.
void OnlineGamesService::HandleTouches(const std::vector<Touch>& touches) {
    // Controls: 0 close, 1-3 the tabs, 4 the name, 100 + n the board's row n.
    bool rowsKnown = false;
    auto controlAt = [this, &rowsKnown](Vec2 p) {
        if (CloseButtonRect().Contains(p)) return 0;
        for (int t = 0; t < 3; ++t)
            if (TabRect(t).Contains(p)) return 1 + t;
        if (NameButtonRect().Contains(p)) return 4;
        if (!settings_.watch) return -1;
        // Row rectangles need a whole layout, so they are made at most once a call, and only when
        // a touch misses the fixed controls, which are tested first.
        if (!rowsKnown) {
            rowsKnown = true;
            rowRects_.clear();
            if (const LeaderboardScreenView* v = LayOutScreen())
                service_screens::LeaderboardRowRects(*v, static_cast<float>(Screen::height()), rowRects_);
        }
        for (size_t i = 0; i < rowRects_.size(); ++i)
            if (rowRects_[i].Contains(p)) return 100 + static_cast<int>(i);
        return -1;
    };
    for (const Touch& t : touches) {
        // Checked for each touch, because an earlier one in the same batch may have closed the
        // board.
        if (!screenOpen_) return;
        if (t.phase == TouchPhase::Began) {
            const int c = controlAt(t.position);
            if (c >= 0) pressedFinger_ = t.fingerId, pressedControl_ = c;
        } else if (t.phase == TouchPhase::Ended && t.fingerId == pressedFinger_) {
            const int c = controlAt(t.position);
            const int pressed = pressedControl_;
            // Cleared before the control acts, so the press is over even when the release lands
            // elsewhere.
            pressedFinger_ = pressedControl_ = -1;
            if (c != pressed) continue;
            if (c == 0) PressClose();
            else if (c >= 1 && c <= 3) SelectPeriod(static_cast<BoardPeriod>(c - 1));
            else if (c == 4) renameWanted_ = true;
            else if (c >= 100) WatchRow(static_cast<size_t>(c - 100));
        } else if (t.phase == TouchPhase::Canceled && t.fingerId == pressedFinger_) {
            pressedFinger_ = pressedControl_ = -1;
        }
    }
}

const LeaderboardScreenView* OnlineGamesService::LayOutScreen() const {
    if (!Active()) return nullptr;
    // The same view is filled on each call, so a returned pointer shows the newest layout and its
    // contents last only until the next one.
    LeaderboardScreenView& v = view_;
    const BoardRows& board = boards_[static_cast<int>(period_)];
    v.title.assign("WORLD BOARD");
    v.leaderboardId.assign(defaultLeaderboard_);
    v.open = screenOpen_;
    const float t = static_cast<float>(shown_);
    // Eases the linear fade at both ends: 0.25 becomes about 0.16, while 0.5 stays 0.5.
    v.opacity = t * t * (3 - 2 * t);
    v.screen = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    v.closeButton = CloseButtonRect();
    v.note.assign("YOU: ");
    v.note.append(account_.name);
    // For example "YOU: Mara  #12 OF 340". Before anything is loaded only the name is shown.
    if (board.rank > 0) {
        v.note.append("  #");
        v.note.append(std::to_string(board.rank));
        v.note.append(" OF ");
        v.note.append(std::to_string(board.entries));
    } else if (board.loaded) {
        v.note.append("  NOT RANKED YET");
    }
    // The rows must read on the shortest screens: with the player's rows apart from the top ones,
    // the top gives way (down to its medals) so that the two and the gap make kMaxLines at most.
    constexpr size_t kMaxLines = 11, kMinTop = 3;
    const int lastTop = board.top.empty() ? 0 : board.top.back().rank;
    size_t below = 0;
    for (const LeaderboardRow& row : board.around) below += row.rank > lastTop ? 1 : 0;
    // With ten top rows and five further down at ranks 40 to 44, 11 - 1 - 5 = 5 top rows stay,
    // then the gap and the five. The inner min keeps the unsigned subtraction from wrapping: 12
    // rows give 0, which kMinTop raises to 3.
    const size_t topShown = below == 0 ? board.top.size()
                                       : std::min(board.top.size(), std::max(kMinTop, kMaxLines - 1 - std::min(below, kMaxLines - 1)));
    size_t n = 0;
    int lastRank = 0;
    for (size_t i = 0; i < topShown; ++i) AssignLeaderboardRow(v.rows, n++, board.top[i]), lastRank = board.top[i].rank;
    // Ranks rise through both lists, so comparing with the last rank placed skips the player's
    // neighbours that the top has already shown.
    for (const LeaderboardRow& row : board.around)
        if (row.rank > lastRank) AssignLeaderboardRow(v.rows, n++, row), lastRank = row.rank;
    // Cuts off rows left from a longer earlier layout.
    v.rows.resize(n);
    v.emptyText.assign(n > 0 ? "" : board.loaded ? "NO SCORES YET" : "LOADING...");
    v.emptyHint.assign(n > 0 ? "" : board.loaded ? "PLAY A ROUND TO POST ONE" : "");
    // Tabs first, then the name: HandleTouches numbers them 1 to 4 in this order. Both use the
    // same rectangle functions, so what is drawn is what can be pressed.
    v.buttons.resize(4);
    for (int i = 0; i < 3; ++i) {
        v.buttons[i].rect = TabRect(i);
        v.buttons[i].label.assign(kPeriodLabels[i]);
        v.buttons[i].selected = static_cast<int>(period_) == i;
    }
    v.buttons[3].rect = NameButtonRect();
    v.buttons[3].label.assign(renameError_.empty() ? "CHANGE NAME" : "NAME REFUSED: TRY AGAIN");
    v.buttons[3].selected = false;
    v.rowsWatchable = static_cast<bool>(settings_.watch);
    return &v;
}

std::optional<LeaderboardScreenView> OnlineGamesService::worldScreen() const {
    const LeaderboardScreenView* v = LayOutScreen();
    if (!v) return std::nullopt;
    // A copy, so a later layout does not change what the caller holds.
    return *v;
}

void OnlineGamesService::AppendDrawItems(DrawList& out) const {
    // The board is added first and the banners after it, to lie over it.
    if (const LeaderboardScreenView* board = LayOutScreen()) service_screens::AppendLeaderboardScreen(out, *board);
    if (editing_ && Active()) {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        const float u = std::min(w, h * 0.5625f) / 1080.0f;
        fieldText_.assign("NAME: ");
        fieldText_.append(draft_);
        fieldText_.append("_");
        service_screens::AppendBanner(out, {w * 0.5f - 460 * u, h * 0.5f - 60 * u, 920 * u, 120 * u}, fieldText_);
    }
    if (const std::string_view watching = watchNotice(); !watching.empty() && Active()) {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        const float u = std::min(w, h * 0.5625f) / 1080.0f;
        service_screens::AppendBanner(out, {w * 0.5f - 460 * u, h * 0.5f - 60 * u, 920 * u, 120 * u}, watching);
    }
    // Unlike the two banners above, this one does not ask for Active(), so the verdict on a run
    // also shows during play with no board open.
    if (now_ < noticeUntil_ && !noticeText_.empty()) {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        const float u = std::min(w, h * 0.5625f) / 1080.0f;
        service_screens::AppendBanner(out, {w * 0.5f - 450 * u, h - 300 * u, 900 * u, 90 * u}, noticeText_);
    }
}

}  // namespace engine
