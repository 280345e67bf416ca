// How a failure reaches a host's callback: as a public failure report (ResultTranslator), made for the
// call and released after it.
#pragma once

#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::sdk::api::types {

// tell(report) with the report made of args (a QDResult, or a public code and a reason), valid for the
// call: 2000; 2004 when the report cannot be made, and tell is not called.
template <class Tell, class... Args>
QDResult tellFailureReport(Tell tell, const Args&... args) {
    vantor::types::RefPtr<vantor::types::IResult> report;
    report.ref() = makeRetained<ResultTranslator>(args...);
    if (report.get() == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    tell(report.get());
    return QDError::eNoError;
}

}  // namespace endpoint::sdk::api::types
