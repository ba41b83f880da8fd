/*
 * Serves the leaderboard over HTTP: it makes players, hands out signed tickets, judges posted runs
 * by having them played again, and answers board pages. A run goes from Ticket to PostRun, which
 * checks signature, ticket row and replay, waits for the Verifier, and gives an accepted run to
 * the AcceptBatcher. Verdicts are kept with the ticket, so the same post sent again gets the same
 * verdict. Boards are read from memory, which handlers update directly and a poll thread updates
 * from storage. Bind must come before Serve, and Stop makes Serve return.
 */
#include "server/Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "server/AcceptBatcher.h"
#include "server/Boards.h"
#include "server/Crypto.h"
#include "server/LogWriter.h"
#include "server/Metrics.h"
#include "server/Periods.h"
#include "server/PlayerLocks.h"
#include "server/RateLimit.h"
#include "server/Requests.h"
#include "server/StaticFiles.h"
#include "server/Storage.h"
#include "server/Verifier.h"

namespace hop::server {

using nlohmann::json;
namespace fs = std::filesystem;

// Returns the key that signs tickets and derives the daily seeds. It has to outlive a restart:
// with another key, tickets already handed out would fail their signature and the day's seed would
// change.
std::string LoadOrMakeSecret(const std::string& dir) {
    const std::string path = (fs::path(dir) / "secret.key").string();
    // O_EXCL makes the open fail when the file exists, so an existing key is not overwritten and
    // the code goes on to read it. O_NOFOLLOW refuses a symbolic link in the file's place.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        const std::string key = RandomBytes(32);
        // The key is returned only after fsync, so no ticket is signed with a key that a power cut
        // could still lose.
        const bool ok = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
        close(fd);
        if (!ok) throw std::runtime_error("cannot write the secret '" + path + "'");
        return key;
    }
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw std::runtime_error("cannot read the secret '" + path + "'");
    struct stat st {};
    fstat(fd, &st);
    // At most 64 bytes are used: a longer file counts by its first 64, and the 32 bytes written
    // above are read back whole by the resize below.
    std::string key(64, '\0');
    const ssize_t n = read(fd, key.data(), key.size());
    close(fd);
    if (!S_ISREG(st.st_mode) || n < 32) throw std::runtime_error("the secret '" + path + "' is damaged (under 32 bytes)");
    // The mask 077 covers the group's and others' bits: mode 0640 leaves 040 and is refused, mode
    // 0600 leaves 0.
    if (st.st_mode & 077) throw std::runtime_error("the secret '" + path + "' can be read by others: make it mode 0600");
    key.resize(static_cast<size_t>(n));
    return key;
}

namespace {

// 4 MiB, for the one route that takes a replay; the other wrapped routes get the 4 KiB below.
constexpr size_t kPostCap = 4u << 20;
constexpr size_t kSmallCap = 4u << 10;

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    Reply(res, status, {{"error", code}, {"message", message}});
}

void Refuse(httplib::Response& res, const Refusal& r) {
    Reply(res, 422, {{"error", "refused"}, {"reason", r.reason}, {"message", r.message}});
}




// A row's run is the verified run that set its score (its replay: GET /v1/runs/{run_id}/replay).
json RowJson(const BoardRow& r, const std::unordered_map<int64_t, std::string>& runIds) {
    const auto id = runIds.find(r.seq);
    return {{"rank", r.rank}, {"player_id", r.player}, {"name", r.name}, {"score", r.score},
            {"run_id", id == runIds.end() ? json(nullptr) : json(id->second)}};
}

// Asks storage for the run ids of all rows in one call instead of one call a row. So even though
// the rows come from memory, building a page needs the database. "since" is null for the all-time
// period and "next" is null when the page has no cursor to go on from.
json PageJson(Board b, Period p, const BoardPage& page, Storage& storage) {
    std::vector<int64_t> seqs;
    for (const auto& r : page.rows) seqs.push_back(r.seq);
    const auto runIds = storage.RunIdsAt(seqs);
    json rows = json::array();
    for (const auto& r : page.rows) rows.push_back(RowJson(r, runIds));
    return {{"board", BoardName(b)},
            {"period", PeriodName(p)},
            {"since", p == Period::All ? json(nullptr) : json(FormatDate(page.sinceDay))},
            {"entries", page.entries},
            {"rows", rows},
            {"next", page.next ? json(Cursor(*page.next)) : json(nullptr)}};
}

}  // namespace

// The handlers run on the HTTP pool's threads and Poll on its own, so the state they share needs
// care: pages_ is guarded by pageMutex_, stopping_ is atomic, and config_ is not changed after the
// constructor.
class Server::Impl {
public:
    // The order is needed: the secret and the default database live in the data folder, the boards
    // are loaded from storage, and the handlers use all of these. The poll thread starts last, so
    // it finds every member ready, and an exception thrown earlier leaves no running thread
    // behind.
    explicit Impl(ServerConfig c) : config_(std::move(c)) {
        // A clock given in the config is kept, so time can be driven from outside; otherwise it is
        // the system's, in milliseconds since the epoch.
        if (!config_.now)
            config_.now = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        log_ = std::make_unique<LogWriter>(config_.log);
        std::error_code ec;
        // The folder holds the secret and the database: made for this user only.
        if (!fs::exists(config_.dataDir, ec) && fs::create_directories(config_.dataDir, ec))
            fs::permissions(config_.dataDir, fs::perms::owner_all, fs::perm_options::replace, ec);
        // The steps above put their errors into ec, so this is where a failure shows. It also
        // catches a path that exists but is a plain file.
        if (!fs::is_directory(config_.dataDir))
            throw std::runtime_error("cannot make the data folder '" + config_.dataDir + "'");
        secret_ = LoadOrMakeSecret(config_.dataDir);
        const std::string url =
            config_.db.empty() ? "sqlite:" + (fs::path(config_.dataDir) / "board.sqlite").string() : config_.db;
        storage_ = OpenStorage(url, config_.threads);
        storage_->Migrate();
        accepts_ = std::make_unique<AcceptBatcher>(*storage_);
        const int64_t now = config_.now();
        // A single reading of the clock gives the day and the week for both the rows and the
        // boards, so a midnight between the calls cannot make them disagree.
        boards_.Load(storage_->LoadBoards(DayOf(now), WeekOf(DayOf(now))), DayOf(now), WeekOf(DayOf(now)));
        if (config_.verbose)
            Log("boards loaded: " + std::to_string(boards_.Entries(Board::Best, Period::All)) + " all-time rows");
        if (config_.webRoot) files_.LoadFolder(*config_.webRoot);
        // Sixteen places for each verify thread, with at least one thread counted: 2 threads give
        // 32. PostRun compares queued() with the same figure, so change both together.
        verifier_ = std::make_unique<Verifier>(config_.workerProgram, config_.verifyThreads,
                                               static_cast<size_t>(std::max(1, config_.verifyThreads)) * 16);
        // The second figure has a floor: a rate of 3 gives 10, a rate of 20 gives 40. For players
        // the factor is 5 and the floor 5, so 0.5 gives 5 and 2 gives 10.
        ipLimit_ = std::make_unique<RateLimit>(config_.rate, std::max(10.0, config_.rate * 2));
        playerLimit_ = std::make_unique<RateLimit>(config_.playerRate, std::max(5.0, config_.playerRate * 5));
        Routes();
        poller_ = std::thread([this] { Poll(); });
    }

    // The poll thread is joined first, while the storage and boards it uses still exist. The
    // verifier goes before the batcher, because a run it finishes may still have to be written.
    ~Impl() {
        {
            // Poll tests stopping_ and starts its wait under this mutex. Setting the flag without
            // it could fall between the two, the wake-up would be lost, and the join would last a
            // whole poll interval.
            std::lock_guard lock(pollMutex_);
            stopping_ = true;
        }
        pollWake_.notify_all();
        if (poller_.joinable()) poller_.join();
        verifier_.reset();  // finishes what it has
        accepts_.reset();   // and writes it
    }

    httplib::Server http;
    const ServerConfig& config() const { return config_; }

    // Makes Serve return but does not wake or join the poll thread; that one sees the flag after
    // its current wait, and the destructor joins it.
    void Stop() {
        stopping_ = true;
        http.stop();
    }

private:
    void Log(std::string line) { log_->Line(std::move(line)); }

    // Reads what other processes (and this one) wrote since the last look; rolls the day.
    void Poll() {
        std::unique_lock lock(pollMutex_);
        while (!stopping_) {
            // No predicate is needed: a spurious wake-up just means looking at storage a little
            // early.
            pollWake_.wait_for(lock, std::chrono::milliseconds(config_.pollMs));
            if (stopping_) break;
            // The work below runs without the mutex, so the destructor can set its flag while a
            // slow storage call is going on.
            lock.unlock();
            try {
                const int64_t now = config_.now();
                const int64_t day = DayOf(now);
                // Rolls before reading changes, so that new runs are applied to boards that
                // already stand on the current day.
                if (day != boards_.day()) boards_.Roll(day, WeekOf(day));
                // Tickets a day past their late window can only be refused: let them go, now and then.
                if (now - lastSweepMs_ > 10 * 60 * 1000) {
                    // lastSweepMs_ starts at 0, so the first round sweeps, and later ones do so
                    // when more than ten minutes have passed. With a late window of 7 days the
                    // cutoff lies 8 days back. If the delete throws, the time is not noted and the
                    // next round tries again.
                    storage_->DeleteTicketsBefore(now - config_.limits.lateWindowMs - 86400000);
                    lastSweepMs_ = now;
                }
                for (;;) {
                    Changes ch = storage_->ChangesSince(boards_.seq(), 5000);
                    // Taken before Apply, while boards_.seq() is still the point the changes were
                    // read from. A batch that brings nothing newer ends the loop, which would
                    // otherwise read the same rows for ever.
                    const bool more = ch.runs.size() + ch.names.size() > 0 && ch.seq > boards_.seq();
                    boards_.Apply(ch);
                    // A full list means more may be waiting: 5000 runs with 12 names reads again,
                    // 300 runs with 12 names stops.
                    if (!more || (ch.runs.size() < 5000 && ch.names.size() < 5000)) break;
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the process, so it stops
                // here. The next round reads again from boards_.seq(), so changes not yet applied
                // are not skipped.
                Log(std::string("reading the board's changes failed: ") + e.what());
            }
            lock.lock();
        }
    }

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Every route goes through here: metrics, the one log line, the body cap of small requests.
    Handler Wrap(const std::string& name, size_t bodyCap, Handler h) {
        // Registered once while the routes are set up; the handler keeps the number, so a request
        // needs no lookup by name.
        const int route = metrics_.Route(name);
        return [this, route, name, bodyCap, h](const httplib::Request& req, httplib::Response& res) {
            const auto start = std::chrono::steady_clock::now();
            try {
                // Tested before the handler runs, so a handler can rely on its body being within
                // the cap.
                if (req.body.size() > bodyCap) Error(res, 413, "too_large", "the body is larger than this route takes");
                else h(req, res);
            } catch (const StorageError& e) {
                // Storage trouble is told apart from other failures: the client gets 503 with a
                // Retry-After, as the same request may work later, where other exceptions give
                // 500.
                Log(std::string("storage: ") + e.what());
                res.set_header("Retry-After", "5");
                Error(res, 503, "unavailable", "the database cannot be reached; try again soon");
            } catch (const std::exception& e) {
                Log(std::string("error: ") + e.what());
                Error(res, 500, "internal", "the server failed to answer this request");
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Placed after the try block, so requests that ended in an exception are counted and
            // logged with the status the catch gave them.
            metrics_.Request(route, res.status, seconds);
            // The path is cut to 120 characters and snprintf cuts the rest to the buffer, always
            // ending it with a null, so a long URL cannot overrun the line.
            char line[256];
            // The path, never the query or the headers: no token or ticket reaches the log.
            std::snprintf(line, sizeof line, "%s %s %.120s %d %.2fms", req.remote_addr.c_str(), req.method.c_str(),
                          req.path.c_str(), res.status, seconds * 1000);
            Log(line);
        };
    }

    // On nullopt the 401 is already in res, so callers simply return. A storage failure is not a
    // 401: it goes up as an exception to Wrap.
    std::optional<PlayerRow> Authenticate(const httplib::Request& req, httplib::Response& res) {
        const std::string header = req.get_header_value("Authorization");
        constexpr std::string_view kBearer = "Bearer ";
        // rfind with position 0 tests for a prefix without searching further. The header must hold
        // something after "Bearer " and be at most 200 bytes, so no oversized text gets hashed.
        if (header.rfind(kBearer, 0) != 0 || header.size() <= kBearer.size() || header.size() > 200) {
            Error(res, 401, "unauthorized", "this route needs Authorization: Bearer TOKEN");
            return std::nullopt;
        }
        // Storage knows the token by its SHA-256 in hex, the form MakePlayer stored. The two must
        // stay the same or no token would find its player.
        auto player = storage_->PlayerByToken(Hex(Sha256(header.substr(kBearer.size()))));
        if (!player) Error(res, 401, "unauthorized", "the token names no player");
        return player;
    }

    // Take gives 0 when the request may go on, else the wait that is sent as Retry-After. Ticket
    // and PostRun draw on the same allowance, so one run normally takes from it twice.
    bool PlayerAllowed(const PlayerRow& p, httplib::Response& res) {
        const int wait = playerLimit_->Take("p" + std::to_string(p.id), config_.now());
        if (wait == 0) return true;
        res.set_header("Retry-After", std::to_string(wait));
        Error(res, 429, "rate_limited", "too many runs at once; wait a moment");
        return false;
    }

    // The fields joined by dots, then the HMAC of that text in hex. PostRun builds this text again
    // from the stored row and compares it whole, so changing a field, its order or its format
    // invalidates the tickets still in players' hands. The store and ledger version are not in it;
    // they are read from the row.
    std::string TicketText(const TicketRow& t) const {
        const std::string body = "v1." + t.runId + "." + std::to_string(t.player) + "." + t.board + "." +
                                 std::to_string(t.seed) + "." + std::to_string(t.issuedMs) + "." + std::to_string(t.expiresMs);
        return body + "." + Hex(HmacSha256(secret_, body));
    }

    // Derived from the secret and the date, so it needs no storage and is the same at each call of
    // the day, while nobody without the secret can work it out beforehand.
    uint64_t DailySeed(int64_t day) const {
        const std::string mac = HmacSha256(secret_, "daily:" + FormatDate(day));
        uint32_t v = 0;
        // Joins the first four bytes, highest first. The cast to unsigned char keeps a byte over
        // 127 from spreading its sign. The mask then leaves 31 bits: 80 00 00 01 in hex becomes 1.
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(mac[i]);
        return v & 0x7fffffff;
    }

    // Returns false with the 400 already written. The pair is tested with Valid after both parts
    // are read, because "week" is a period on its own but not one of the daily board.
    bool ReadBoard(const httplib::Request& req, httplib::Response& res, Board& b, Period& p) {
        if (!ParseBoard(req.matches[1].str(), b)) {
            Error(res, 400, "bad_board", "the boards are best and daily");
            return false;
        }
        p = b == Board::Best ? Period::All : Period::Day;
        if (req.has_param("period") && !ParsePeriod(req.get_param_value("period"), p)) {
            Error(res, 400, "bad_period", "the periods are day, week and all");
            return false;
        }
        if (!boards_.Valid(b, p)) {
            Error(res, 400, "bad_period", "the daily board has only the period day");
            return false;
        }
        return true;
    }

    // Without the parameter the fallback stands. A value outside 1 to max is refused, not clamped:
    // with a max of 100, limit=101 gets a 400.
    bool ReadLimit(const httplib::Request& req, httplib::Response& res, int64_t fallback, int64_t max, int64_t& limit) {
        limit = fallback;
        if (req.has_param("limit") && (!ParseInt(req.get_param_value("limit"), limit) || limit < 1 || limit > max)) {
            Error(res, 400, "bad_request", "limit must be a number from 1 to " + std::to_string(max));
            return false;
        }
        return true;
    }

    // The name given to Wrap has {board} or {id} in place of the real value, so the metrics hold
    // one series a route and not one for each player or run.
    void Routes() {
        // The busiest routes first: a request is matched against the routes in order.
        http.Get(R"(/v1/boards/([^/]+))", Wrap("GET /v1/boards/{board}", kSmallCap, [this](const auto& req, auto& res) { Top(req, res); }));
        http.Get(R"(/v1/boards/([^/]+)/around/([^/]+))",
                 Wrap("GET /v1/boards/{board}/around/{player}", kSmallCap, [this](const auto& req, auto& res) { Around(req, res); }));
        http.Get(R"(/v1/boards/([^/]+)/rank/([^/]+))",
                 Wrap("GET /v1/boards/{board}/rank/{player}", kSmallCap, [this](const auto& req, auto& res) { Rank(req, res); }));
        http.Post("/v1/players", Wrap("POST /v1/players", kSmallCap, [this](const auto& req, auto& res) { MakePlayer(req, res); }));
        http.Get("/v1/players/me", Wrap("GET /v1/players/me", kSmallCap, [this](const auto& req, auto& res) {
            auto p = Authenticate(req, res);
            if (!p) return;
            Reply(res, 200, {{"player_id", p->id}, {"name", p->name}, {"store", json::parse(p->store)}});
        }));
        http.Patch("/v1/players/me", Wrap("PATCH /v1/players/me", kSmallCap, [this](const auto& req, auto& res) { Rename(req, res); }));
        http.Get("/v1/players", Wrap("GET /v1/players", kSmallCap, [this](const auto& req, auto& res) { Search(req, res); }));
        http.Post("/v1/runs", Wrap("POST /v1/runs", kSmallCap, [this](const auto& req, auto& res) { Ticket(req, res); }));
        http.Post(R"(/v1/runs/([^/]+))", Wrap("POST /v1/runs/{id}", kPostCap, [this](const auto& req, auto& res) { PostRun(req, res); }));
        http.Get(R"(/v1/runs/([^/]+)/replay)", Wrap("GET /v1/runs/{id}/replay", kSmallCap, [this](const auto& req, auto& res) {
            const std::string id = req.matches[1].str();
            // The form of the id is tested first, so text that cannot be a run id costs no
            // database read.
            auto replay = IsRunId(id) ? storage_->Replay(id) : std::nullopt;
            if (!replay) return Error(res, 404, "not_found", "no accepted run has that id");
            res.set_content(*replay, "application/x-ndjson");
        }));
        http.Get("/v1/daily", Wrap("GET /v1/daily", kSmallCap, [this](const auto& req, auto& res) { Daily(req, res); }));
        http.Get("/healthz", Wrap("GET /healthz", kSmallCap, [this](const auto&, auto& res) {
            if (storage_->Ping()) Reply(res, 200, {{"status", "ok"}});
            else Error(res, 503, "unavailable", "the database does not answer");
        }));
        http.Get("/metrics", Wrap("GET /metrics", kSmallCap, [this](const auto&, auto& res) {
            std::vector<std::pair<std::string, double>> g = {
                {"hopscale_verify_queue_depth", static_cast<double>(verifier_->queued())},
                {"hopscale_verify_busy_workers", static_cast<double>(verifier_->busy())}};
            for (Board b : {Board::Best, Board::Daily})
                for (Period p : {Period::Day, Period::Week, Period::All})
                    if (boards_.Valid(b, p))
                        g.emplace_back(std::string("hopscale_board_entries{board=\"") + BoardName(b) + "\",period=\"" +
                                           PeriodName(p) + "\"}",
                                       static_cast<double>(boards_.Entries(b, p)));
            res.set_content(metrics_.Text(g), "text/plain; version=0.0.4");
        }));
        http.Get("/boards", [](const auto&, auto& res) { res.set_redirect("/boards/"); });
        // All paths the file route serves share this one name, as a name for each path would let
        // the metrics grow without bound. The route does not go through Wrap, so it is counted but
        // writes no log line. Its pattern matches everything, so it must be registered after the
        // other GET routes.
        const int pages = metrics_.Route("GET (files)");
        http.Get(R"(/.*)", [this, pages](const httplib::Request& req, httplib::Response& res) {
            const auto start = std::chrono::steady_clock::now();
            if (!files_.Serve(req, res)) Error(res, 404, "not_found", "no such page");
            metrics_.Request(pages, res.status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });

        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // A body means one of the handlers has already worded its error, which must not be
            // replaced. What remains are errors raised by httplib itself, such as an unmatched
            // route, which get the same JSON shape here.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const int s = res.status;
            const char* code = s == 404 ? "not_found" : s == 413 ? "too_large" : s == 400 ? "bad_request" : "error";
            Error(res, s, code, s == 404 ? "no such route" : s == 413 ? "the body is too large" : "the request cannot be answered");
            return httplib::Server::HandlerResponse::Handled;
        }));
        // Runs ahead of the routing, so it covers files, health checks and metrics too. A request
        // stopped here does not reach Wrap, so it is neither counted nor logged by it.
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const int wait = ipLimit_->Take(req.remote_addr, config_.now());
            if (wait == 0) return httplib::Server::HandlerResponse::Unhandled;
            res.set_header("Retry-After", std::to_string(wait));
            Error(res, 429, "rate_limited", "too many requests from this address; wait a moment");
            return httplib::Server::HandlerResponse::Handled;
        });
        http.set_tcp_nodelay(true);
        // The extra 64 KiB lets a body just over the cap reach Wrap and get its worded 413.
        // Anything larger is cut off by httplib while it is being read.
        http.set_payload_max_length(kPostCap + 64 * 1024);
        // A connection holds one of the threads while it is open: an idle one gives it back after
        // a second, one that sends its request slowly after 3 s without a byte.
        http.set_read_timeout(3, 0);
        http.set_write_timeout(5, 0);
        http.set_keep_alive_timeout(1);
        http.set_keep_alive_max_count(1000);
        const size_t threads = static_cast<size_t>(std::max(1, config_.threads));
        // httplib takes ownership of the pool returned. The count is captured by value, as the
        // local is gone when the server starts and calls this.
        http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }

    // The token goes out in this one answer and is stored only as its hash, so it cannot be shown
    // again later.
    void MakePlayer(const httplib::Request& req, httplib::Response& res) {
        if (auto bad = ReadNewPlayerBody(req.body)) return Error(res, 400, bad->code, bad->message);
        const std::string token = Hex(RandomBytes(32));
        const std::string rnd = RandomBytes(2);
        // Two bytes give 0 to 65535, brought to 1000 to 9999: the bytes 12 34 in hex are 4660,
        // which makes 5660. Two players may get the same name; the id tells them apart.
        const int number = (static_cast<unsigned char>(rnd[0]) << 8 | static_cast<unsigned char>(rnd[1])) % 9000 + 1000;
        const std::string name = "Hopper " + std::to_string(number);
        PlayerRow p = storage_->CreatePlayer(Hex(Sha256(token)), name, config_.now());
        boards_.ApplyName(p.id, p.name);
        Reply(res, 201, {{"player_id", p.id}, {"name", p.name}, {"token", token}});
    }

    void Rename(const httplib::Request& req, httplib::Response& res) {
        auto p = Authenticate(req, res);
        if (!p) return;
        auto read = ReadRenameBody(req.body);
        if (!read.value) return Error(res, 400, read.error.code, read.error.message);
        const std::string& name = *read.value;
        // Storage comes first, so a name that could not be written does not appear on the boards.
        // The call after it saves readers the wait for the next poll.
        if (!storage_->Rename(p->id, name)) return Error(res, 404, "not_found", "no such player");
        boards_.ApplyName(p->id, name);
        Reply(res, 200, {{"player_id", p->id}, {"name", name}});
    }

    void Search(const httplib::Request& req, httplib::Response& res) {
        // A missing parameter reads as empty text, which ReadNamePrefix refuses, so a search
        // cannot list players without a prefix.
        auto prefix = ReadNamePrefix(req.get_param_value("name"));
        if (!prefix.value) return Error(res, 400, prefix.error.code, prefix.error.message);
        int64_t limit = 0;
        if (!ReadLimit(req, res, 20, 50, limit)) return;
        const std::string& lower = *prefix.value;
        json players = json::array();
        for (const auto& n : storage_->FindPlayers(lower, static_cast<int>(limit)))
            players.push_back({{"player_id", n.player}, {"name", n.name}});
        Reply(res, 200, {{"players", players}});
    }

    // Issues the conditions a run must be played under and keeps them as a row. PostRun later
    // judges the replay against that row, not against anything the client says about it.
    void Ticket(const httplib::Request& req, httplib::Response& res) {
        auto p = Authenticate(req, res);
        if (!p || !PlayerAllowed(*p, res)) return;
        auto read = ReadTicketBody(req.body);
        if (!read.value) return Error(res, 400, read.error.code, read.error.message);
        const std::string& board = *read.value;
        const int64_t now = config_.now();
        TicketRow t;
        t.runId = Hex(RandomBytes(16));
        t.player = p->id;
        t.board = board;
        t.issuedMs = now;
        t.expiresMs = now + kTicketLifeMs;
        if (board == "daily") {
            // Everyone gets the day's seed and an empty store, so the daily climb starts alike for
            // all and does not depend on a player's progress.
            t.seed = DailySeed(DayOf(now));
            t.store = "{}";
            t.ledgerVersion = 0;
        } else {
            // A best run gets a random seed, brought to 31 bits as in DailySeed, and a copy of the
            // player's store with its version. That copy lets CheckReplay tell a stale start from
            // a forged one.
            const std::string r = RandomBytes(4);
            uint32_t v = 0;
            for (char c : r) v = v << 8 | static_cast<unsigned char>(c);
            t.seed = v & 0x7fffffff;
            t.store = p->store;
            t.ledgerVersion = p->ledgerVersion;
        }
        // The day comes from the same clock reading as the seed, so an attempt made around
        // midnight is charged to the day whose seed it got.
        if (storage_->IssueTicket(t, config_.dailyAttempts, DayOf(now)) == Storage::Issue::DailyLimit)
            return Error(res, 409, "daily_limit",
                         "today's " + std::to_string(config_.dailyAttempts) + " daily-climb attempts are used up");
        // The "replay" part lists the header values CheckReplay compares; a client that copies
        // them into its replay as they are meets those checks.
        Reply(res, 201,
              {{"run_id", t.runId},
               {"board", t.board},
               {"seed", t.seed},
               {"issued_at", t.issuedMs},
               {"expires_at", t.expiresMs},
               {"ticket", TicketText(t)},
               {"replay",
                {{"seed", t.seed}, {"dt", kRunDt}, {"clock", FormatClock(t.issuedMs)}, {"ads", kRankedAds},
                 {"store", json::parse(t.store)}}}});
    }

    // For refusals that write no verdict: the ticket's row is left alone, so the right post can
    // still follow. Judge is the one that uses the ticket up.
    void Refused(httplib::Response& res, const Refusal& r) {
        metrics_.Refusal(r.reason);
        if (config_.verbose) Log("refused: " + r.reason + ": " + r.message);
        Refuse(res, r);
    }

    // Goes from cheap checks to dear ones: form, signature, ticket row, replay header, and last
    // the playing. Up to the ticket row a failure leaves the ticket unused; from then on a refusal
    // is recorded, apart from the 503 answers, which give no verdict.
    void PostRun(const httplib::Request& req, httplib::Response& res) {
        // Read once on arrival and used for both the late window and the ranking, so waiting for a
        // turn or for a worker does not make a run late.
        const int64_t now = config_.now();
        const std::string runId = req.matches[1].str();
        if (!IsRunId(runId)) return Error(res, 404, "not_found", "no ticket has that id");
        auto p = Authenticate(req, res);
        if (!p || !PlayerAllowed(*p, res)) return;
        auto read = ReadPostBody(req.body);
        if (!read.value) return Error(res, 400, read.error.code, read.error.message);
        const std::string& ticketText = read.value->ticket;
        const int64_t claimed = read.value->score;
        const std::string& replayText = read.value->replay;
        // The signature first: a forged or altered ticket costs no database write.
        const auto mac = ticketText.rfind('.');
        // The hex signature follows the last dot, so all before it is the signed text, dots
        // included.
        const std::string signedPart = mac == std::string::npos ? "" : ticketText.substr(0, mac);
        // The signature alone is not enough: the signed text must also begin with the run in the
        // path and the player of the token, or a genuine ticket could be posted for another run or
        // by another player. The closing dot of that prefix keeps player 1 from matching 12.
        if (mac == std::string::npos || !SameSecret(Hex(HmacSha256(secret_, signedPart)), ticketText.substr(mac + 1)) ||
            signedPart.rfind("v1." + runId + "." + std::to_string(p->id) + ".", 0) != 0)
            return Refused(res, {"bad_ticket", "the ticket is not this server's ticket for this run and player"});
        // A quick look before the player's turn is taken and the replay parsed. The queue can
        // still fill up afterwards, so Submit's answer is tested again below.
        if (verifier_->queued() >= static_cast<size_t>(std::max(1, config_.verifyThreads)) * 16) {
            res.set_header("Retry-After", "2");
            return Error(res, 503, "busy", "too many runs are waiting to be verified; post again in a moment");
        }
        // The player's posts are judged one at a time, each against the ledger as the one
        // before left it.
        PlayerLocks::Hold turn(playerLocks_, p->id);
        // Read again now that the turn is held: the row from Authenticate may be older than the
        // post judged just before, which can have changed the store and its version.
        const auto player = storage_->Player(p->id);
        if (!player) return Error(res, 401, "unauthorized", "the token names no player");
        TicketRow t;
        if (storage_->FindTicket(runId, p->id, t) != Storage::Find::Found)
            return Refused(res, {"bad_ticket", "no ticket of this player has that id"});
        // Also compares the board, seed and times with the row, which the prefix test above did
        // not cover.
        if (TicketText(t) != ticketText) return Refused(res, {"bad_ticket", "the ticket does not match the one issued"});
        // The same post again (the game lost the answer) gets the first answer; another is refused.
        const std::string bodyHash = PostHash(ticketText, claimed, replayText);
        // Must come before the time checks: a repeat sent after the late window still gets its
        // first answer, not "expired".
        if (t.used) return Repeat(res, t, bodyHash);
        // Every refusal from here is the ticket's verdict, written with it.
        const auto refuse = [&](const Refusal& r) { Judge(res, t, bodyHash, r); };
        if (auto r = CheckTicketTime(t, now, config_.limits)) return refuse(*r);
        // Ahead of the parser, so a replay of another format version gets its own reason instead
        // of a parse error.
        if (auto r = CheckVersion(replayText)) return refuse(*r);
        auto parsed = app::ParseReplay(replayText);
        if (!parsed.replay) return refuse({"bad_replay", parsed.error});
        const Ledger ledger = LedgerFor(t, *player);
        if (auto r = CheckReplay(*parsed.replay, t, ledger, now, config_.limits)) return refuse(*r);

        // Grows with the length of the run: a base of 5 s and 0.001 s a frame would give 3600
        // frames 8.6 s. CheckReplay has already limited the frames, which bounds the deadline too.
        const double deadline =
            config_.verifyBaseSeconds + config_.verifySecondsPerFrame * static_cast<double>(parsed.replay->frames);
        auto future = verifier_->Submit(replayText, deadline);
        if (!future) {
            res.set_header("Retry-After", "2");
            return Error(res, 503, "busy", "too many runs are waiting to be verified; post again in a moment");
        }
        // Blocks this pool thread, with the player's turn still held, until the worker is done.
        // Other posts of the same player wait meanwhile.
        VerifyOutcome v = future->get();
        switch (v.kind) {
            case VerifyOutcome::Kind::Played:
                break;
            case VerifyOutcome::Kind::BadReplay:
                metrics_.Verification("bad_replay", v.seconds);
                return refuse({"bad_replay", v.error});
            // A verdict, unlike Failed: the ticket is used up, and sending the same post again
            // repeats this refusal without playing the run once more.
            case VerifyOutcome::Kind::Timeout:
                metrics_.Verification("timeout", v.seconds);
                return refuse({"timeout", "playing the run again took longer than its deadline"});
            case VerifyOutcome::Kind::Failed:
                // No verdict: the ticket stays unused, the same post may come again.
                metrics_.Verification("failed", v.seconds);
                Log("verification failed: " + v.error);
                res.set_header("Retry-After", "5");
                return Error(res, 503, "unavailable", "the run could not be verified; post it again");
        }
        metrics_.Verification("played", v.seconds);
        // Tested first because the play stopped at the restart, so the game-over flag and the
        // points do not describe the end of the replay.
        if (v.result.restarted) return refuse({"restarted", "the replay goes on past a restart: post one run"});
        if (!v.result.gameOver) return refuse({"not_over", "the run is not at a game over at the replay's last frame"});
        // The score kept is the one reached by playing; the claim merely has to equal it, so a
        // client whose game disagrees is told so.
        if (v.result.points != claimed)
            return refuse({"mismatch", "playing the run again reaches " + std::to_string(v.result.points) + " points, not " +
                                           std::to_string(claimed)});

        AcceptedRun a;
        a.runId = runId;
        a.player = p->id;
        a.board = t.board;
        a.score = v.result.points;
        // A second reading of the clock: the board's day is the day of verification. A run posted
        // just before midnight and verified just after it counts for the new day, while its
        // lateness is still judged by the time of the post.
        const int64_t verifiedMs = config_.now();
        a.verifiedMs = verifiedMs;
        a.day = DayOf(a.verifiedMs);
        a.week = WeekOf(a.day);
        a.replay = replayText;
        // Only a best run moves the player's progress; a daily run started from an empty store,
        // which must not replace the real one.
        if (t.board == "best") a.newStore = v.result.store;
        // The version the run was judged against, passed along with the write.
        a.ledgerVersion = ledger.version;
        a.ranked = RankedInTime(t, now);
        a.bodyHash = bodyHash;
        json verdict = {{"status", "accepted"}, {"run_id", runId}, {"board", t.board}, {"score", a.score},
                        {"ranked", a.ranked}};
        if (!a.ranked) {
            verdict["reason"] = "late";
            verdict["message"] = t.board == "best" ? "posted after its ticket expired: kept for your progress, not ranked"
                                                   : "posted after its ticket expired: not ranked";
        }
        a.verdict = verdict.dump();
        const Refusal stale{"stale_store", "the progress this run started from was spent by another run since"};
        a.staleVerdict = RefusalJson(stale).dump();
        const AcceptBatcher::Result written = accepts_->Submit(std::move(a)).get();
        if (written.accept == Storage::Accept::Reused) {
            // Another post of this ticket was judged first.
            storage_->FindTicket(runId, p->id, t);
            // The row was read again just above, so Repeat compares with the hash and verdict of
            // the post that came first.
            return Repeat(res, t, bodyHash);
        }
        if (written.accept == Storage::Accept::StaleStore) {
            metrics_.Refusal(stale.reason);
            return Answer(res, t, json::parse(a.staleVerdict));
        }
        // Puts the run on this process's boards at once, so the ranks that Answer reads below
        // already count it instead of lagging until the next poll.
        if (written.seq != 0)
            boards_.ApplyRun({written.seq, t.board, p->id, v.result.points, DayOf(verifiedMs), WeekOf(DayOf(verifiedMs))});
        if (config_.verbose) Log("accepted run " + runId + ": " + std::to_string(v.result.points) + " points");
        Answer(res, t, verdict);
    }

    // Identifies a post by its values, not by the raw body, so other spacing or key order in the
    // JSON is still the same post. The newlines keep the parts from running into each other:
    // neither a ticket nor a number contains one.
    static std::string PostHash(const std::string& ticket, int64_t score, const std::string& replay) {
        return Hex(Sha256(ticket + "\n" + std::to_string(score) + "\n" + replay));
    }

    static json RefusalJson(const Refusal& r) { return {{"error", "refused"}, {"reason", r.reason}, {"message", r.message}}; }

    // Writes a refusal as the ticket's verdict, then answers it; a verdict written first by another
    // post of the ticket is answered instead.
    void Judge(httplib::Response& res, TicketRow& t, const std::string& bodyHash, const Refusal& r) {
        const json body = RefusalJson(r);
        // False means the ticket already has a verdict. The row is then read again, so that Repeat
        // sees the other post's hash and verdict. The refusal is counted only when it was the one
        // written.
        if (!storage_->RecordVerdict(t.runId, bodyHash, body.dump())) {
            storage_->FindTicket(t.runId, t.player, t);
            return Repeat(res, t, bodyHash);
        }
        metrics_.Refusal(r.reason);
        if (config_.verbose) Log("refused: " + r.reason + ": " + r.message);
        Answer(res, t, body);
    }

    // A used ticket: the first answer again to the same post, `reused_ticket` to any other.
    void Repeat(httplib::Response& res, const TicketRow& t, const std::string& bodyHash) {
        // The hash must match, so a ticket's verdict is not given out for a different score or
        // replay.
        if (t.verdict.empty() || t.bodyHash != bodyHash)
            return Refused(res, {"reused_ticket", "this ticket was already posted with another run"});
        // Parsed without exceptions in order to throw one that names the run; Wrap logs it and
        // answers 500.
        const json verdict = json::parse(t.verdict, nullptr, false);
        if (!verdict.is_object()) throw std::runtime_error("the verdict kept for run " + t.runId + " cannot be read");
        Answer(res, t, verdict);
    }

    // A verdict with what is read when it is answered: the ranks of a ranked run, the ledger of a
    // run whose store was not it (so the game can say its progress differs).
    void Answer(httplib::Response& res, const TicketRow& t, json verdict) {
        if (verdict.contains("error")) {
            const std::string reason = verdict.value("reason", "");
            if (reason == "forged_store" || reason == "stale_store") {
                const auto player = storage_->Player(t.player);
                // The player's current store is added at each answer and is not part of the kept
                // verdict, so a repeated post gets the progress as it stands then.
                verdict["store"] = json::parse(player ? player->store : "{}");
            }
            return Reply(res, 422, verdict);
        }
        // The ranks too are looked up afresh, so a repeat may show other ranks than the first
        // answer. A late run has "ranked" false and gets none; a period where the player has no
        // row is left out.
        if (verdict.value("ranked", true)) {
            json rank = json::object();
            const Board b = t.board == "best" ? Board::Best : Board::Daily;
            for (Period period : {Period::Day, Period::Week, Period::All})
                if (boards_.Valid(b, period))
                    if (auto row = boards_.Rank(b, period, t.player)) rank[PeriodName(period)] = row->rank;
            verdict["rank"] = rank;
        }
        Reply(res, 200, verdict);
    }

    void Daily(const httplib::Request& req, httplib::Response& res) {
        const int64_t day = DayOf(config_.now());
        json best = nullptr;
        // After midnight the boards stay on the old day until the poll thread rolls them. Without
        // this test, yesterday's leader would be given as today's best run.
        if (boards_.day() == day)
            if (auto leader = boards_.Leader(Board::Daily, Period::Day))
                if (auto id = storage_->RunIdAt(leader->seq)) best = *id;
        json answer = {{"date", FormatDate(day)}, {"seed", DailySeed(day)}, {"board", "daily"}, {"best_run_id", best},
                       {"attempts", config_.dailyAttempts}};
        // Asked by a player: how many of the day's attempts are left to them.
        if (req.has_header("Authorization")) {
            auto p = Authenticate(req, res);
            // The header is optional, but a wrong token fails the whole request with the 401
            // already written.
            if (!p) return;
            // The floor of 0 matters when the configured number of attempts is lower than the
            // tickets already taken that day.
            answer["attempts_left"] = std::max(0, config_.dailyAttempts - storage_->DailyTicketsTaken(p->id, day));
        }
        Reply(res, 200, answer);
    }

    void Top(const httplib::Request& req, httplib::Response& res) {
        Board b;
        Period p;
        int64_t limit = 0;
        if (!ReadBoard(req, res, b, p) || !ReadLimit(req, res, 10, 100, limit)) return;
        std::optional<RankEntry> after;
        if (req.has_param("after")) {
            RankEntry e;
            if (!ParseCursor(req.get_param_value("after"), e))
                return Error(res, 400, "bad_request", "after must be the next of an earlier page");
            after = e;
        }
        // Later pages are built anew each time: their cursors vary too much for keeping them to
        // pay.
        if (after) return Reply(res, 200, PageJson(b, p, boards_.Top(b, p, after, static_cast<size_t>(limit)), *storage_));
        // The first page is what most readers ask for: built once per change of the boards.
        // The version is read before the page, so a page built from newer rows is never kept
        // under an older version.
        const uint64_t key = static_cast<uint64_t>(b) << 40 | static_cast<uint64_t>(p) << 32 | static_cast<uint64_t>(limit);
        // A change of the boards moves this version, and a kept page with another version is
        // passed over and replaced below.
        const uint64_t version = boards_.version();
        {
            // A shared lock lets many readers copy a kept page at once; only storing a new one
            // shuts them out.
            std::shared_lock lock(pageMutex_);
            auto it = pages_.find(key);
            if (it != pages_.end() && it->second.first == version) {
                res.status = 200;
                return res.set_content(it->second.second, "application/json");
            }
        }
        // Built without the lock, so the database read does not hold up other readers. Two
        // requests may build the same page at the same time, which costs work but gives valid
        // pages.
        std::string body = PageJson(b, p, boards_.Top(b, p, std::nullopt, static_cast<size_t>(limit)), *storage_).dump();
        {
            std::unique_lock lock(pageMutex_);
            // The body is copied into the map first, since the response below moves it away.
            pages_[key] = {version, body};
        }
        res.status = 200;
        res.set_content(std::move(body), "application/json");
    }

    // Reads the second capture of the path, so it fits only routes whose pattern has the board
    // first and the player second.
    bool ReadPlayerId(const httplib::Request& req, httplib::Response& res, int64_t& id) {
        if (ParseInt(req.matches[2].str(), id) && id > 0) return true;
        Error(res, 400, "bad_request", "a player id is a positive number");
        return false;
    }

    void Around(const httplib::Request& req, httplib::Response& res) {
        Board b;
        Period p;
        int64_t limit = 0, id = 0;
        // Each reader writes its own error, and the || stops at the first failure, so one request
        // gets one error.
        if (!ReadBoard(req, res, b, p) || !ReadLimit(req, res, 11, 100, limit) || !ReadPlayerId(req, res, id)) return;
        auto page = boards_.Around(b, p, id, static_cast<size_t>(limit));
        if (!page) return Error(res, 404, "not_ranked", "that player has no row on this board and period");
        Reply(res, 200, PageJson(b, p, *page, *storage_));
    }

    // Uses the boards in memory and no run ids, so unlike the page routes it makes no storage
    // call.
    void Rank(const httplib::Request& req, httplib::Response& res) {
        Board b;
        Period p;
        int64_t id = 0;
        if (!ReadBoard(req, res, b, p) || !ReadPlayerId(req, res, id)) return;
        auto row = boards_.Rank(b, p, id);
        if (!row) return Error(res, 404, "not_ranked", "that player has no row on this board and period");
        Reply(res, 200,
              {{"player_id", row->player}, {"name", row->name}, {"rank", row->rank}, {"score", row->score},
               {"entries", boards_.Entries(b, p)}});
    }

    ServerConfig config_;
    std::unique_ptr<LogWriter> log_;
    std::string secret_;
    // Declared before accepts_, which holds a reference to it: members are destroyed in reverse
    // order, so the storage outlives the batcher.
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<AcceptBatcher> accepts_;
    Boards boards_;
    StaticFiles files_;
    std::unique_ptr<Verifier> verifier_;
    std::unique_ptr<RateLimit> ipLimit_, playerLimit_;
    PlayerLocks playerLocks_;
    Metrics metrics_;
    std::shared_mutex pageMutex_;
    // The first pages of Top, by board, period and limit, each with the boards' version it was
    // built at. Limits go from 1 to 100, so the map stays small and nothing has to be evicted.
    std::unordered_map<uint64_t, std::pair<uint64_t, std::string>> pages_;
    // Atomic because Stop sets it without pollMutex_.
    std::atomic<bool> stopping_{false};
    std::mutex pollMutex_;
    std::condition_variable pollWake_;
    std::thread poller_;
    // Used by the poll thread alone, so it needs no lock.
    int64_t lastSweepMs_ = 0;
};

// All set-up is done here, and a failure, such as a damaged secret, comes out as an exception
// before a port is taken.
Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Server::~Server() = default;

// Port 0 lets the system choose a free port, and port_ then holds the one it gave. Being apart
// from Serve, this lets the caller learn the port, or the failure, before serving starts.
void Server::Bind() {
    const auto& c = impl_->config();
    if (c.port == 0) {
        port_ = impl_->http.bind_to_any_port(c.host);
        if (port_ <= 0) throw std::runtime_error("cannot listen on " + c.host + " (any port)");
    } else {
        if (!impl_->http.bind_to_port(c.host, c.port))
            throw std::runtime_error("cannot listen on " + c.host + ":" + std::to_string(c.port));
        port_ = c.port;
    }
}

// Blocks the calling thread until Stop is called, so Stop has to come from another one.
void Server::Serve() { impl_->http.listen_after_bind(); }
void Server::Stop() { impl_->Stop(); }

}  // namespace hop::server
