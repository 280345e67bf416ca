/*
 * A first vsnprintf into the 256-byte stack buffer measures the full length and is itself the
 * result when the text fits; a longer text gets heap scratch of the kept length plus 1 and is
 * formatted again from a fresh copy of the arguments.
 */
#include "qdrt/strings/QDNarrowFormat.h"

#include <cerrno>
#include <cstdio>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDSecureWipe.h"

QDNarrowFormat::~QDNarrowFormat() {
    if (secure_) {
        qdSecureWipe(stack_, sizeof stack_);
    }
}

QDResult QDNarrowFormat::run(size_t maxLength, const char* format, va_list arguments) {
    va_list pass;
    va_copy(pass, arguments);
    const int measured = std::vsnprintf(stack_, sizeof stack_, format, pass);
    va_end(pass);
    if (measured < 0) {
        // More room would not help: the arguments cannot be formatted at all.
        return QD_ERROR_RETURNED(qdResultFromErrno("vsnprintf", errno));
    }
    fullLength_ = static_cast<size_t>(measured);
    // A 40-byte text with maxLength 10 stays on the stack, cut by a NUL at 10; a 300-byte one
    // keeps 10 bytes in 11 heap bytes.
    keptLength_ = fullLength_ < maxLength ? fullLength_ : maxLength;
    if (fullLength_ < sizeof stack_) {
        stack_[keptLength_] = '\0';
        return QDError::eNoError;
    }
    heap_.emplace(keptLength_ + 1, secure_);
    if (!*heap_) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    va_copy(pass, arguments);
    std::vsnprintf(heap_->get(), keptLength_ + 1, format, pass);
    va_end(pass);
    return QDError::eNoError;
}
