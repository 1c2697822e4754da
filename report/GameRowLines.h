// The per-game list as text: one line per record, its four column texts joined by tabs, made
// straight into a buffer.
#pragma once

#include <cstddef>
#include <span>

#include "record/PlayRecord.h"

// The longest line: three "-2147483648", the longest symbol text, three tabs and a line feed.
inline constexpr std::size_t kGameRowLineCapacity = 3 * 11 + 32 + 4;

// Writes the lines of records to out, which must hold records.size() * kGameRowLineCapacity
// chars; returns the chars written. Lines read "PLAY数<TAB>PLAY数2<TAB>絵柄<TAB>メダル数".
std::size_t writeGameRowLines(std::span<const PlayRecord> records, char* out);
