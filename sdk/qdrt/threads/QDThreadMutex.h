// The per-object lock of the library's classes: a QDMutex, by default named "Thread Mutex".
#pragma once

#include "qdrt/threads/QDMutex.h"

class QDThreadMutex : public QDMutex {
public:
    explicit QDThreadMutex(const char* name = "Thread Mutex") : QDMutex(name) {}
};
