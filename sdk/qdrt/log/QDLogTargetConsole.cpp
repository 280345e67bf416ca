/*
 * Prints each non-null line to standard error, flushing after every one.
 */
#include "qdrt/log/QDLogTargetConsole.h"

#include <cstdio>

void QDLogTargetConsole::write(const char* line) {
    if (line == nullptr) {
        return;
    }
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
}
