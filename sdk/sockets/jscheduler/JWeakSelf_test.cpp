#include "sockets/jscheduler/JWeakSelf.h"

#include <gtest/gtest.h>

#include <memory>

#include "qdrt/core/QDRequireException.h"
#include "qdrt/log/testing/QDLogCapture.h"

namespace sockets::jscheduler {
namespace {

class SelfRole {
public:
    virtual ~SelfRole() = default;
    virtual int answer() const = 0;
};

// The role is not the first base, so that a pointer to it differs from the object's address.
class SelfHandingOwner : public std::enable_shared_from_this<SelfHandingOwner>, public SelfRole {
public:
    int answer() const override { return 42; }

    JWeakSelfAs<SelfRole> self;
};

TEST(JWeakSelfAs, KeepsThePointerMadeFirstWhileItsOwnerLives) {
    const auto owner = std::make_shared<SelfHandingOwner>();

    const std::weak_ptr<SelfRole>& first = owner->self.get(*owner, owner.get());
    const std::weak_ptr<SelfRole>& again = owner->self.get(*owner, owner.get());

    EXPECT_EQ(&first, &again);
    const std::shared_ptr<SelfRole> role = again.lock();
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role.get(), static_cast<SelfRole*>(owner.get()));
    EXPECT_EQ(role->answer(), 42);
    EXPECT_EQ(owner.use_count(), 2);  // the owner's and the locked role's: the kept pointer is weak
}

TEST(JWeakSelfAs, AnObjectNotHeldBySharedPointerIsAFailedRequirement) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    SelfHandingOwner unshared;

    EXPECT_THROW(unshared.self.get(unshared, &unshared), QDRequireException);
    // Nothing was kept: the next request checks again.
    EXPECT_THROW(unshared.self.get(unshared, &unshared), QDRequireException);
    log.detach();
}

}  // namespace
}  // namespace sockets::jscheduler
