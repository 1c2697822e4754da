// The run-loop benchmark's baseline must play the machine's games, or its ratio means nothing.
#include "bench/MinimalGameLoop.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"

namespace {

// For each setting and two seeds, the machine's own run loop and minimal_loop::play, both started
// from the same generator state, must produce identical records and leave the generator in the
// same state.
TEST(MinimalGameLoopTest, RecordsWhatTheMachineRecords)
{
    for (const int setting : {1, 2, 3, 4, 5, 6}) {
        for (const unsigned seed : {1u, 4242u}) {
            constexpr std::int32_t kGames = 200000;
            Slot slot{Slot::Unseeded{}};
            SeedRandom(seed);
            PlayHistory history;
            runSimulation(slot, history, kGames, SettingChoice::chosen(setting));

            std::uint64_t state = RandomEngine::seeded(seed).state();
            // 1000 spare records: if play writes more records than the run did, the size check
            // reports it.
            std::vector<PlayRecord> records(history.size() + 1000);
            const std::size_t count = minimal_loop::play(state, setting, kGames, records.data());
            records.resize(count);
            ASSERT_EQ(records.size(), history.size()) << "setting " << setting << ", seed " << seed;
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(records[i], history[i]) << "record " << i << ", setting " << setting << ", seed " << seed;
            // play advances state in place; it must end where the global generator ended.
            EXPECT_EQ(state, GlobalRandom().state());
        }
    }
}

} // namespace
