// The engine's JSON reader and writer: they take and refuse what the JSON library did, give the
// same values and write the same texts, so every stored document reads as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Json.h"

using engine::Json;

namespace {

struct Case {
    const char* name;
    std::string text;
};

// The table holds no expected results: the library's own answer to the same text is the
// expectation. A new case therefore needs only a name, which appears in failure messages, and a
// text. The list is built once, on the first call.
const std::vector<Case>& Texts() {
    static const std::vector<Case> cases = {
        {"store document", "{\n  \"ints\": {\n    \"BEST\": 12,\n    \"NEG\": -2147483648\n  },\n  \"texts\": {\n"
                           "    \"NAME\": \"\xC3\xA9t\xC3\xA9 \\\"q\\\" \\u00e9 \\ud83d\\ude00\"\n  },\n  \"version\": 1\n}\n"},
        {"replay header", R"({"format":"hopscale-replay","version":3,"seed":18446744073709551615,"dt":0.016666666666666666,"screen":[1080,1920],"store":{}})"},
        {"touch line", R"({"frame":12,"finger":0,"phase":"began","x":540.25,"y":-1e-7})"},
        {"numbers", R"([0,-0,1.0,-1.5e3,1E+2,123456789012345678901234,-9223372036854775809,9223372036854775807,0.1])"},
        {"escapes", R"(["\b\f\n\r\t\/\\","\u0000\u001f","\u007f"])"},
        {"duplicate member", R"({"a":1,"a":2})"},
        {"byte order mark", "\xEF\xBB\xBF{\"a\":[]}"},
        {"white space", " \t\r\n[ 1 , { } , [ ] , null , true , false ] \n"},
        {"empty", ""},
        {"only space", "  "},
        {"trailing", R"({"a":1} x)"},
        {"trailing comma", R"([1,2,])"},
        {"leading zero", "01"},
        {"plus", "+1"},
        {"bare point", "1."},
        {"exponent without digits", "1e"},
        {"too large", "1e999"},
        {"control character", "\"a\tb\""},
        {"ill-formed UTF-8", "\"\xC3\x28\""},
        {"overlong UTF-8", "\"\xC0\xAF\""},
        {"lone low surrogate", R"("\udc00")"},
        {"lone high surrogate", R"("\ud800x")"},
        {"bad escape", R"("\x")"},
        {"short hex", R"("\u12")"},
        {"unquoted key", "{a:1}"},
        {"single quotes", "['a']"},
        {"unclosed", R"({"a":[1,2)"},
        {"comment", "[1 /* no */]"},
        {"nan", "NaN"},
        {"truncated literal", "tru"},
    };
    return cases;
}

}  // namespace

TEST(JsonTest, ReadsAndRefusesWhatTheJsonLibraryDoesAndWritesTheSameText) {
    for (const Case& c : Texts()) {
        // The last argument turns exceptions off, so the library marks a refused text as a
        // discarded value that can be compared with ours.
        const nlohmann::json theirs = nlohmann::json::parse(c.text, nullptr, false);
        std::string error;
        const Json ours = Json::Parse(c.text, &error);
        // A disagreement on acceptance ends the test here, because the comparison of written texts
        // below makes sense only when both readers accepted the input.
        ASSERT_EQ(ours.is_discarded(), theirs.is_discarded()) << c.name << ": " << error;
        if (ours.is_discarded()) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        // Comparing the written texts checks values, member order, number formatting and escaping
        // together, including which value of a duplicate member is kept.
        EXPECT_EQ(ours.dump(), theirs.dump()) << c.name;
    }
}

TEST(JsonTest, NestingBeyondTheLimitIsRefusedNotACrash) {
    // A reader that recurses once per bracket could exhaust the stack on 100000 levels, so the
    // depth limit has to stop it first.
    const std::string deep(100000, '[');
    std::string error;
    EXPECT_TRUE(Json::Parse(deep, &error).is_discarded());
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    // Exactly kMaxDepth nested arrays are still accepted, so the limit itself is an allowed depth.
    const std::string fine = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    EXPECT_FALSE(Json::Parse(fine).is_discarded());
}

TEST(JsonTest, ValuesKeepTheirKindAndCompareAsNumbers) {
    // The "big" member is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
    const Json doc = Json::Parse(R"({"u":3,"i":-3,"f":3.0,"big":18446744073709551615,"s":"x","b":true,"n":null})");
    EXPECT_TRUE(doc["u"].is_number_unsigned());
    EXPECT_TRUE(doc["i"].is_number_integer() && !doc["i"].is_number_unsigned());
    EXPECT_TRUE(doc["f"].is_number() && !doc["f"].is_number_integer());
    EXPECT_EQ(doc["big"].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(doc["i"].get<int64_t>(), -3);
    // Comparison goes by numeric value across kinds: 3 equals 3.0, while -3 differs from an
    // unsigned 3 rather than being converted to unsigned first.
    EXPECT_TRUE(doc["u"] == 3 && doc["f"] == 3 && doc["i"] == -3 && doc["i"] != Json(uint64_t{3}));
    EXPECT_EQ(doc["s"], "x");
    EXPECT_EQ(doc["b"], true);
    EXPECT_TRUE(doc["n"].is_null() && doc["missing"].is_null() && !doc.contains("missing"));
    // A member of the wrong kind reads as the fallback, not as an error.
    EXPECT_EQ(doc.value("s", 7), 7);
    EXPECT_EQ(doc.value("u", 7), 3);
    EXPECT_EQ(doc.value("s", std::string("y")), "x");
    // Asking for the wrong kind without a fallback gives that type's zero or empty value.
    EXPECT_EQ(doc["s"].get<int>(), 0);
    EXPECT_EQ(doc["u"].get<std::string>(), "");
}

TEST(JsonTest, BuiltDocumentsWriteLikeTheLibrary) {
    // Nested braces are read by shape: a list whose elements are all pairs starting with a string
    // becomes an object, while {1080, 1920} becomes an array. Our type has to make the same choice
    // as the library for the texts to match.
    const Json built = {{"version", 1},
                        {"player", {{"id", "p1"}, {"name", std::string("bad \xFF name")}}},
                        {"screen", {1080, 1920}},
                        {"dt", 1.0 / 60},
                        {"list", Json::array()},
                        {"ok", false}};
    const nlohmann::json same = {{"version", 1},
                                 {"player", {{"id", "p1"}, {"name", std::string("bad \xFF name")}}},
                                 {"screen", {1080, 1920}},
                                 {"dt", 1.0 / 60},
                                 {"list", nlohmann::json::array()},
                                 {"ok", false}};
    // The arguments ask the library for compact text, no ASCII escaping, and replacement of
    // ill-formed UTF-8. With its default handler it would throw on the \xFF byte; ours must
    // replace that byte without being asked.
    EXPECT_EQ(built.dump(), same.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    Json list = Json::array();
    // A list holding a single name and value pair becomes an object with one member, so the array
    // gets {"score":-5} and not a nested array.
    list.push_back({{"score", int64_t{-5}}});
    list.push_back("two");
    Json doc;
    doc["runs"] = list;
    EXPECT_EQ(doc.dump(), R"({"runs":[{"score":-5},"two"]})");
    EXPECT_EQ(Json::Parse(doc.dump()), doc);
}
