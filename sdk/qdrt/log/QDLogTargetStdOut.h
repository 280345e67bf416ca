// A line target that writes each line to standard output; the logger's echo of every line when asked.
// Stateless; callable from any thread.
#pragma once

#include "qdrt/log/ILogTarget.h"

class QDLogTargetStdOut : public ILogTarget {
public:
    // Writes line and a newline to standard output; ignores null.
    void write(const char* line) override;
};
