#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/user/VTRDateFormatter.h"

namespace app::user {
namespace {

TEST(VTRDateFormatterConcurrency, EightThreadsFormatAndParseAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const VTRDateFormatter& shared = VTRDateFormatter::getSharedInstance();
            for (int i = 0; i < kRounds; ++i) {
                const Date date(std::chrono::seconds(int64_t{1551794829} + t * 86400 * 400 + i * 3607));
                const std::optional<std::string> text = shared.format(date);
                ASSERT_TRUE(text);
                EXPECT_EQ(VTRDateFormatter::dateFromString(text), date);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace app::user
