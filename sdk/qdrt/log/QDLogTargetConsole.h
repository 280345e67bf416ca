// A line target that prints each line to the standard error stream. Stateless; callable from any thread.
#pragma once

#include "qdrt/log/ILogTarget.h"

class QDLogTargetConsole : public ILogTarget {
public:
    // Prints line and a newline to standard error and flushes it; ignores null.
    void write(const char* line) override;
};
