/*
 * Writes each non-null line to standard output; puts adds the newline.
 */
#include "qdrt/log/QDLogTargetStdOut.h"

#include <cstdio>

void QDLogTargetStdOut::write(const char* line) {
    if (line == nullptr) {
        return;
    }
    puts(line);
}
