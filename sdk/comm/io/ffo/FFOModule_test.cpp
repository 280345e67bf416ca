#include "comm/io/ffo/FFOModule.h"

#include <gtest/gtest.h>

namespace comm::io::ffo {
namespace {

// A second start leaves the running module alone and is refused; after a stop it starts again, and
// a stop while stopped changes nothing.
TEST(FFOModuleTest, StartsOnceUntilStopped) {
    EXPECT_EQ(initialize().getCode(), 2000u);
    EXPECT_EQ(initialize().getCode(), 2020u);
    shutdown();
    shutdown();
    EXPECT_EQ(initialize().getCode(), 2000u);
    shutdown();
}

}  // namespace
}  // namespace comm::io::ffo
