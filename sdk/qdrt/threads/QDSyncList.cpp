/*
 * Fills a fixed array of object pointers and hands the filled prefix to QDSync::waitMultiple.
 */
#include "qdrt/threads/QDSyncList.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDSync.h"

QDResult QDSyncList::add(QDSync* object, uint32_t* index) {
    if (object == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // eTooMany is answered without an error report, unlike the null case.
    if (count_ == kCapacity) {
        return QDError::eTooMany;
    }
    objects_[count_] = object;
    if (index != nullptr) {
        *index = count_;
    }
    ++count_;
    return QDError::eNoError;
}

QDResult QDSyncList::wait(uint32_t timeoutMs, bool waitAll, uint32_t* index) {
    // An empty list is refused here, before waitMultiple would see a count of 0.
    if (count_ == 0) {
        return QDThreadError::eNotInitialized;
    }
    return QDSync::waitMultiple(objects_, static_cast<int32_t>(count_), timeoutMs, waitAll, index);
}
