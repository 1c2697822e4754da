#include "cli/FileTally.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

#include "platform/UsableCores.h"

namespace {

void tallyAll(SimFileReader& reader, RunTally& tally, const std::atomic<bool>* stop = nullptr)
{
    for (std::span<const PlayRecord> records; !(records = reader.next()).empty();) {
        tally.add(records);
        if (stop && stop->load(std::memory_order_relaxed))
            return;
    }
}

} // namespace

RunTally tallySimFile(SimFileReader& reader, std::size_t splitRecords)
{
    RunTally tally;
    std::unique_ptr<SimFileReader> later;
    if (usableCores() >= 2)
        later = reader.splitLaterHalf(splitRecords);
    if (!later) {
        tallyAll(reader, tally);
        return tally;
    }

    // Each thread reads and counts its own half: reading a block copies it out of the file's
    // cache, which costs as much as counting it, so one thread alone takes twice as long as
    // reading the file, the limit show is held to.
    RunTally laterTally{RunTally::LaterPart{}};
    std::exception_ptr laterError;
    std::atomic<bool> stop{false};
    auto countLater = [&] {
        try {
            tallyAll(*later, laterTally, &stop);
        } catch (...) {
            laterError = std::current_exception();
        }
    };
    std::thread worker;
    try {
        worker = std::thread(countLater);
    } catch (const std::system_error&) {
        // No thread to be had: the later half is read after this one, here.
    }
    try {
        tallyAll(reader, tally);
    } catch (...) {
        // The first half's error is the one a single read meets first.
        stop = true;
        if (worker.joinable())
            worker.join();
        throw;
    }
    if (worker.joinable())
        worker.join();
    else
        countLater();
    // A file that ended before its middle has no later records; any error reading past its
    // end is not met either.
    if (!reader.joinLaterHalf(*later))
        return tally;
    if (laterError)
        std::rethrow_exception(laterError);
    tally.append(laterTally);
    return tally;
}

std::unique_ptr<SimFileReader> openSimFile(const std::string& path)
{
    if (path == "-")
        return std::make_unique<SimFileReader>(STDIN_FILENO, kStandardInputName);
    return std::make_unique<SimFileReader>(path);
}

BonusCounts simFileCounts(const std::string& path)
{
    const std::unique_ptr<SimFileReader> reader = openSimFile(path);
    const RunTally tally = tallySimFile(*reader);
    reader->checkShowable();
    return {tally.gameCount(), tally.bigCount(), tally.regCount()};
}
