// Held by a test while it listens on fixed addresses and ports (127.0.0.x:80 or :443): tests run
// as parallel processes, from more than one checkout on the same machine, and two of them binding
// the same port would make one fail. The lock is a file lock, so it is let go also when a test
// process dies; a second holder waits until the first is done. Test code only.
#pragma once

namespace qdtest {

class FixedPortLock {
public:
    FixedPortLock();
    ~FixedPortLock();
    FixedPortLock(const FixedPortLock&) = delete;
    FixedPortLock& operator=(const FixedPortLock&) = delete;

private:
    int fd_;
};

}  // namespace qdtest
