// Test helper: a scripted stand-in for the system resolver's getaddrinfo, installed through
// JDnsUtilTestPeer for the lifetime of the object, so that no test depends on real name service
// answers. The script is a resolver error (with errno for EAI_SYSTEM) or a list of entries; a gate
// can hold look-ups until the test opens it. One at a time; look-ups may run on any thread.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sockets/jscheduler/testing/JDnsUtilTestPeer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

class JScriptedResolver {
public:
    // One entry of an answer: an address text of its family, the socket type, and an address
    // length that differs from the family's when given.
    struct Entry {
        int family;
        const char* address;
        int socketType = SOCK_STREAM;
        socklen_t lengthOverride = 0;
    };

    JScriptedResolver() {
        current() = this;
        JDnsUtilTestPeer::setResolver(&getAddrInfo, &freeAddrInfo);
    }
    ~JScriptedResolver() {
        JDnsUtilTestPeer::restoreSystemResolver();
        current() = nullptr;
    }
    JScriptedResolver(const JScriptedResolver&) = delete;
    JScriptedResolver& operator=(const JScriptedResolver&) = delete;

    void answer(std::vector<Entry> entries) {
        std::lock_guard<std::mutex> guard(mutex_);
        error_ = 0;
        entries_ = std::move(entries);
    }
    void fail(int error, int systemError = 0) {
        std::lock_guard<std::mutex> guard(mutex_);
        error_ = error;
        systemError_ = systemError;
    }
    // Look-ups wait for open() from now on.
    void close() { gate_ = std::make_shared<JTestSignal>(); }
    void open() { gate_->set(); }

    int calls() const { return calls_.load(); }
    std::string lastHost() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lastHost_;
    }
    bool lastHintsWereNull() const { return lastHintsNull_.load(); }
    // Set each time a look-up has returned.
    JTestSignal& answered() { return answered_; }

private:
    static JScriptedResolver*& current() {
        static JScriptedResolver* resolver = nullptr;
        return resolver;
    }

    static int getAddrInfo(const char* node, const char* /*service*/, const addrinfo* hints,
                           addrinfo** result) {
        return current()->lookUp(node, hints, result);
    }

    static void freeAddrInfo(addrinfo* list) {
        while (list != nullptr) {
            addrinfo* next = list->ai_next;
            delete reinterpret_cast<sockaddr_storage*>(list->ai_addr);
            delete list;
            list = next;
        }
    }

    int lookUp(const char* node, const addrinfo* hints, addrinfo** result) {
        ++calls_;
        lastHintsNull_ = hints == nullptr;
        if (const std::shared_ptr<JTestSignal> gate = gate_; gate != nullptr) {
            gate->wait();
        }
        std::lock_guard<std::mutex> guard(mutex_);
        lastHost_ = node;
        answered_.set();
        if (error_ != 0) {
            errno = systemError_;
            return error_;
        }
        addrinfo* head = nullptr;
        addrinfo** tail = &head;
        for (const Entry& entry : entries_) {
            auto* info = new addrinfo{};
            auto* storage = new sockaddr_storage{};
            info->ai_family = entry.family;
            info->ai_socktype = entry.socketType;
            info->ai_addr = reinterpret_cast<sockaddr*>(storage);
            storage->ss_family = static_cast<sa_family_t>(entry.family);
            if (entry.family == AF_INET) {
                inet_pton(AF_INET, entry.address, &reinterpret_cast<sockaddr_in*>(storage)->sin_addr);
                info->ai_addrlen = sizeof(sockaddr_in);
            } else if (entry.family == AF_INET6) {
                inet_pton(AF_INET6, entry.address, &reinterpret_cast<sockaddr_in6*>(storage)->sin6_addr);
                info->ai_addrlen = sizeof(sockaddr_in6);
            } else {
                info->ai_addrlen = sizeof(sa_family_t);
            }
            if (entry.lengthOverride != 0) {
                info->ai_addrlen = entry.lengthOverride;
            }
            *tail = info;
            tail = &info->ai_next;
        }
        *result = head;
        return 0;
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;  // guarded by mutex_
    int error_ = 0;               // guarded by mutex_; an EAI_ code, 0 to answer entries_
    int systemError_ = 0;         // guarded by mutex_; errno with EAI_SYSTEM
    std::string lastHost_;        // guarded by mutex_
    std::atomic<int> calls_{0};
    std::atomic<bool> lastHintsNull_{false};
    std::shared_ptr<JTestSignal> gate_;  // set before look-ups start; null: no waiting
    JTestSignal answered_;
};

}  // namespace sockets::jscheduler
