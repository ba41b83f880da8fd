#pragma once
// Reading a JSON document with nlohmann's plain document parser only.
//
// json::parse() always brings a second parser along for its callback form, which nothing here
// uses; in the browser build that is kilobytes of code loaded for nothing. ReadJson gives the same
// document and the same errors as json::parse(first, last, nullptr, allowExceptions): a
// parse_error thrown, or (allowExceptions false) a discarded value.
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

inline nlohmann::json ReadJson(std::string_view text, bool allowExceptions) {
    namespace detail = nlohmann::detail;
    using Json = nlohmann::json;
    using Input = decltype(detail::input_adapter(text.begin(), text.end()));
    Json result;
    detail::json_sax_dom_parser<Json> sax(result, allowExceptions);
    detail::parser<Json, Input>(detail::input_adapter(text.begin(), text.end()), nullptr, allowExceptions, false)
        .sax_parse(&sax, true);
    if (sax.is_errored()) result = Json(Json::value_t::discarded);
    return result;
}

}  // namespace engine
