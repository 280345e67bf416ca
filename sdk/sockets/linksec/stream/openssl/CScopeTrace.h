// Writes the debug line ">>> <text>" when made and "<<< <text>" when it goes, to trace entry into and
// exit from a function of the TLS link. Holds the formatted text itself; lives on the stack of the
// traced function.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"

namespace linksec::stream::openssl {

class CScopeTrace {
public:
    // The text is printf-style, cut to kTextLimit characters.
    explicit CScopeTrace(const char* format, ...) QD_PRINTF_FORMAT(2, 3);
    ~CScopeTrace();
    CScopeTrace(const CScopeTrace&) = delete;
    CScopeTrace& operator=(const CScopeTrace&) = delete;

    // The longest text kept: 1023 characters.
    static constexpr size_t kTextLimit = 1023;

private:
    char text_[kTextLimit + 1];  // the formatted text, zero-terminated
};

}  // namespace linksec::stream::openssl
