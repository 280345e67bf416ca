// The result codes of accessibility calls, with the values the application's error texts are keyed by.
// 0 is success; every failure is negative. Stateless.
#pragma once

namespace platform::desktop {

enum class AxError : int {
    kSuccess = 0,
    kFailure = -25200,               // the peer answered with an error of no other kind
    kIllegalArgument = -25201,       // an offset, index or value the element cannot take
    kInvalidElement = -25202,        // the element or its application is gone
    kCannotComplete = -25204,        // no bus, no answer in time, or the application was quiet lately
    kAttributeUnsupported = -25205,  // the element lacks the interface that serves the attribute
    kActionUnsupported = -25206,     // the element has no such action
    kNotImplemented = -25208,        // the attribute is not known at all
    kNoValue = -25212,               // the attribute is served but holds no value
};

// The code as a plain number, for log texts.
inline int codeOf(AxError error) {
    return static_cast<int>(error);
}

}  // namespace platform::desktop
