// The result macros of the whole library: the source location, handing an error up, starting a
// new failure, and the parameter and state checks. Use them instead of hand-written variants, so
// that every error path reads the same and names the same locations.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDSourceLocation.h"
#include "qdrt/log/QDResultReport.h"

// The current location as the (file, line, function) arguments of the location constructors and
// reports. Sites name no function, so locations read ", file.cpp:12".
#define QD_LOCATION __FILE__, static_cast<uint32_t>(__LINE__), nullptr

// The location text of the current line, for texts that name it inside a message, such as
// "Bounds check failed in %s". Valid until the end of the full expression that uses it.
#define QD_LOCATION_TEXT qdFormatSourceLocation(nullptr, __FILE__, static_cast<uint32_t>(__LINE__)).c_str()

// `cause` (a result) handed up unchanged with the line "Error returned at <location>"; given a bare
// code, a new result of that code with the text "Error returned at <location>".
#define QD_ERROR_RETURNED(cause) QDResult((cause), "Error returned", QD_LOCATION)

// A failure that starts here: `code` with the text "Error occurred at <location>".
#define QD_ERROR_OCCURRED(code) QDResult((code), "Error occurred", QD_LOCATION)

// Evaluates `expression` into a result and, when it is an error, returns it handed up.
#define QD_RETURN_IF_ERROR(expression)                   \
    do {                                                 \
        QDResult qdPassedUpResult_ = (expression);       \
        if (qdPassedUpResult_._isQDResultError()) {      \
            return QD_ERROR_RETURNED(qdPassedUpResult_); \
        }                                                \
    } while (false)

// When `condition` does not hold, returns 2005 (QDError::eBadParameter) with the text
// "Parameter check "<condition>" failed at <location>." from the enclosing function.
#define QD_CHECK_PARAMETER(condition)                                               \
    do {                                                                            \
        if (!(condition)) {                                                         \
            return qdCheckFailure(QDError::eBadParameter, #condition, QD_LOCATION); \
        }                                                                           \
    } while (false)

// As QD_CHECK_PARAMETER, with 2035 (QDError::eBadState).
#define QD_CHECK_STATE(condition)                                               \
    do {                                                                        \
        if (!(condition)) {                                                     \
            return qdCheckFailure(QDError::eBadState, #condition, QD_LOCATION); \
        }                                                                       \
    } while (false)

// A hard requirement: when `condition` does not hold, logs "Assertion failure at <location>" at level 6
// and raises QDRequireException; the enclosing operation does not go on.
#define QD_REQUIRE(condition)             \
    do {                                  \
        if (!(condition)) {               \
            qdRequireFailed(QD_LOCATION); \
        }                                 \
    } while (false)

// The result of a failed check, after QDResult::onCheckFailure has been called on it.
QDResult qdCheckFailure(QDResultCode code, const char* condition, const char* file, uint32_t line,
                        const char* function) noexcept;
