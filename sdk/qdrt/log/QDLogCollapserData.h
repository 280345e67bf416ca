// The last record of one thread as the repeat collapser keeps it, with the number of times it occurred in
// a row. Owned through the collapser's per-thread slot; used only by its thread.
#pragma once

#include <cstdint>

#include "qdrt/log/QDLogData.h"

class QDLogCollapserData : public QDLogData {
public:
    QDLogCollapserData() = default;
    virtual ~QDLogCollapserData() = default;

    int32_t count = 0;  // occurrences in a row; 0 before the first record
};
