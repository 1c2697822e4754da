// JSON as the command line prints it: compact, keys in the order they were added, and every
// double in its shortest text that reads back to the same value. NaN and infinities, which JSON
// cannot hold, are written as null.
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

// Keeps keys in insertion order, so the output reads in the order each command documents them.
using Json = nlohmann::ordered_json;

// Appends the shortest text of a finite double that reads back to the same value, as JSON holds
// doubles; the command line's CSV tables write their doubles with it too.
void appendShortestText(std::string& text, double value);

// The compact text of value, without a line end.
std::string jsonText(const Json& value);
// The same, then a line end.
void printJson(std::ostream& out, const Json& value);
