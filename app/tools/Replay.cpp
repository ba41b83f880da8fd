/*
 * Turns a play into text, one JSON object per line, and turns that text back into timed events. A
 * header line gives the start conditions, event lines follow in frame order, and an end line
 * closes the text with counts and a checksum. ParseReplay and ReplayWriter run the same checksum
 * over the same bytes, so a change to what one writes or hashes must be made in the other. The two
 * touch sources link this to the running session: one copies polled touches to the writer, the
 * other feeds parsed events back by frame number. The wall-clock functions treat every time as if
 * it were UTC, so a replay does not depend on the machine's time zone.
 */
#include "app/tools/Replay.h"

#include "app/tools/OptionFiles.h"
#include "app/tools/RunBounds.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/base/Json.h"
#include "engine/base/Time.h"

namespace hop::app {

namespace {

using json = engine::Json;

constexpr const char* kFormat = "hopscale-replay";
// Both the parser and the writer start from this value; if either started elsewhere, no recording
// would pass its own check.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Takes the running hash, so text can be hashed piece by piece: hashing a line and then the next
// gives the same result as hashing both at once. The loop variable is unsigned so that bytes above
// 127 are not sign-extended before the xor, and the product wraps at 64 bits.
uint64_t Fnv(uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
    return h;
}

// Padded to 16 digits (255 becomes 00000000000000ff) because the parser compares checksums as
// text. The buffer is those 16 digits and the terminator.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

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

// Searches through PhaseName rather than keeping a second table, so the names read and written
// cannot drift apart. `out` is untouched when nothing matches.
bool PhaseFrom(const std::string& name, engine::TouchPhase& out) {
    for (auto p : {engine::TouchPhase::Began, engine::TouchPhase::Moved, engine::TouchPhase::Stationary,
                   engine::TouchPhase::Ended, engine::TouchPhase::Canceled})
        if (name == PhaseName(p)) return out = p, true;
    return false;
}

// Fails on a missing key, a negative number or a fraction, and leaves `out` as it was.
bool UnsignedField(const json& j, const char* key, uint64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_unsigned()) {
        // A non-negative integer parsed as signed is fine too.
        if (it == j.end() || !it->is_number_integer() || it->get<int64_t>() < 0) return false;
    }
    out = it->get<uint64_t>();
    return true;
}

// Both numbers are checked before either is stored, so a refused array leaves `w` and `h`
// unchanged. The header and the screen-change lines share these limits.
bool ScreenField(const json& j, int& w, int& h) {
    auto it = j.find("screen");
    if (it == j.end() || !it->is_array() || it->size() != 2) return false;
    for (const auto& v : *it)
        if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 16384) return false;
    w = (*it)[0].get<int>();
    h = (*it)[1].get<int>();
    return true;
}

// Stops at the first bad field, so `h` may be half filled on failure; ParseReplay then returns
// without handing the replay out. The format and version have been checked by the caller.
bool ParseHeader(const json& j, ReplayHeader& h, std::string& error) {
    auto bad = [&error](const std::string& what) {
        error = "line 1 (the header): " + what;
        return false;
    };
    // The only optional field: without it the host keeps its default.
    if (auto it = j.find("host"); it != j.end()) {
        if (!it->is_string()) return bad("\"host\" must be a text");
        h.host = it->get<std::string>();
    }
    if (!UnsignedField(j, "seed", h.seed)) return bad("\"seed\" must be a whole number from 0 up");
    auto dt = j.find("dt");
    // The negated comparison also refuses a NaN, which a plain "less than" would let through.
    if (dt == j.end() || !dt->is_number() || !(dt->get<double>() >= kMinDt) || dt->get<double>() > kMaxDt)
        return bad("\"dt\" must be a number of seconds from 0.0001 to 1");
    h.dt = dt->get<double>();
    if (!ScreenField(j, h.width, h.height)) return bad("\"screen\" must be [width, height] in pixels, 1 to 16384");
    auto clock = j.find("clock");
    // Needed only for the call that validates the text; the header keeps the clock as text.
    int64_t seconds = 0;
    if (clock == j.end() || !clock->is_string() || !ParseWallClock(clock->get<std::string>(), seconds))
        return bad("\"clock\" must look like 2026-01-01T12:00:00");
    h.clock = clock->get<std::string>();
    for (const char* key : {"ads", "games"}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return bad(std::string("\"") + key + "\" must be a settings text");
        std::string why;
        const std::string text = it->get<std::string>();
        // Tells "ads" from "games" by the first letter. The settings are parsed only to refuse a
        // bad text early; the parsed struct is dropped and the text itself is kept.
        if (key[0] == 'a') {
            engine::LocalAdSettings s;
            if (!engine::LocalAdService::ParseSettings(text, s, why)) return bad("\"ads\": " + why);
            h.ads = text;
        } else {
            engine::LocalGamesSettings s;
            if (!engine::LocalGamesService::ParseSettings(text, s, why)) return bad("\"games\": " + why);
            h.games = text;
        }
    }
    auto store = j.find("store");
    if (store == j.end() || !store->is_object()) return bad("\"store\" must be an object of integers and texts");
    // Accepts just the two kinds of value that Begin writes. 2147483648, one past the 32-bit
    // range, is an error rather than being cut down, and so are fractions, booleans and null.
    for (auto& [key, value] : store->items()) {
        if (key.empty()) return bad("\"store\" has an empty key");
        if (value.is_number_integer() && value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX)
            h.store[key] = value.get<int>();
        else if (value.is_string())
            h.store[key] = value.get<std::string>();
        else
            return bad("\"store\": \"" + key + "\" must be an integer (32 bits) or a text");
    }
    return true;
}

// The frame of the last line read so far: lines go forward in time.
uint64_t LastFrame(const Replay& r) {
    // Looking at the last entry of each list is enough, as each is filled in file order. The
    // result is 0 before the first event, which is below any frame an event line may carry.
    return std::max({r.touches.empty() ? 0 : r.touches.back().frame, r.screens.empty() ? 0 : r.screens.back().frame,
                     r.lookAways.empty() ? 0 : r.lookAways.back()});
}

}  // namespace

// One pass over the text: header, events, end line. The replay is built in a local and moved into
// the result only after the end line has been accepted, so a caller sees either a complete replay
// or an error.
ReplayParse ParseReplay(std::string_view text) {
    ReplayParse result;
    auto fail = [&result](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (text.empty()) return fail("the file is empty");
    Replay replay;
    // Covers the header and event lines with their newlines, but not the end line, which carries
    // the value.
    uint64_t check = kFnvOffset;
    size_t pos = 0;
    int number = 0;
    bool ended = false;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        ++number;
        const std::string where = "line " + std::to_string(number);
        // Even the last line must end in a newline, so a file cut in the middle of a line is
        // reported as truncated, not as bad JSON.
        if (eol == std::string_view::npos)
            return fail(number == 1 ? "not a Hopscale replay (no header line)"
                                    : "truncated: " + where + " is cut short (no end of line)");
        const std::string_view line = text.substr(pos, eol - pos);
        const std::string_view withNewline = text.substr(pos, eol + 1 - pos);
        pos = eol + 1;
        json j = json::Parse(line);
        if (number == 1) {
            if (j.is_discarded() || !j.is_object() || j.value("format", json()) != kFormat)
                return fail("not a Hopscale replay (the first line has no \"format\":\"hopscale-replay\")");
            auto version = j.find("version");
            if (version == j.end() || !version->is_number_integer())
                return fail("line 1 (the header): \"version\" must be a whole number");
            // Tested before the other header fields, so a file of another version is reported as
            // such and not as having a wrong field.
            if (version->get<int64_t>() != kReplayVersion)
                return fail("replay format version " + version->dump() + ": this build reads version " +
                            std::to_string(kReplayVersion));
            if (!ParseHeader(j, replay.header, result.error)) return result;
            check = Fnv(check, withNewline);
            continue;
        }
        // Nothing may follow the end line, not even an empty line.
        if (ended) return fail("damaged: " + where + " comes after the end line");
        if (j.is_discarded() || !j.is_object()) return fail("damaged: " + where + " is not a JSON object");
        // The key alone marks the end line; its value is not looked at.
        if (j.contains("end")) {
            uint64_t frames = 0, touches = 0;
            auto c = j.find("check");
            if (!UnsignedField(j, "frames", frames) || !UnsignedField(j, "touches", touches) || c == j.end() ||
                !c->is_string())
                return fail("damaged: " + where + " (the end line) needs \"frames\", \"touches\" and \"check\"");
            // Comes before the checksum test to give the more exact message when touch lines were
            // lost or added.
            if (touches != replay.touches.size())
                return fail("damaged: the end line counts " + std::to_string(touches) + " touches, the file has " +
                            std::to_string(replay.touches.size()));
            if (c->get<std::string>() != Hex(check)) return fail("damaged: the checksum does not match the contents");
            // The last event may fall on the final frame: with a touch at frame 300, 300 is
            // accepted and 299 refused.
            if (frames < LastFrame(replay)) return fail("damaged: the end line's \"frames\" is before the last touch");
            if (frames > static_cast<uint64_t>(kMaxFrames))
                return fail("the end line's \"frames\" is more than a play runs (" + std::to_string(kMaxFrames) + ")");
            replay.frames = frames;
            ended = true;
            continue;
        }
        // Hashes the raw text, not the parsed values, so even a changed space or key order makes
        // the check fail. End lines never get here.
        check = Fnv(check, withNewline);
        uint64_t frame = 0;
        if (!UnsignedField(j, "frame", frame) || frame == 0)
            return fail("damaged: " + where + ": \"frame\" must be a whole number from 1 up");
        // Equal frames are fine, since one frame can have several touches: 10, 10, 11 passes and
        // 11, 10 fails. ReplayTouchSource relies on this order.
        if (frame < LastFrame(replay)) return fail("damaged: " + where + " goes back in time (frame " + std::to_string(frame) + ")");
        if (j.contains("screen")) {
            ReplayScreen s;
            s.frame = frame;
            if (!ScreenField(j, s.width, s.height))
                return fail("damaged: " + where + ": \"screen\" must be [width, height] in pixels, 1 to 16384");
            replay.screens.push_back(s);
            continue;
        }
        if (auto away = j.find("look_away"); away != j.end()) {
            if (*away != true) return fail("damaged: " + where + ": \"look_away\" can only be true");
            replay.lookAways.push_back(frame);
            continue;
        }
        // A line with neither "screen" nor "look_away" has to be a complete touch.
        ReplayTouch t;
        t.frame = frame;
        auto finger = j.find("finger");
        auto phase = j.find("phase");
        auto x = j.find("x"), y = j.find("y");
        if (finger == j.end() || !finger->is_number_integer() || finger->get<int64_t>() < INT32_MIN ||
            finger->get<int64_t>() > INT32_MAX)
            return fail("damaged: " + where + ": \"finger\" must be a whole number");
        if (phase == j.end() || !phase->is_string() || !PhaseFrom(phase->get<std::string>(), t.touch.phase))
            return fail("damaged: " + where + ": \"phase\" must be began, moved, stationary, ended or canceled");
        // Pixels, within what a float holds exactly enough (and what a screen could be).
        auto pixel = [](const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= 1e6; };
        if (x == j.end() || y == j.end() || !pixel(*x) || !pixel(*y))
            return fail("damaged: " + where + ": \"x\" and \"y\" must be numbers of pixels (at most 1e6 away)");
        t.touch.fingerId = finger->get<int>();
        t.touch.position = {x->get<float>(), y->get<float>()};
        replay.touches.push_back(t);
    }
    // Catches a file cut exactly between two lines, which passes the newline test above.
    if (!ended) return fail("truncated: the end line is missing");
    result.replay = std::move(replay);
    return result;
}

// `out` is replaced only on success. Parse errors get the option and path put in front here;
// errors from reading the file are passed on as they come.
bool LoadReplay(const std::string& path, Replay& out, std::string& error) {
    std::string text;
    if (!ReadInputFile("--replay", path, kMaxReplayBytes, text, error)) return false;
    ReplayParse parsed = ParseReplay(text);
    if (!parsed.replay) {
        error = "--replay '" + path + "': " + parsed.error;
        return false;
    }
    out = std::move(*parsed.replay);
    return true;
}

// Writes no end line, so a recording dropped without Finish is refused by ParseReplay as
// truncated.
ReplayWriter::~ReplayWriter() = default;

bool ReplayWriter::Open(const std::string& path, std::string& error) {
    // It holds the store's contents: the owner's only.
    if (!out_.Open("--record", path, OutputAccess::Private, false, error)) return false;
    // Borrowed from `out_`, which closes it. The writing methods take a null `file_` to mean that
    // there is no recording and do nothing.
    file_ = out_.file();
    return true;
}

// Call after Open and before any event: the header must be the first line hashed, and the counters
// are reset here.
void ReplayWriter::Begin(const ReplayHeader& h) {
    json store = json::object();
    for (const auto& [key, value] : h.store) {
        if (auto* i = std::get_if<int>(&value)) store[key] = *i;
        else store[key] = std::get<std::string>(value);
    }
    const json header = {{"format", kFormat}, {"version", kReplayVersion}, {"host", h.host},  {"seed", h.seed},
                         {"dt", h.dt},        {"screen", {h.width, h.height}}, {"clock", h.clock}, {"ads", h.ads},
                         {"games", h.games},  {"store", store}};
    check_ = kFnvOffset;
    touches_ = 0;
    failed_ = false;
    const std::string line = header.dump() + "\n";
    Line(line.data(), line.size());
}

// Every line the checksum covers goes through here. A short write is remembered in `failed_` and
// reported by Finish, so callers need not check each event.
void ReplayWriter::Line(const char* text, size_t length) {
    if (!file_) return;
    check_ = Fnv(check_, std::string_view(text, length));
    if (std::fwrite(text, 1, length, file_) != length) failed_ = true;
}

void ReplayWriter::Touch(uint64_t frame, const engine::Touch& t) {
    if (!file_) return;
    // %.9g keeps every bit of a float.
    char buf[160];
    const int n = std::snprintf(buf, sizeof buf, "{\"frame\":%" PRIu64 ",\"finger\":%d,\"phase\":\"%s\",\"x\":%.9g,\"y\":%.9g}\n",
                                frame, t.fingerId, PhaseName(t.phase), static_cast<double>(t.position.x),
                                static_cast<double>(t.position.y));
    // snprintf returns the length it needed, so a value of 160 or more means the line was cut.
    // Such a line is left out, as half a line would make the whole file unreadable, and the
    // recording counts as failed.
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) {
        failed_ = true;
        return;
    }
    Line(buf, static_cast<size_t>(n));
    ++touches_;
}

void ReplayWriter::Screen(uint64_t frame, int width, int height) {
    if (!file_) return;
    char buf[96];
    // The longest possible line is 66 characters (a 20-digit frame and two 11-character integers),
    // so it fits without a length check.
    const int n = std::snprintf(buf, sizeof buf, "{\"frame\":%" PRIu64 ",\"screen\":[%d,%d]}\n", frame, width, height);
    Line(buf, static_cast<size_t>(n));
}

void ReplayWriter::LookAway(uint64_t frame) {
    if (!file_) return;
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "{\"frame\":%" PRIu64 ",\"look_away\":true}\n", frame);
    Line(buf, static_cast<size_t>(n));
}

// Gives true only if every write since Begin succeeded. Afterwards the writer is idle: further
// events are ignored and a second Finish returns false.
bool ReplayWriter::Finish(uint64_t frames) {
    if (!file_) return false;
    const std::string end =
        json{{"end", true}, {"frames", frames}, {"touches", touches_}, {"check", Hex(check_)}}.dump() + "\n";
    // Written directly and not through Line, because the checksum inside it must not cover the end
    // line itself.
    if (std::fwrite(end.data(), 1, end.size(), file_) != end.size()) failed_ = true;
    // Buffered data may reach the disk only now, so a full disk can first show up here.
    if (!out_.Close()) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

void RecordingTouchSource::Poll(double now, std::vector<engine::Touch>& out) {
    // `out` may already hold touches from elsewhere; only those the inner source adds are
    // recorded.
    const size_t first = out.size();
    inner_.Poll(now, out);
    const uint64_t frame = engine::Time::Main().frameCount();
    for (size_t i = first; i < out.size(); ++i) writer_.Touch(frame, out[i]);
}

// Goes by the frame count and ignores the time passed in. The "<=" also delivers events of frames
// that were never polled, late rather than lost. Screen changes are applied first, so the touches
// of a frame arrive with its screen size already set. Look-aways are not handled here.
void ReplayTouchSource::Poll(double, std::vector<engine::Touch>& out) {
    const uint64_t frame = engine::Time::Main().frameCount();
    while (nextScreen_ < replay_.screens.size() && replay_.screens[nextScreen_].frame <= frame) {
        const ReplayScreen& s = replay_.screens[nextScreen_++];
        engine::Screen::SetSize(s.width, s.height);
    }
    while (nextTouch_ < replay_.touches.size() && replay_.touches[nextTouch_].frame <= frame)
        out.push_back(replay_.touches[nextTouch_++].touch);
}

std::string FormatAdSettings(const engine::LocalAdSettings& s) {
    char buf[256];
    const bool failOpen = s.failOpen[static_cast<size_t>(engine::FullScreenAdKind::Rewarded)];
    // Failing open wins over the viewer's choice; a viewer who neither closes early nor fails open
    // is written as "watch".
    const char* rewarded = failOpen ? "fail_open" : s.viewer == engine::AdViewer::CloseEarly ? "close" : "watch";
    // 17 significant digits bring each double back exactly, so the replayed session gets the same
    // rates and delays.
    std::snprintf(buf, sizeof buf, "init=%s,fill=%.17g,latency=%.17g,retry=%.17g,expiry=%.17g,rewarded=%s,viewer=%s",
                  s.initSucceeds ? "ok" : "fail", s.fillRate, s.loadLatency, s.retryDelay, s.expirySeconds, rewarded,
                  s.viewer == engine::AdViewer::Person ? "person" : "auto");
    return buf;
}

std::string FormatGamesSettings(const engine::LocalGamesSettings& s) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "signin=%s,latency=%.17g", s.signInSucceeds ? "ok" : "fail", s.latency);
    return buf;
}

// Sets `seconds` only on success.
bool ParseWallClock(std::string_view text, int64_t& seconds) {
    // YYYY-MM-DDTHH:MM:SS, digits where the pattern has them.
    constexpr std::string_view kPattern = "0000-00-00T00:00:00";
    if (text.size() != kPattern.size()) return false;
    for (size_t i = 0; i < kPattern.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A '0' in the pattern stands for any digit; the other characters must match exactly.
        if (kPattern[i] == '0' ? !digit : text[i] != kPattern[i]) return false;
    }
    // Needs no checks of its own, as the loop above has proved these places to be digits. In
    // 2026-01-01T12:00:00, field(11, 2) gives 12.
    auto field = [text](size_t at, size_t digits) {
        int v = 0;
        for (size_t i = at; i < at + digits; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Reads the fields as UTC, where mktime would apply the machine's zone. It also normalises
    // `tm` in place, which the next test depends on: 29 February 2025 turns into 1 March and is
    // refused.
    const std::time_t v = timegm(&tm);
    // A day past the month's end (31 April) comes back as another date.
    if (tm.tm_mday != d || tm.tm_mon != mo - 1) return false;
    seconds = static_cast<int64_t>(v);
    return true;
}

// The reverse of ParseWallClock for years up to 9999; `put` keeps only the last four digits of a
// longer year.
std::string FormatWallClock(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::string out = "0000-00-00T00:00:00";
    auto put = [&out](size_t at, size_t digits, int v) {
        // Fills from the right and so pads with zeros: put(5, 2, 7) writes '7' at 6, then '0' at
        // 5.
        for (size_t i = at + digits; i-- > at; v /= 10) out[i] = static_cast<char>('0' + v % 10);
    };
    put(0, 4, tm.tm_year + 1900);
    put(5, 2, tm.tm_mon + 1);
    put(8, 2, tm.tm_mday);
    put(11, 2, tm.tm_hour);
    put(14, 2, tm.tm_min);
    put(17, 2, tm.tm_sec);
    return out;
}

// Takes the local clock's fields and encodes them as if they were UTC, so formatting gives them
// back unchanged: at 14:30 in a zone two hours ahead of UTC the text says 14:30, not 12:30.
std::string LocalWallClockNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return FormatWallClock(static_cast<int64_t>(timegm(&tm)));
}

// From here on the engine's date is `start` plus the whole seconds of engine time, not the
// machine's clock. With a start of 12:00:00 and 90.7 seconds elapsed it reads 12:01:30. `start` is
// captured by value because the function outlives this call.
void UseSteppedWallClock(int64_t start) {
    engine::Time::Main().SetWallClock([start] {
        const auto elapsed = static_cast<int64_t>(std::floor(engine::Time::Main().realtimeSinceStartup()));
        const std::time_t t = static_cast<std::time_t>(start + elapsed);
        std::tm tm{};
        gmtime_r(&t, &tm);
        return engine::LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    });
}

}  // namespace hop::app
