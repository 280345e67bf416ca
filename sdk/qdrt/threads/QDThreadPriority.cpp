/*
 * Maps levels 0..6 onto a policy's min..max and back, computing the span in 64 bits so that max -
 * min cannot overflow.
 */
#include "qdrt/threads/QDThreadPriority.h"

int32_t qdThreadPriorityOfLevel(int32_t min, int32_t max, uint32_t level) {
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<int32_t>(min + (span * level + 3) / 6);
}

int64_t qdThreadLevelOfPriority(int32_t min, int32_t max, int32_t priority) {
    const int64_t span = static_cast<int64_t>(max) - min;
    // Example, 1..99, priority 50: (49 + 294) / 98 = 3.
    return (span / 2 + (static_cast<int64_t>(priority) - min) * 6) / span;
}
