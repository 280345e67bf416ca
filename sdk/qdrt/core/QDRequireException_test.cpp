/*
 * Checks that QDRequireException::raise never returns and throws an object catchable as
 * QDRequireException, with its null message kept, as boost::exception and as std::exception.
 */
#include "qdrt/core/QDRequireException.h"

#include <gtest/gtest.h>

#include <boost/exception/exception.hpp>

namespace {

TEST(QDRequireException, RaiseThrowsACopyCarryingBoostErrorInformation) {
    try {
        QDRequireException::raise(QDRequireException());
        FAIL() << "raise returned";
    } catch (const QDRequireException& exception) {
        EXPECT_EQ(exception.getMessage(), nullptr);
        EXPECT_NE(dynamic_cast<const boost::exception*>(&exception), nullptr);
    }
    EXPECT_THROW(QDRequireException::raise(QDRequireException()), std::exception);
}

}  // namespace
