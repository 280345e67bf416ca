// Test helper: the four objects a linear detector is built from (connect manager, stage director,
// connection spec, extra), fresh, as the protocol objects make them. For test programs only.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/detect/JLinearDetectorBase.h"

namespace sockets::jinet::testing {

inline JLinearDetectorBase::Record makeDetectorRecord() {
    std::shared_ptr<jscheduler::ISocketConnectManager> manager;
    EXPECT_EQ(jscheduler::JSocketConnectManager::create(manager).getCode(), QDError::eNoError);
    return {std::static_pointer_cast<jscheduler::JSocketConnectManager>(manager),
            std::make_shared<jscheduler::JStageDirector>(), std::make_shared<JConnectionSpec>(),
            std::make_shared<JSpecExtra>()};
}

}  // namespace sockets::jinet::testing
