// Compiled as a host compiles the public header: nothing of the library but the header.
#include <vantor/foundation/RCode.h>

#include <gtest/gtest.h>

namespace {

TEST(RCode, IsErrorAboveSuccessOnly) {
    const struct {
        int code;
        bool error;
    } cases[] = {{0, false}, {1001, false}, {1299, false}, {2000, false}, {2001, true}, {3404, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(vantor::foundation::isError(c.code), c.error);
    }
}

}  // namespace
