#include "RunMemory.h"

#include "GameRows.h"
#include "PlayRecord.h"

std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity, std::size_t displayedRows,
                                bool displayed)
{
    std::uint64_t bytes = 0;
    if (records > historyCapacity)
        bytes += std::uint64_t{records - historyCapacity} * sizeof(PlayRecord);
    if (displayed && records > displayedRows)
        bytes += std::uint64_t{records - displayedRows} * sizeof(GameRow);
    return bytes;
}
