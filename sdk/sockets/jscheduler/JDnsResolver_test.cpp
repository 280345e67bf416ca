#include "sockets/jscheduler/JDnsResolver.h"

#include <gtest/gtest.h>

#include "qdrt/core/QDRequireException.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jscheduler {
namespace {

// A JDnsResolver on the stack, held by no shared pointer, fails createQuery's requirement for a
// name host, so QDRequireException escapes resolve before the scripted resolver is ever called.
TEST(JDnsResolveRefHelperTest, OwnerNotHeldBySharedPointerIsAFailedRequirement) {
    JScriptedResolver script;
    JScheduler scheduler;
    JDnsResolver unshared;

    EXPECT_THROW(unshared.resolve(QDString("host.test"), &scheduler), QDRequireException);
    EXPECT_EQ(script.calls(), 0);
}

}  // namespace
}  // namespace sockets::jscheduler
