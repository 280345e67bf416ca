/*
 * Implements the SecretStore over libsecret by turning each asynchronous libsecret call into a
 * blocking one with a time-out. Every operation makes a Call, which pushes a private main context
 * as the thread's default and arms a timer on it. The operation then registers the call's
 * cancellable with begin, starts the libsecret call with Call::finished as its callback, waits by
 * iterating the context, and calls end. begin, end and abandonCalls share running_ and abandoned_
 * under lock_, so abandonCalls from another thread can cancel the calls under way and refuse later
 * ones. failed turns every failure into one log line and kUnavailable.
 */
#include "platform/secrets/LibsecretStore.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <string>
#include <utility>

namespace platform::secrets {

namespace {

constexpr char kContentType[] = "application/octet-stream";

// A function-local static, built once on first use; the entry with a null name ends the attribute
// list, and with no flags libsecret matches items on the schema's name as well.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"com.harlow.PalvoSchedulerForMac",
                                         SECRET_SCHEMA_NONE,
                                         {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// One asynchronous libsecret call, run to its end on a main context of its own that the calling thread
// iterates, with a cancellable fired by the time-out; what libsecret's blocking calls do, plus the
// time-out.
class Call {
public:
    explicit Call(std::chrono::milliseconds timeout)
        : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
        // Pushed before the libsecret call starts, so the call's callback is dispatched on this
        // context and only this thread's iteration can run it.
        g_main_context_push_thread_default(context_);
        // The timer starts counting at construction, so the time-out covers begin, the call and
        // the wait.
        timer_ = g_timeout_source_new(static_cast<guint>(timeout.count()));
        g_source_set_callback(timer_, &Call::timedOut, this, nullptr);
        g_source_attach(timer_, context_);
    }
    ~Call() {
        // The timer goes first so that timedOut can never run with a dangling this; popping before
        // the unref keeps the push and pop paired on this thread.
        g_source_destroy(timer_);
        g_source_unref(timer_);
        if (result_ != nullptr) {
            g_object_unref(result_);
        }
        g_object_unref(cancellable_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    static void finished(GObject*, GAsyncResult* result, gpointer self) {
        // The result belongs to the callback only while it runs, so a reference is kept for the
        // finish call after wait returns; a non-null result_ is what ends wait.
        static_cast<Call*>(self)->result_ = G_ASYNC_RESULT(g_object_ref(result));
    }

    // Iterates the context until the call has finished; its result.
    GAsyncResult* wait() {
        while (result_ == nullptr) {
            // Each iteration may block until a source on context_ is ready: either the call's
            // completion or the timer, whose cancel makes libsecret finish with a cancellation
            // error.
            g_main_context_iteration(context_, TRUE);
        }
        return result_;
    }
    bool hasTimedOut() const { return timedOut_; }

private:
    static gboolean timedOut(gpointer self) {
        auto* call = static_cast<Call*>(self);
        call->timedOut_ = true;
        g_cancellable_cancel(call->cancellable_);
        // Fires once; the cancel alone ends nothing, because the call still reports through
        // finished.
        return G_SOURCE_REMOVE;
    }

    GMainContext* context_;           // owned; the calling thread's default while the call runs
    GCancellable* cancellable_;       // owned
    GSource* timer_ = nullptr;        // owned; attached to context_
    GAsyncResult* result_ = nullptr;  // owned once the call finished
    bool timedOut_ = false;
};

std::string labelOf(const SecretAttributes& attributes) {
    return attributes.service + ": " + attributes.account;
}

}  // namespace

LibsecretStore::LibsecretStore(logline::LogLine log, std::chrono::milliseconds timeout)
    : log_(std::move(log)), timeout_(timeout) {}

SecretStatus LibsecretStore::store(const SecretAttributes& attributes, const SecureBytes& value) {
    Call call(timeout_);
    // Refused after abandonCalls: no call is made, and the null error is logged as giving up as
    // the program ends.
    if (!begin(call.cancellable())) {
        return failed("store", false, nullptr);
    }
    // libsecret copies the bytes into its own memory, which it wipes.
    SecretValue* secret = secret_value_new(reinterpret_cast<const gchar*>(value.data()),
                                           static_cast<gssize>(value.size()), kContentType);
    secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, labelOf(attributes).c_str(), secret,
                                 call.cancellable(), &Call::finished, &call, "service",
                                 attributes.service.c_str(), "account", attributes.account.c_str(), "generic",
                                 attributes.generic.c_str(), nullptr);
    secret_value_unref(secret);
    GError* error = nullptr;
    // wait returns only once finished has run, whether the call succeeded, failed or was cancelled
    // by the time-out or by abandonCalls.
    const gboolean stored = secret_password_store_finish(call.wait(), &error);
    // end runs before the outcome is judged, so running_ drops this cancellable on every path once
    // begin has succeeded.
    end(call.cancellable());
    if (!stored) {
        return failed("store", call.hasTimedOut(), error);
    }
    return SecretStatus::kSuccess;
}

SecretStatus LibsecretStore::lookup(const SecretAttributes& attributes, SecureBytes& out) {
    // Emptied first so that every failure path leaves out empty.
    out = SecureBytes();
    Call call(timeout_);
    if (!begin(call.cancellable())) {
        return failed("read", false, nullptr);
    }
    secret_password_lookup(schema(), call.cancellable(), &Call::finished, &call, "service",
                           attributes.service.c_str(), "account", attributes.account.c_str(), "generic",
                           attributes.generic.c_str(), nullptr);
    GError* error = nullptr;
    SecretValue* secret = secret_password_lookup_binary_finish(call.wait(), &error);
    end(call.cancellable());
    // An error is a failure, while a null value with no error is a lookup that found nothing.
    if (error != nullptr) {
        return failed("read", call.hasTimedOut(), error);
    }
    if (secret == nullptr) {
        return SecretStatus::kNotFound;
    }
    gsize size = 0;
    const gchar* bytes = secret_value_get(secret, &size);
    // out is built from the value's bytes before the value is unreferenced.
    out = SecureBytes(bytes, size);
    secret_value_unref(secret);
    return SecretStatus::kSuccess;
}

SecretStatus LibsecretStore::clear(const SecretAttributes& attributes) {
    Call call(timeout_);
    if (!begin(call.cancellable())) {
        return failed("remove", false, nullptr);
    }
    secret_password_clear(schema(), call.cancellable(), &Call::finished, &call, "service",
                          attributes.service.c_str(), "account", attributes.account.c_str(), "generic",
                          attributes.generic.c_str(), nullptr);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_finish(call.wait(), &error);
    end(call.cancellable());
    if (error != nullptr) {
        return failed("remove", call.hasTimedOut(), error);
    }
    // Without an error, false means no item matched.
    return removed ? SecretStatus::kSuccess : SecretStatus::kNotFound;
}

void LibsecretStore::abandonCalls() {
    const std::lock_guard<std::mutex> hold(lock_);
    abandoned_ = true;
    // Cancelling only signals. Each call still finishes through its own context on the thread
    // waiting on it, with a cancellation error that failed reports as giving up.
    for (GCancellable* cancellable : running_) {
        g_cancellable_cancel(cancellable);
    }
}

bool LibsecretStore::begin(GCancellable* cancellable) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (abandoned_) {
        return false;
    }
    // Keeps a reference of its own, so abandonCalls on another thread can still cancel it until
    // end releases it.
    running_.push_back(G_CANCELLABLE(g_object_ref(cancellable)));
    return true;
}

void LibsecretStore::end(GCancellable* cancellable) {
    const std::lock_guard<std::mutex> hold(lock_);
    // Found by pointer; a cancellable that is not listed is ignored.
    const auto found = std::find(running_.begin(), running_.end(), cancellable);
    if (found != running_.end()) {
        g_object_unref(*found);
        running_.erase(found);
    }
}

SecretStatus LibsecretStore::failed(const char* action, bool timedOut, GError* error) {
    if (log_) {
        // A time-out wins as the cause; otherwise a missing error or a cancellation (abandonCalls)
        // is reported as giving up, and anything else as libsecret's message. For example, a 60000
        // ms time-out is logged as "no answer within 60 s".
        std::string cause =
            error != nullptr && error->message != nullptr ? error->message : "no reason given";
        if (timedOut) {
            cause = "no answer within " + std::to_string(timeout_.count() / 1000) + " s";
        } else if (error == nullptr || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            cause = "given up as the program ends";
        }
        log_(std::string("Keychain: the Secret Service could not ") + action + " the item: " + cause);
    }
    // Freed whether or not a log is set.
    if (error != nullptr) {
        g_error_free(error);
    }
    return SecretStatus::kUnavailable;
}

}  // namespace platform::secrets
