// A host's browser for tests (IHttpCodeGrantSource): returns at once, then on a thread of its own
// reports the authorization address to the consumer (a browser asks before it loads a page),
// fetches it through a plain client session without following redirects, and reports the answer's
// "Location" as the next navigation, as a browser following the server's redirect would. Its mode
// spoils that report or stands for a user who gives up or never finishes. Records every address
// it was given and what the consumer answered each navigation ("continue" or "stop"). Any thread;
// stops and joins its thread when destroyed, so its last reference must not go on that thread: a flow
// that ends inside a navigation lets go of its source there, so a test keeps its own reference until
// waitForHandled says the browser is done. For test programs only.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpExchangeListener.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/oauth/flow/IHttpCodeGrantSource.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace comm::http::auth::testing {

class TestCodeGrantSource : public IHttpCodeGrantSource {
public:
    enum class Mode {
        kFollow,          // reports the redirect as it came
        kTamperState,     // changes the state's first character
        kDropState,       // leaves the state out
        kAppendFragment,  // appends "#_=_"
        kReportTwice,     // reports the redirect twice
        kGiveUp,          // the user closes the window: grantAcquisitionFailure with 2028
        kNeverAnswer,     // keeps the consumer and reports nothing
    };

    TestCodeGrantSource(httpclient::IHttpClientSessionPtr session, Mode mode)
        : _session(std::move(session)), _mode(mode) {
        _thread = std::thread([this] { serve(); });
    }
    ~TestCodeGrantSource() override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    TestCodeGrantSource(const TestCodeGrantSource&) = delete;
    TestCodeGrantSource& operator=(const TestCodeGrantSource&) = delete;

    QDResult requestAuthorizationCode(const QDString& authorizationAddress,
                                      const IHttpCodeGrantConsumerPtr& consumer) override {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _addresses.emplace_back(authorizationAddress.c_str());
            _queue.emplace_back(authorizationAddress.c_str(), consumer);
            // Under the lock: a waiter that sees this may destroy the helper at once.
            _changed.notify_all();
        }
        return QDError::eNoError;
    }

    std::vector<std::string> addresses() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _addresses;
    }
    // "continue" or "stop" for every navigation reported, and "fetch failed" when the address
    // could not be fetched.
    std::vector<std::string> navigations() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _navigations;
    }
    // Waits until count requests were played through or set aside; false when they were not within
    // a generous bound.
    bool waitForHandled(size_t count) const {
        std::unique_lock<std::mutex> lock(_lock);
        return _changed.wait_for(lock, std::chrono::seconds(60), [&] { return _handled >= count; });
    }

private:
    // Keeps the one answer of a fetch until the browser thread takes it.
    class Fetch : public IHttpExchangeListener {
    public:
        QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& /*body*/) override {
            QDString location;
            sockets::jhttp::JHttpHeaderInterpreter(response.headers).getHeader("Location", location);
            finish(std::string(location.c_str()));
            return QDError::eNoError;
        }
        QDResult handleFailure(const QDResult& /*failure*/) override {
            finish(std::string());
            return QDError::eNoError;
        }
        // The "Location" of the answer; empty when there was none or the exchange failed.
        std::string wait() {
            std::unique_lock<std::mutex> lock(_lock);
            _done.wait_for(lock, std::chrono::seconds(60), [&] { return _finished; });
            return _location;
        }

    private:
        void finish(std::string location) {
            {
                std::lock_guard<std::mutex> lock(_lock);
                _location = std::move(location);
                _finished = true;
                // Under the lock: a waiter that sees this may destroy the helper at once.
                _done.notify_all();
            }
        }
        std::mutex _lock;
        std::condition_variable _done;
        std::string _location;
        bool _finished = false;
    };

    void serve() {
        pthread_setname_np(pthread_self(), "TestCodeGrant");
        std::unique_lock<std::mutex> lock(_lock);
        while (true) {
            _changed.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_stopping) {
                return;
            }
            auto [address, consumer] = std::move(_queue.front());
            _queue.pop_front();
            if (_mode == Mode::kNeverAnswer) {
                _unanswered.push_back(std::move(consumer));
            } else {
                lock.unlock();
                play(address, consumer);
                consumer.reset();
                lock.lock();
            }
            ++_handled;
            _changed.notify_all();
        }
    }

    // One sign-in, on the browser thread.
    void play(const std::string& address, const IHttpCodeGrantConsumerPtr& consumer) {
        if (_mode == Mode::kGiveUp) {
            static_cast<void>(
                consumer->grantAcquisitionFailure(QDResult(QDError::eUserCanceled, "Sign-in closed")));
            return;
        }
        navigate(consumer, address);
        std::string location = fetch(address);
        if (location.empty()) {
            note("fetch failed");
            return;
        }
        spoil(location);
        navigate(consumer, location);
        if (_mode == Mode::kReportTwice) {
            navigate(consumer, location);
        }
    }

    void navigate(const IHttpCodeGrantConsumerPtr& consumer, const std::string& address) {
        bool continueNavigation = true;
        static_cast<void>(consumer->inspectNavigation(address.c_str(), continueNavigation));
        note(continueNavigation ? "continue" : "stop");
    }

    std::string fetch(const std::string& address) {
        HttpRequest request;
        request.uri = address.c_str();
        const auto answer = std::make_shared<Fetch>();
        IHttpExchangePtr exchange;
        if (_session
                ->createExchangeRequest(request, nullptr, kFetchTimeoutMs, false, false, nullptr, answer,
                                        exchange)
                ._isQDResultError()) {
            return std::string();
        }
        return answer->wait();
    }

    void spoil(std::string& location) const {
        const size_t state = location.find("state=");
        if (_mode == Mode::kTamperState && state != std::string::npos && state + 6 < location.size()) {
            location[state + 6] = location[state + 6] == 'x' ? 'y' : 'x';
        } else if (_mode == Mode::kDropState && state != std::string::npos) {
            const size_t end = location.find_first_of("&#", state);
            location.erase(state, end == std::string::npos ? std::string::npos : end - state + 1);
        } else if (_mode == Mode::kAppendFragment) {
            location += "#_=_";
        }
    }

    void note(const char* line) {
        std::lock_guard<std::mutex> lock(_lock);
        _navigations.emplace_back(line);
    }

    static constexpr uint32_t kFetchTimeoutMs = 20000;

    const httpclient::IHttpClientSessionPtr _session;
    const Mode _mode;
    mutable std::mutex _lock;
    mutable std::condition_variable _changed;
    std::deque<std::pair<std::string, IHttpCodeGrantConsumerPtr>> _queue;
    std::vector<IHttpCodeGrantConsumerPtr> _unanswered;
    std::vector<std::string> _addresses;
    std::vector<std::string> _navigations;
    size_t _handled = 0;  // requests played through or set aside
    bool _stopping = false;
    std::thread _thread;  // started by the constructor, joined by the destructor
};

}  // namespace comm::http::auth::testing
