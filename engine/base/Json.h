#pragma once
// A JSON document in memory, with its reader and writer, for the documents that are ours: the
// store's files, the games and online account files, the outbox, the replay's lines and the online
// board's bodies. Small on purpose (the page loads every byte of it); the member names are the
// usual ones of JSON libraries, so readers read the same whichever they use.
//
// Reading (Json::Parse) takes RFC 8259 JSON: one value with white space around it (a byte order
// mark before it is passed over), strings of valid UTF-8, numbers as the grammar writes them.
// Whole numbers are kept whole (signed below 0, unsigned from 0 up, a double when they do not fit
// 64 bits); others are the nearest doubles (DecimalValue.h), and one that is not finite is
// refused. A member named twice keeps its last value. Nesting deeper than kMaxDepth is refused. A
// refused text gives a discarded value and a message.
//
// Writing (dump) is compact, members in key order, strings as they are but for '"', '\\' and
// control characters, ill-formed UTF-8 replaced by U+FFFD, doubles with the fewest digits that
// read back the same (NumberFormat.h), nan and inf as null.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Json {
public:
    enum class Type : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object, Discarded };
    using Object = std::map<std::string, Json, std::less<>>;
    using Array = std::vector<Json>;
    static constexpr int kMaxDepth = 256;

    // The document in `text`, or a discarded value with `error` (if given) saying where and why.
    static Json Parse(std::string_view text, std::string* error = nullptr);

    Json() {}  // null
    Json(std::nullptr_t) {}
    Json(bool b) : type_(Type::Boolean), bool_(b) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Json(T v) {
        if constexpr (std::is_signed_v<T>) {
            type_ = Type::Integer;
            int_ = v;
        } else {
            type_ = Type::Unsigned;
            unsigned_ = v;
        }
    }
    Json(double v) : type_(Type::Float), float_(v) {}
    Json(float v) : Json(static_cast<double>(v)) {}
    Json(const char* s) : type_(Type::String), string_(s) {}
    Json(std::string s) : type_(Type::String), string_(std::move(s)) {}
    Json(std::string_view s) : type_(Type::String), string_(s) {}
    // A list of [key, value] pairs with text keys is an object, any other list an array:
    // Json{{"version", 1}, {"runs", runs}} is {"runs":...,"version":1}, Json{1, 2} is [1,2].
    Json(std::initializer_list<Json> items);

    static Json object();
    static Json array();

    Type type() const { return type_; }
    // "null", "boolean", "number", "string", "array", "object" or "discarded".
    const char* type_name() const;
    bool is_discarded() const { return type_ == Type::Discarded; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_boolean() const { return type_ == Type::Boolean; }
    bool is_number() const { return is_number_integer() || type_ == Type::Float; }
    bool is_number_integer() const { return type_ == Type::Integer || type_ == Type::Unsigned; }
    bool is_number_unsigned() const { return type_ == Type::Unsigned; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    // The value as T: a number converted as a cast converts it, a text or a flag as it is; the
    // wrong kind gives T{} (check first: is_string(), is_number_integer() ...).
    template <class T>
    T get() const {
        if constexpr (std::is_same_v<T, std::string>) {
            return is_string() ? string_ : std::string();
        } else if constexpr (std::is_same_v<T, bool>) {
            return is_boolean() && bool_;
        } else {
            static_assert(std::is_arithmetic_v<T>, "Json::get gives texts, flags and numbers");
            switch (type_) {
                case Type::Integer: return static_cast<T>(int_);
                case Type::Unsigned: return static_cast<T>(unsigned_);
                case Type::Float: return static_cast<T>(float_);
                default: return T{};
            }
        }
    }
    const std::string& text() const { return string_; }

    // Objects. A missing member reads as null; a member set on a null value makes it an object.
    bool contains(std::string_view key) const;
    const Json& operator[](std::string_view key) const;
    Json& operator[](std::string_view key);
    // The member's value as T if it is there and of T's kind (numbers for numbers), else `fallback`.
    template <class T>
    T value(std::string_view key, const T& fallback) const {
        auto it = find(key);
        if (it == end()) return fallback;
        if constexpr (std::is_same_v<T, Json>) {
            return *it;
        } else if constexpr (std::is_same_v<T, bool>) {
            return it->is_boolean() ? it->bool_ : fallback;
        } else if constexpr (std::is_arithmetic_v<T>) {
            return it->is_number() ? it->get<T>() : fallback;
        } else {
            return it->is_string() ? T(it->string_) : fallback;
        }
    }
    // Every member in key order (empty for anything but an object).
    const Object& items() const;

    // Arrays.
    std::size_t size() const;
    const Json& operator[](std::size_t index) const;
    void push_back(Json item);

    // Walks an array's items or an object's values (it.key() is the member's name).
    class const_iterator {
    public:
        const Json& operator*() const { return array_ ? *item_ : member_->second; }
        const Json* operator->() const { return &**this; }
        const Json& value() const { return **this; }
        const std::string& key() const { return member_->first; }
        const_iterator& operator++() {
            if (array_) ++item_;
            else ++member_;
            return *this;
        }
        bool operator==(const const_iterator& o) const {
            return array_ == o.array_ && (array_ ? item_ == o.item_ : member_ == o.member_);
        }

    private:
        friend class Json;
        bool array_ = true;
        Array::const_iterator item_{};
        Object::const_iterator member_{};
    };
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator find(std::string_view key) const;

    // The compact text of the value (see above). The arguments of the usual libraries are taken
    // and do nothing: ill-formed UTF-8 is always replaced.
    std::string dump() const;
    template <class... Ignored>
    std::string dump(Ignored&&...) const {
        return dump();
    }
    void AppendTo(std::string& out) const;

    // Equal kinds and contents; numbers compare by value whatever their kind.
    friend bool operator==(const Json& a, const Json& b);

    enum class error_handler_t { strict, replace, ignore };

private:
    static Json Discarded();

    Type type_ = Type::Null;
    bool bool_ = false;
    union {
        int64_t int_;
        uint64_t unsigned_;
        double float_ = 0;
    };
    std::string string_;
    Array array_;
    Object object_;
};

// The inside of a JSON string for `s`, as dump() writes it (without the quotes): '"', '\\' and
// control characters escaped (short forms where JSON has them, else \u00xx), everything else as
// is, ill-formed UTF-8 as U+FFFD, so the document always parses. For writers that lay a document
// out by hand (the store's file).
void AppendJsonStringBody(std::string& out, std::string_view s);

}  // namespace engine
