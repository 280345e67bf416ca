// Test helper: the line of a failure's text that its last step added (a failure handed up gathers one line
// per step, the cause's first). For test programs only.
#pragma once

#include <string>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet::testing {

inline std::string lastLineOf(const QDResult& failure) {
    const std::string text = failure.getText();
    const size_t split = text.rfind("\n\t");
    return split == std::string::npos ? text : text.substr(split + 2);
}

}  // namespace sockets::jinet::testing
