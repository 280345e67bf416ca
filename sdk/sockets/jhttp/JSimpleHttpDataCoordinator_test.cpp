/*
 * Checks the two ways of making a data coordinator: a factory that returns nothing must give
 * eNoMemory and leave out null, and createFinal must give an object of the requested derived
 * class.
 */
#include "sockets/jhttp/JSimpleHttpDataCoordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace sockets::jhttp {
namespace {

using ::testing::HasSubstr;

// The inherited constructor supplies the two-stage constructor that createFinal's make_shared call
// needs.
class DerivedCoordinator : public JSimpleHttpDataCoordinator {
public:
    using JSimpleHttpDataCoordinator::JSimpleHttpDataCoordinator;
};

TEST(JSimpleHttpDataCoordinator, AFactoryThatMakesNothingGivesNoMemory) {
    JSimpleHttpDataCoordinatorPtr out;
    const QDResult result = JSimpleHttpDataCoordinator::create(
        [](const JSimpleHttpPreDataStagePtr&, const JHttpStageAsyncReadBodyPtr&) { return nullptr; }, out);

    EXPECT_EQ(result.getCode(), QDError::eNoMemory);
    EXPECT_THAT(result.getText(), HasSubstr("Error returned"));
    EXPECT_EQ(out, nullptr);
}

TEST(JSimpleHttpDataCoordinator, CreateFinalMakesTheFinalClass) {
    JSimpleHttpDataCoordinatorPtr out;
    // 2000 is the code for no error.
    ASSERT_EQ(JSimpleHttpDataCoordinator::createFinal<DerivedCoordinator>(out).getCode(), 2000u);
    EXPECT_NE(std::dynamic_pointer_cast<DerivedCoordinator>(out), nullptr);
}

}  // namespace
}  // namespace sockets::jhttp
