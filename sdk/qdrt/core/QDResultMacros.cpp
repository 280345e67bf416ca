/*
 * Builds what a failed QD_CHECK_PARAMETER or QD_CHECK_STATE returns: the code, a text naming the
 * condition and location, after onCheckFailure.
 */
#include "qdrt/core/QDResultMacros.h"

#include "qdrt/core/QDSourceLocation.h"

QDResult qdCheckFailure(QDResultCode code, const char* condition, const char* file, uint32_t line,
                        const char* function) noexcept {
    QDResult result(code, "Parameter check \"%s\" failed at %s.", condition,
                    qdFormatSourceLocation(function, file, line).c_str());
    (void)result.onCheckFailure();
    return result;
}
