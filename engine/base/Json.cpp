/*
 * Turns JSON text into a tree of Json values and writes such a tree back as compact text. Parse
 * runs a Reader, which moves a byte cursor once through the text and fills the caller's value as
 * it goes; a failure records a message, unwinds as false and ends in a discarded value. Writing
 * recurses through AppendTo, with strings escaped by AppendJsonStringBody. Lookups on a const
 * value answer a miss with a shared null, while the non-const ones change the value to make room
 * for what is asked.
 */
#include "engine/base/Json.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/base/DecimalValue.h"
#include "engine/base/NumberFormat.h"
#include "engine/base/Utf8.h"

namespace engine {

namespace {

// Const lookups return a reference to this on a miss, so a chain such as j["a"]["b"] stays valid
// when "a" is absent.
const Json kNull;
const Json::Object kNoMembers;

// A recursive-descent parser over one text. Methods returning bool leave at_ just after what they
// read when they succeed; on false the error is set and callers return at once, without trying
// another reading.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool Document(Json& out) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;  // a byte order mark, as some editors save
        Space();
        if (!Value(out, 0)) return false;
        Space();
        return at_ == text_.size() || Fail("more after the value");
    }
    std::string error;

private:
    bool Fail(const char* why) {
        // The first message is kept. The offset is wherever at_ stands now, so a caller must fail
        // before moving past the offending byte, or step back first.
        if (error.empty()) {
            error = why;
            error += " at byte ";
            AppendWhole(error, static_cast<uint64_t>(at_));
        }
        return false;
    }
    bool More() const { return at_ < text_.size(); }
    // The end of the text reads as '\0', which no branch of the grammar accepts, so callers can
    // compare without a bounds check of their own.
    char Peek() const { return More() ? text_[at_] : '\0'; }
    void Space() {
        while (More() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    }
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return Fail("not a value");
        at_ += word.size();
        return true;
    }

    // The first character alone decides the kind of value. The depth counts the arrays and objects
    // around it: for "[[1]]" the outer Items gets 1, the inner one 2, and the number is read at
    // depth 2.
    bool Value(Json& out, int depth) {
        switch (Peek()) {
            case '{': return Members(out, depth + 1);
            case '[': return Items(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            // The value is stored before the word is checked; that does no harm, as a failed parse
            // drops the whole document.
            case 't': out = true; return Word("true");
            case 'f': out = false; return Word("false");
            case 'n': out = nullptr; return Word("null");
            default: return Number(out);
        }
    }

    bool Members(Json& out, int depth) {
        // Checked before descending further, which bounds the recursion and so the stack that
        // hostile or broken input can use.
        if (depth > Json::kMaxDepth) return Fail("nested too deep");
        ++at_;
        out = Json::object();
        Space();
        if (Peek() == '}') return ++at_, true;
        for (;;) {
            std::string key;
            // Also reached after a comma, so a trailing comma as in {"a":1,} fails here.
            if (Peek() != '"') return Fail("a member's name must be a string");
            if (!String(key)) return false;
            Space();
            if (Peek() != ':') return Fail("':' expected");
            ++at_;
            Space();
            Json value;
            if (!Value(value, depth)) return false;
            // A repeated name overwrites the earlier value: {"a":1,"a":2} leaves "a" as 2.
            out[key] = std::move(value);
            Space();
            if (Peek() == '}') return ++at_, true;
            if (Peek() != ',') return Fail("',' or '}' expected");
            ++at_;
            Space();
        }
    }

    bool Items(Json& out, int depth) {
        if (depth > Json::kMaxDepth) return Fail("nested too deep");
        ++at_;
        out = Json::array();
        Space();
        if (Peek() == ']') return ++at_, true;
        for (;;) {
            Json item;
            // An item is required after each comma, so "[1,]" fails when Value meets the ']'.
            if (!Value(item, depth)) return false;
            out.push_back(std::move(item));
            Space();
            if (Peek() == ']') return ++at_, true;
            if (Peek() != ',') return Fail("',' or ']' expected");
            ++at_;
            Space();
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(Json& out) {
        const std::size_t from = at_;
        auto digits = [this] {
            const std::size_t start = at_;
            while (More() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - start;
        };
        const bool negative = Peek() == '-';
        if (negative) ++at_;
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 is then
        // refused by whoever reads on, at top level as "more after the value".
        if (Peek() == '0') ++at_;
        else if (digits() == 0) return Fail(negative ? "a digit expected" : "not a value");
        bool whole = true;
        if (Peek() == '.') {
            ++at_;
            whole = false;
            if (digits() == 0) return Fail("a digit expected after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            whole = false;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (digits() == 0) return Fail("a digit expected in the exponent");
        }
        const char* first = text_.data() + from;
        const char* last = text_.data() + at_;
        // Whole numbers stay exact while they fit: negative ones as int64_t, the others as
        // uint64_t. One out of range falls through to the double below, as 18446744073709551616
        // (2^64) does. "-0" takes the signed path and becomes the integer 0.
        if (whole) {
            if (negative) {
                int64_t v = 0;
                if (std::from_chars(first, last, v).ec == std::errc{}) return out = v, true;
            } else {
                uint64_t v = 0;
                if (std::from_chars(first, last, v).ec == std::errc{}) return out = v, true;
            }
        }
        // DecimalValue expects its caller to have checked the form, which the scan above did. Too
        // large a value comes back infinite and is refused, as JSON cannot write it; too small a
        // one, such as 1e-400, is accepted as 0.
        const double v = DecimalValue(std::string_view(first, static_cast<std::size_t>(last - first)));
        if (!std::isfinite(v)) return Fail("a number too large for a double");
        out = v;
        return true;
    }

    bool Hex4(unsigned& out) {
        // Both callers have just stepped over a 'u' inside the text, so at_ is at most the size
        // and the subtraction cannot wrap.
        if (text_.size() - at_ < 4) return Fail("four hex digits expected after \\u");
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return Fail("four hex digits expected after \\u");
            out = out * 16 + static_cast<unsigned>(d);
        }
        return true;
    }

    // Appends one code point as UTF-8 in one to four bytes. It does not check its input: String
    // has already joined or refused surrogates. For example 0x20AC takes the three-byte branch and
    // gives E2 82 AC.
    static void Encode(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects at_ on the opening quote, which callers have checked, and appends the decoded text
    // to `s`.
    bool String(std::string& s) {
        ++at_;
        for (;;) {
            if (!More()) return Fail("a string without its end");
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and be
            // taken for control characters.
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') return ++at_, true;
            if (c < 0x20) return Fail("a control character in a string");
            if (c >= 0x80) {
                std::size_t bad = 0;
                const std::size_t n = Utf8SequenceAt(text_, at_, &bad);
                // Raw bytes are validated here, so a parsed string holds well-formed UTF-8; a
                // whole sequence is copied at once.
                if (n == 0) return Fail("ill-formed UTF-8 in a string");
                s.append(text_.substr(at_, n));
                at_ += n;
                continue;
            }
            ++at_;
            if (c != '\\') {
                s += static_cast<char>(c);
                continue;
            }
            const char e = Peek();
            // Steps over the escape letter before it is known to be valid. At the end of the text
            // this goes one past it, and the default case steps back so that the error names the
            // right byte.
            ++at_;
            switch (e) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!Hex4(cp)) return false;
                    // A low half is legal only directly after a high one, where it is read below;
                    // met first, it has no partner.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a low surrogate without its high one");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (text_.substr(at_, 2) != "\\u") return Fail("a high surrogate without its low one");
                        at_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    Encode(s, cp);
                    break;
                }
                default: --at_; return Fail("an unknown escape in a string");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

void AppendString(std::string& out, std::string_view s) {
    out += '"';
    AppendJsonStringBody(out, s);
    out += '"';
}

}  // namespace

// Escapes `s` without adding the quotes. Bytes that need no change are not copied one by one:
// `plain` marks where the pending run starts, and the run is flushed when something must be
// replaced and once more at the end.
void AppendJsonStringBody(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t plain = 0;  // start of the bytes copied as they are
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t n = Utf8SequenceAt(s, i, &bad);
            if (n != 0) {
                i += n;
                continue;
            }
            out.append(s.data() + plain, i - plain);
            // U+FFFD in UTF-8 stands in for the ill-formed bytes, so output stays valid where the
            // Reader would refuse the input. `bad` is the number of bytes to skip, and the loop
            // relies on it being above 0.
            out += "\xEF\xBF\xBD";
            i += bad;
            plain = i;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s.data() + plain, i - plain);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(escaped, sizeof escaped);
            }
        }
        ++i;
        plain = i;
    }
    // Flushes the last run, which is the whole string when nothing needed escaping.
    out.append(s.data() + plain, s.size() - plain);
}

Json Json::Parse(std::string_view text, std::string* error) {
    Reader reader(text);
    Json doc;
    if (reader.Document(doc)) return doc;
    // Written on failure only; after a success the caller's string keeps its old content.
    if (error != nullptr) *error = std::move(reader.error);
    return Discarded();
}

// A list whose items are all two-element arrays starting with a string becomes an object: {{"a",
// 1}, {"b", 2}} gives members "a" and "b". Anything else becomes an array. An empty list passes
// the test and gives an empty object. To get an array of such pairs, start from array() and use
// push_back.
Json::Json(std::initializer_list<Json> items) {
    bool pairs = true;
    for (const Json& item : items) pairs = pairs && item.is_array() && item.size() == 2 && item.array_[0].is_string();
    if (pairs) {
        type_ = Type::Object;
        // With a repeated name the last pair wins.
        for (const Json& item : items) object_[item.array_[0].string_] = item.array_[1];
    } else {
        type_ = Type::Array;
        array_.assign(items.begin(), items.end());
    }
}

Json Json::object() {
    Json j;
    j.type_ = Type::Object;
    return j;
}

Json Json::array() {
    Json j;
    j.type_ = Type::Array;
    return j;
}

Json Json::Discarded() {
    Json j;
    j.type_ = Type::Discarded;
    return j;
}

const char* Json::type_name() const {
    switch (type_) {
        case Type::Null: return "null";
        case Type::Boolean: return "boolean";
        case Type::Integer:
        case Type::Unsigned:
        case Type::Float: return "number";
        case Type::String: return "string";
        case Type::Array: return "array";
        case Type::Object: return "object";
        case Type::Discarded: return "discarded";
    }
    return "null";
}

bool Json::contains(std::string_view key) const { return is_object() && object_.find(key) != object_.end(); }

// Never inserts, unlike the non-const overload: a missing key or a value that is not an object
// gives the shared null.
const Json& Json::operator[](std::string_view key) const {
    if (!is_object()) return kNull;
    auto it = object_.find(key);
    return it == object_.end() ? kNull : it->second;
}

// Makes the member if it is missing, as null, so even reading through a non-const value can add to
// it.
Json& Json::operator[](std::string_view key) {
    if (is_null()) type_ = Type::Object;
    // Any other kind of value is replaced by an empty object, and what it held is lost.
    if (!is_object()) *this = object();
    auto it = object_.find(key);
    if (it == object_.end()) it = object_.emplace(std::string(key), Json()).first;
    return it->second;
}

const Json::Object& Json::items() const { return is_object() ? object_ : kNoMembers; }

// A single string, number or boolean counts as 1; null and discarded count as 0.
std::size_t Json::size() const {
    switch (type_) {
        case Type::Array: return array_.size();
        case Type::Object: return object_.size();
        case Type::Null:
        case Type::Discarded: return 0;
        default: return 1;
    }
}

const Json& Json::operator[](std::size_t index) const {
    return is_array() && index < array_.size() ? array_[index] : kNull;
}

void Json::push_back(Json item) {
    // As with a member lookup, a value of another kind, null included, is first replaced by an
    // empty container.
    if (!is_array()) *this = array();
    array_.push_back(std::move(item));
}

// The iterator carries a position in both containers, and array_ tells which one counts. begin and
// end must set the flag alike for the two to be comparable.
Json::const_iterator Json::begin() const {
    const_iterator it;
    it.array_ = !is_object();
    it.item_ = array_.begin();
    it.member_ = object_.begin();
    return it;
}

Json::const_iterator Json::end() const {
    const_iterator it;
    it.array_ = !is_object();
    it.item_ = array_.end();
    it.member_ = object_.end();
    return it;
}

Json::const_iterator Json::find(std::string_view key) const {
    // Starting from end() makes a value that is not an object answer "not found"; in an object, a
    // missing key gives object_.end(), which is the same position.
    const_iterator it = end();
    if (is_object()) it.member_ = object_.find(key);
    return it;
}

std::string Json::dump() const {
    std::string out;
    AppendTo(out);
    return out;
}

// Appends to `out` rather than returning strings, so nested values share one buffer.
void Json::AppendTo(std::string& out) const {
    switch (type_) {
        case Type::Null: out += "null"; return;
        case Type::Boolean: out += bool_ ? "true" : "false"; return;
        case Type::Integer: AppendWhole(out, int_); return;
        case Type::Unsigned: AppendWhole(out, unsigned_); return;
        case Type::Float: AppendShortest(out, float_); return;
        case Type::String: AppendString(out, string_); return;
        // Deliberately not JSON: parsing this text again fails at the '<'.
        case Type::Discarded: out += "<discarded>"; return;
        case Type::Array: {
            out += '[';
            for (std::size_t i = 0; i < array_.size(); ++i) {
                if (i > 0) out += ',';
                array_[i].AppendTo(out);
            }
            out += ']';
            return;
        }
        case Type::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, value] : object_) {
                if (!first) out += ',';
                first = false;
                AppendString(out, key);
                out += ':';
                value.AppendTo(out);
            }
            out += '}';
            return;
        }
    }
}

bool operator==(const Json& a, const Json& b) {
    using Type = Json::Type;
    // Numbers are compared by value before the types are, so an Integer 1, an Unsigned 1 and a
    // Float 1.0 are equal.
    if (a.is_number() && b.is_number()) {
        if (a.type_ == Type::Float || b.type_ == Type::Float) return a.get<double>() == b.get<double>();
        if (a.type_ == b.type_) return a.type_ == Type::Integer ? a.int_ == b.int_ : a.unsigned_ == b.unsigned_;
        const Json& s = a.type_ == Type::Integer ? a : b;
        const Json& u = a.type_ == Type::Integer ? b : a;
        // The sign is tested before the cast, since -1 as uint64_t would equal the largest
        // unsigned value.
        return s.int_ >= 0 && static_cast<uint64_t>(s.int_) == u.unsigned_;
    }
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Type::Boolean: return a.bool_ == b.bool_;
        case Type::String: return a.string_ == b.string_;
        case Type::Array: return a.array_ == b.array_;
        case Type::Object: return a.object_ == b.object_;
        // A discarded value equals nothing, not even another discarded one, much like NaN.
        case Type::Discarded: return false;
        // Only null is left here: two numbers were settled above, so equal nulls are the remaining
        // case.
        default: return true;
    }
}

}  // namespace engine
