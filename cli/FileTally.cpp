#include "cli/FileTally.h"

#include <span>

RunTally tallySimFile(SimFileReader& reader)
{
    RunTally tally;
    for (std::span<const PlayRecord> records; !(records = reader.next()).empty();)
        tally.add(records);
    return tally;
}
