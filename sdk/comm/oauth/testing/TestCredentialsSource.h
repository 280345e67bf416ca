// A host's credentials source for tests: answers each request from a table, in order, on a thread
// of its own, as a host's dialog would; a request past the table's end, or at a row that says so,
// is never answered (its consumer is kept until the source goes). Records the scope of every
// request. Any thread; stops and joins its thread when destroyed. For test programs only.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/oauth/flow/IHttpCredentialsSource.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth::testing {

class TestCredentialsSource : public IHttpCredentialsSource {
public:
    struct Answer {
        std::string user;
        std::string password;
        // Not 2000: credentialsNotAvailable with this code instead of the credentials.
        QDResultCode failure = QDError::eNoError;
        // Keeps the consumer without answering.
        bool never = false;
    };

    explicit TestCredentialsSource(std::vector<Answer> table) : _table(std::move(table)) {
        _thread = std::thread([this] { serve(); });
    }
    ~TestCredentialsSource() override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    TestCredentialsSource(const TestCredentialsSource&) = delete;
    TestCredentialsSource& operator=(const TestCredentialsSource&) = delete;

    QDResult requestCredentials(const QDString& scope, const IHttpCredentialsConsumerPtr& consumer) override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _scopes.emplace_back(scope.c_str());
            _queue.push_back(consumer);
            // Under the lock: a waiter that sees this may destroy the helper at once.
            _changed.notify_all();
        }
        return QDError::eNoError;
    }

    // The scopes asked for so far, in order.
    std::vector<std::string> scopes() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _scopes;
    }
    // Waits until count requests were answered or set aside; false when they were not within a
    // generous bound.
    bool waitForHandled(size_t count) const {
        std::unique_lock<std::mutex> lock(_lock);
        return _changed.wait_for(lock, std::chrono::seconds(60), [&] { return _handled >= count; });
    }

private:
    void serve() {
        pthread_setname_np(pthread_self(), "TestCredSource");
        std::unique_lock<std::mutex> lock(_lock);
        while (true) {
            _changed.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_stopping) {
                return;
            }
            IHttpCredentialsConsumerPtr consumer = std::move(_queue.front());
            _queue.pop_front();
            const size_t row = _handled;
            const bool answered = row < _table.size() && !_table[row].never;
            if (!answered) {
                _unanswered.push_back(std::move(consumer));
            } else {
                const Answer answer = _table[row];
                lock.unlock();
                if (answer.failure != QDError::eNoError) {
                    static_cast<void>(
                        consumer->credentialsNotAvailable(QDResult(answer.failure, "no credentials")));
                } else {
                    static_cast<void>(
                        consumer->acceptCredentials(answer.user.c_str(), answer.password.c_str()));
                }
                consumer.reset();
                lock.lock();
            }
            ++_handled;
            _changed.notify_all();
        }
    }

    const std::vector<Answer> _table;
    mutable std::mutex _lock;
    mutable std::condition_variable _changed;
    std::deque<IHttpCredentialsConsumerPtr> _queue;
    std::vector<IHttpCredentialsConsumerPtr> _unanswered;
    std::vector<std::string> _scopes;
    size_t _handled = 0;  // requests answered or set aside
    bool _stopping = false;
    std::thread _thread;  // started by the constructor, joined by the destructor
};

}  // namespace comm::http::auth::testing
