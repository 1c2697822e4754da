/*
 * Writes Json by walking it here rather than through the library's dump, so that each double goes
 * through appendShortestText and a non-finite one becomes null. Strings, integers, booleans and
 * null are still written by dump. jsonText returns the text and printJson adds a line end.
 */
#include "cli/JsonText.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace {

void append(std::string& text, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        text += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                text += ',';
            first = false;
            // The key goes through Json(key).dump() so it is quoted and escaped as any JSON
            // string.
            text += Json(key).dump();
            text += ':';
            append(text, item);
        }
        text += '}';
        break;
    }
    case Json::value_t::array: {
        text += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                text += ',';
            first = false;
            append(text, item);
        }
        text += ']';
        break;
    }
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            text += "null";
            break;
        }
        appendShortestText(text, number);
        break;
    }
    default:
        // Strings (escaped, UTF-8 kept), integers, booleans and null as the library writes them.
        text += value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
        break;
    }
}

} // namespace

void appendShortestText(std::string& text, double value)
{
    // std::to_chars without a precision gives the shortest text that round-trips.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

std::string jsonText(const Json& value)
{
    std::string text;
    append(text, value);
    return text;
}

void printJson(std::ostream& out, const Json& value)
{
    out << jsonText(value) << '\n';
}
