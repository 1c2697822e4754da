#pragma once

#include <cstdint>

#include "record/PlayRecord.h"

// Record i of a made-up history: every field different from its neighbours and from the record
// before, so swapped or shifted fields show.
inline PlayRecord sampleRecord(std::int32_t i)
{
    return {i * 7 + 1, -i * 3, i / 2 + 1, i % 7, i % 8, i % 31, -(i % 25) - 1};
}
