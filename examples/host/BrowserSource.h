// Plays the user's browser for the code grant: the library asks for a code on the thread that needs
// one, and this source answers on a thread of its own. It opens the sign-in address (the server signs
// the user in at once), fetches it through a public session without following the redirect, and
// reports the redirect's address, which holds the code, as the next navigation. Holds the session it
// fetches through; the consumer is kept only while the sign-in runs.
#pragma once

#include <vantor/vantor.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "FetchedResponse.h"

class BrowserSource : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    explicit BrowserSource(vantor::http::IHttpSession* session) : thread_([this] { serve(); }) {
        session_.reset(session);
    }
    ~BrowserSource() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            address_ = authorizationUri;
            consumer_.reset(consumer);
        }
        changed_.notify_all();
    }

    // The consumer's answers to the two navigations, "2000 2014" for a sign-in that went through;
    // read once the request that needed the sign-in has its outcome.
    std::string answers() {
        std::lock_guard<std::mutex> guard(lock_);
        return answers_;
    }

private:
    // Redirects are what the browser reports, not what it follows.
    class NoRedirects : public vantor::http::IHttpRedirectCallback {
    public:
        bool shouldFollowRedirect(uint16_t, const char*) override { return false; }
    };

    // Time-out of the sign-in page's fetch: 20 s.
    static constexpr uint32_t kFetchTimeoutMs = 20000;

    void serve() {
        std::unique_lock<std::mutex> guard(lock_);
        while (true) {
            changed_.wait(guard, [this] { return stopping_ || consumer_.get() != NULL; });
            if (stopping_) {
                return;
            }
            vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer = consumer_;
            consumer_.reset();
            const std::string address = address_;
            guard.unlock();
            const std::string answers = navigate(address, consumer.get());
            guard.lock();
            answers_ = answers;
        }
    }

    std::string navigate(const std::string& address, vantor::auth::IOAuthCodeGrantConsumer* consumer) {
        std::string answers = std::to_string(consumer->inspectNavigation(address.c_str()));
        vantor::types::RefPtr<vantor::http::IHttpRequest> request;
        vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
        FetchedResponse page;
        vantor::RCode sent = vantor::http::createRequest(request.ref());
        if (sent == vantor::kRCodeSuccess) {
            sent = request->setAbsoluteUri(address.c_str());
        }
        if (sent == vantor::kRCodeSuccess) {
            sent = session_->sendSimpleRequest(request.get(), kFetchTimeoutMs, &noRedirects_, &page,
                                               active.ref());
        }
        if (sent == vantor::kRCodeSuccess && !page.done.wait()) {
            active->abort();
            sent = vantor::kRCodeInternalError;
        }
        if (sent != vantor::kRCodeSuccess || page.location.empty()) {
            // The user could not sign in: the request waiting for the sign-in fails.
            consumer->grantAcquisitionFailure(sent != vantor::kRCodeSuccess ? sent
                                              : page.failure != 0           ? page.failure
                                                                            : vantor::kRCodeInternalError);
            return answers + " failed";
        }
        return answers + " " + std::to_string(consumer->inspectNavigation(page.location.c_str()));
    }

    vantor::types::RefPtr<vantor::http::IHttpSession> session_;
    NoRedirects noRedirects_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::string address_;                                                    // the sign-in address asked for
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer_;  // null when none waits
    std::string answers_;
    bool stopping_ = false;
    std::thread thread_;  // the last member: it starts once the others are made
};
