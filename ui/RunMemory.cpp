/*
 * Only growth beyond the present capacity counts: for example, 10 records into a capacity of 4
 * need 6 × sizeof(PlayRecord) bytes, while a run that fits needs zero.
 */
#include "ui/RunMemory.h"

#include "record/PlayRecord.h"

std::uint64_t bytesNeededForRun(std::size_t records, std::size_t historyCapacity)
{
    return records > historyCapacity ? std::uint64_t{records - historyCapacity} * sizeof(PlayRecord) : 0;
}
