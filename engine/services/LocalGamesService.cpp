/*
 * Runs sign-in and leaderboards on this machine and draws the leaderboard screen over the game.
 * SignIn and ReportScore queue their work, and Advance, which counts real time, later runs it and
 * calls the completion. An accepted score changes the boards in memory and then the whole state is
 * saved as JSON, which the constructor reads back. A sign-in has to have completed before scores
 * are taken or the screen opens. Once open, the screen is faded by Advance, closed through
 * HandleTouches or PressClose, and laid out afresh from the current standings for each draw.
 */
#include "engine/services/LocalGamesService.h"

#include "engine/services/ServiceScreens.h"
#include "engine/services/SettingsText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/base/Json.h"

namespace engine {
namespace {

using json = Json;

}  // namespace

// `persistence` is held by reference, so it must outlive the service. The state is loaded before
// the service registers as an overlay, so the boards are in place by the time it can be asked to
// draw.
LocalGamesService::LocalGamesService(StorePersistence& persistence, LocalGamesSettings settings)
    : persistence_(persistence), settings_(std::move(settings)) {
    Load();
    FullScreenOverlay::Register(this);
}

LocalGamesService::~LocalGamesService() { FullScreenOverlay::Unregister(this); }

void LocalGamesService::Report(const GamesActivity& activity) const {
    if (observer_) observer_->OnGamesActivity(activity);
}

// The delay counts from now_, which moves only in Advance, so queued work waits for Advance to
// reach it.
void LocalGamesService::Schedule(double delay, std::function<void()> run) {
    tasks_.Schedule(now_, delay, std::move(run));
}

void LocalGamesService::Advance(double realDelta) {
    // A negative, infinite or NaN delta counts as no time, since a NaN added to now_ would stay
    // there for good.
    const double dt = std::isfinite(realDelta) && realDelta > 0 ? realDelta : 0;
    now_ += dt;
    // The leaderboard screen's fade runs on real time: under it game time stands still.
    const double step = dt / kLeaderboardFade;
    // shown_ stays within 0 to 1 and moves by the share of the fade that has passed: a delta of
    // half kLeaderboardFade moves it by 0.5. Closing midway runs it back from where it stands.
    shown_ = screenOpen_ ? std::min(1.0, shown_ + step) : std::max(0.0, shown_ - step);
    // Run after the fade step, so a screen opened from a completion starts its fade on the next
    // Advance.
    tasks_.RunDue(now_);
}

// --- State -------------------------------------------------------------------------------------

std::string LocalGamesService::Decode(std::string_view bytes, std::string& playerId, std::string& playerName,
                                      std::vector<Board>& boards) {
    // Returns an empty string on success, otherwise a phrase that completes "the saved state ...".
    // The three outputs are written at the very end, so a refusal at any earlier point leaves them
    // as they were. Missing leaderboards are accepted and give no boards.
    const json doc = Json::Parse(bytes);
    if (doc.is_discarded()) return "is not valid JSON";
    if (!doc.is_object()) return "is not a JSON object";
    if (!doc.contains("version") || doc["version"] != 1) return "has no version 1";
    const json* player = doc.contains("player") ? &doc["player"] : nullptr;
    if (!player || !player->is_object() || !player->contains("id") || !(*player)["id"].is_string() ||
        !player->contains("name") || !(*player)["name"].is_string())
        return "has no player with an id and a name";
    std::vector<Board> out;
    if (doc.contains("leaderboards")) {
        const json& lbs = doc["leaderboards"];
        if (!lbs.is_object()) return "leaderboards is not an object";
        for (auto it = lbs.begin(); it != lbs.end(); ++it) {
            if (!it.value().is_array()) return "leaderboard " + it.key() + " is not a list";
            Board b{it.key(), {}};
            for (const json& e : it.value()) {
                if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("name") ||
                    !e["name"].is_string() || !e.contains("score") || !e["score"].is_number_integer())
                    return "leaderboard " + it.key() + " has an entry without id, name and whole score";
                b.entries.push_back({e["id"].get<std::string>(), e["name"].get<std::string>(), e["score"].get<int64_t>()});
            }
            out.push_back(std::move(b));
        }
    }
    playerId = (*player)["id"].get<std::string>();
    playerName = (*player)["name"].get<std::string>();
    boards = std::move(out);
    return {};
}

// Writes the layout that Decode checks; a change to the version or a key here has to be made there
// too, or the next start refuses the file.
std::string LocalGamesService::Encode() const {
    json lbs = json::object();
    for (const Board& b : boards_) {
        json list = json::array();
        for (const Entry& e : b.entries) list.push_back({{"id", e.id}, {"name", e.name}, {"score", e.score}});
        lbs[b.id] = std::move(list);
    }
    json doc = {{"version", 1}, {"player", {{"id", playerId_}, {"name", playerName_}}}, {"leaderboards", std::move(lbs)}};
    // Replacement characters instead of an exception for a name that is not valid UTF-8.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

void LocalGamesService::Load() {
    // The settings supply the player first, so they stand when nothing usable is loaded. After a
    // successful load the saved id and name replace them.
    playerId_ = settings_.playerId;
    playerName_ = settings_.playerName;
    boards_.clear();
    // This pass only judges the bytes: it decodes into locals that are dropped and hands back the
    // problem text. The members are filled by the second Decode below, once the load has
    // succeeded.
    const LoadResult result = persistence_.Load([](std::string_view bytes) {
        std::string id, name;
        std::vector<Board> boards;
        return Decode(bytes, id, name, boards);
    });
    if (result.status == LoadStatus::Loaded) {
        Decode(result.bytes, playerId_, playerName_, boards_);
    } else if (result.status == LoadStatus::Unreadable) {
        Log::Warning("games service: the saved state cannot be used (" + result.problem + "); starting afresh");
    } else if (result.status == LoadStatus::Unavailable) {
        Log::Warning("games service: the saved state could not be read (" + result.problem +
                     "); it will not be overwritten, and the leaderboards start afresh");
    }
}

bool LocalGamesService::Save() {
    if (persistence_.Save(Encode())) return true;
    Log::Warning("games service: the state could not be saved");
    return false;
}

const LocalGamesService::Board* LocalGamesService::FindBoard(std::string_view id) const {
    for (const Board& b : boards_)
        if (b.id == id) return &b;
    return nullptr;
}

// Finds a board or creates it with the rivals from the settings. Since TakeScore is what calls
// this, a board has no rivals until its first accepted score, and later changes to the rivals do
// not reach a board that already exists. The returned reference lasts until boards_ next grows.
LocalGamesService::Board& LocalGamesService::BoardFor(std::string_view id) {
    for (Board& b : boards_)
        if (b.id == id) return b;
    Board b{std::string(id), {}};
    // The prefix keeps a rival's id apart from a plain player id, which TakeScore and Standings
    // use to find the player.
    for (const auto& [name, score] : settings_.rivals) b.entries.push_back({"rival:" + name, name, score});
    boards_.push_back(std::move(b));
    return boards_.back();
}

bool LocalGamesService::TakeScore(int64_t score, const std::string& leaderboardId) {
    Board& board = BoardFor(leaderboardId);
    auto it = std::find_if(board.entries.begin(), board.entries.end(), [&](const Entry& e) { return e.id == playerId_; });
    // A player's first score goes after the rivals, so it ranks below a rival with an equal score.
    if (it == board.entries.end()) board.entries.push_back({playerId_, playerName_, score});
    else if (score > it->score) it->score = score;
    // Saves even when the best did not change: with a best of 500, a report of 300 leaves 500 and
    // still returns true if the save works. If the save fails, the new score stays in memory
    // although the result is false.
    return Save();
}

// Nothing is returned both for an unknown board and for one without an entry for the player;
// asking does not create the board.
std::optional<int64_t> LocalGamesService::BestScore(std::string_view leaderboardId) const {
    if (const Board* b = FindBoard(leaderboardId))
        for (const Entry& e : b->entries)
            if (e.id == playerId_) return e.score;
    return std::nullopt;
}

std::vector<LeaderboardRow> LocalGamesService::Standings(std::string_view leaderboardId) const {
    std::vector<LeaderboardRow> rows;
    StandingsInto(leaderboardId, rows);
    return rows;
}

// Copies into the row already there so its strings can reuse their storage. `from` must not be an
// element of `rows`, because growing the vector could move it away.
void AssignLeaderboardRow(std::vector<LeaderboardRow>& rows, size_t at, const LeaderboardRow& from) {
    if (rows.size() <= at) rows.resize(at + 1);
    LeaderboardRow& to = rows[at];
    to.rank = from.rank;
    to.name.assign(from.name);
    to.score = from.score;
    to.localPlayer = from.localPlayer;
    to.runId.assign(from.runId);
}

void LocalGamesService::StandingsInto(std::string_view leaderboardId, std::vector<LeaderboardRow>& rows) const {
    const Board* b = FindBoard(leaderboardId);
    // sorted_ is scratch space kept between calls, so this const method still writes to the
    // object. Its pointers lead into the board's entries and are good only until the boards
    // change, which is why it is refilled here.
    sorted_.clear();
    if (b)
        for (const Entry& e : b->entries) sorted_.push_back(&e);
    // Best first; among equals the earlier entry (entries are contiguous, so address order is
    // entry order).
    std::sort(sorted_.begin(), sorted_.end(), [](const Entry* a, const Entry* c) {
        return a->score != c->score ? a->score > c->score : a < c;
    });
    for (size_t i = 0; i < sorted_.size(); ++i) {
        if (rows.size() <= i) rows.resize(i + 1);
        LeaderboardRow& row = rows[i];
        // The rank is the position, so equal scores do not share one: 900, 700, 700 rank 1, 2, 3.
        row.rank = static_cast<int>(i + 1);
        row.name.assign(sorted_[i]->name);
        row.score = sorted_[i]->score;
        row.localPlayer = sorted_[i]->id == playerId_;
    }
    // Cuts off rows left from a longer earlier list; for an unknown board this empties it.
    rows.resize(sorted_.size());
}

// --- Calls -------------------------------------------------------------------------------------

void LocalGamesService::Activate() {
    Report({"activate"});
    MakeActive(this);
}

void LocalGamesService::SetDefaultLeaderboardForUI(std::string_view leaderboardId) {
    Report({"set_default_leaderboard", leaderboardId});
    defaultLeaderboard_ = std::string(leaderboardId);
}

void LocalGamesService::SignIn(Completion done) {
    Report({"sign_in"});
    // The outcome is read from the settings when the delay has run out, not at the call. A failed
    // attempt also ends an earlier sign-in.
    Schedule(settings_.latency, [this, done = std::move(done)] {
        const bool ok = settings_.signInSucceeds;
        signedIn_ = ok;
        Report({"signed_in", {}, {}, ok});
        if (done) done(ok);
    });
}

void LocalGamesService::SignOut() {
    Report({"sign_out"});
    signedIn_ = false;
}

void LocalGamesService::ReportScore(int64_t score, std::string_view leaderboardId, Completion done) {
    Report({"report_score", leaderboardId, score});
    // The id is copied because the caller's view may be gone by the time this runs. Sign-in is
    // checked then as well, so signing out during the delay makes the report fail, as does an
    // empty id.
    Schedule(settings_.latency, [this, score, id = std::string(leaderboardId), done = std::move(done)] {
        const bool ok = signedIn_ && !id.empty() && TakeScore(score, id);
        Report({"score_reported", id, score, ok});
        if (done) done(ok);
    });
}

void LocalGamesService::ShowLeaderboardUI() {
    const bool shown = signedIn_;
    Report({"show_leaderboard", defaultLeaderboard_, {}, shown});
    if (!shown) return;
    // shown_ is left alone: Advance raises it, and a screen reopened while fading out carries on
    // from its present opacity.
    screenOpen_ = true;
    pressedFinger_ = -1;
}

// --- Screen ------------------------------------------------------------------------------------

PixelRect LocalGamesService::CloseButtonRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Sized by the shorter side so it fits either orientation. On a 1000 by 2000 screen the side
    // is 120 and the margin 30, which puts the corner at 850, 1850, near the top right.
    const float side = 0.12f * std::min(w, h), margin = 0.25f * side;
    return {w - margin - side, h - margin - side, side, side};
}

bool LocalGamesService::PressClose() {
    if (!screenOpen_) return false;
    Report({"close_leaderboard", defaultLeaderboard_});
    // Only the open flag drops here; Advance then fades the screen out. A second press during that
    // fade returns false.
    screenOpen_ = false;
    pressedFinger_ = -1;
    return true;
}

void LocalGamesService::HandleTouches(const std::vector<Touch>& touches) {
    const PixelRect close = CloseButtonRect();
    for (const Touch& t : touches) {
        // Checked for each touch, because an earlier one in the same list may have closed the
        // screen.
        if (!screenOpen_) return;
        if (t.phase == TouchPhase::Began && close.Contains(t.position)) {
            // Remembers which finger went down on the control, so that a finger sliding onto it
            // from elsewhere does not close the screen when lifted.
            pressedFinger_ = t.fingerId;
        } else if (t.phase == TouchPhase::Ended && t.fingerId == pressedFinger_) {
            pressedFinger_ = -1;
            if (close.Contains(t.position)) PressClose();
        } else if (t.phase == TouchPhase::Canceled && t.fingerId == pressedFinger_) {
            pressedFinger_ = -1;
        }
    }
}

std::optional<LeaderboardScreenView> LocalGamesService::leaderboardScreen() const {
    const LeaderboardScreenView* v = LayOutScreen();
    if (!v) return std::nullopt;
    return *v;
}

// Fills view_ in place and returns a pointer to it, so the result holds until the next layout
// overwrites it. leaderboardScreen() returns a copy for callers that keep it.
const LeaderboardScreenView* LocalGamesService::LayOutScreen() const {
    if (!Active()) return nullptr;
    LeaderboardScreenView& v = view_;
    v.title.assign("LEADERBOARD");
    v.note.assign(settings_.screenNote);
    v.open = screenOpen_;
    // Eased at both ends, the same curve either way, so a fade turned round midway does not jump.
    const float t = static_cast<float>(shown_);
    // A quarter of the way gives 0.0625 * 2.5, about 0.16, and halfway gives 0.5.
    v.opacity = t * t * (3 - 2 * t);
    v.leaderboardId.assign(defaultLeaderboard_);
    v.screen = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    v.closeButton = CloseButtonRect();
    StandingsInto(defaultLeaderboard_, standings_);
    // A negative rowsShown counts as zero, since the cast would otherwise turn it into a huge
    // number.
    const size_t shown = std::min(standings_.size(), static_cast<size_t>(std::max(0, settings_.rowsShown)));
    size_t n = 0;
    for (; n < shown; ++n) AssignLeaderboardRow(v.rows, n, standings_[n]);
    // Adds the player's own row when it falls below the cut, with its true rank: with five rows
    // shown and the player ninth, the list reads 1 to 5 and then 9.
    for (size_t i = shown; i < standings_.size(); ++i)
        if (standings_[i].localPlayer) AssignLeaderboardRow(v.rows, n++, standings_[i]);
    v.rows.resize(n);
    v.emptyText.assign(n == 0 ? "NO SCORES YET" : "");
    v.emptyHint.assign(n == 0 ? "PLAY A ROUND TO POST ONE" : "");
    return &v;
}

void LocalGamesService::AppendDrawItems(DrawList& out) const {
    if (const LeaderboardScreenView* board = LayOutScreen()) service_screens::AppendLeaderboardScreen(out, *board);
}

// --- Settings text -----------------------------------------------------------------------------

bool LocalGamesService::ParseSettings(std::string_view text, LocalGamesSettings& out, std::string& error) {
    // Works on a copy, so if signin is accepted and latency then refused, `out` keeps its old
    // values for both. Settings the text does not name carry over.
    LocalGamesSettings s = out;
    const bool ok = ForEachSetting(text, error, [&](std::string_view key, std::string_view value) {
        if (key == "signin") {
            if (value != "ok" && value != "fail") {
                error = "bad value '" + std::string(value) + "' for signin (ok or fail)";
                return false;
            }
            s.signInSucceeds = value == "ok";
        } else if (key == "latency") {
            if (!ParseNumberUpTo(value, 3600, s.latency)) {
                error = "bad value '" + std::string(value) + "' for latency (seconds from 0 to 3600)";
                return false;
            }
        } else {
            error = "unknown setting '" + std::string(key) + "'";
            return false;
        }
        return true;
    });
    if (!ok) return false;
    out = std::move(s);
    return true;
}

}  // namespace engine
