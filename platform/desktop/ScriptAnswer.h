// What a read of another application's scripting interface answered: a value, "no value" (the object has
// none, which the application said), or "no answer" (the call failed: time-out, application gone, unknown
// object, an answer of the wrong kind). Callers can so tell an empty answer from a failed one.
#pragma once

#include <optional>
#include <utility>

namespace platform::desktop {

template <typename T>
class ScriptAnswer {
public:
    static ScriptAnswer value(T value) { return ScriptAnswer(std::optional<T>(std::move(value)), false); }
    static ScriptAnswer noValue() { return ScriptAnswer(std::nullopt, false); }
    static ScriptAnswer noAnswer() { return ScriptAnswer(std::nullopt, true); }

    bool hasValue() const { return value_.has_value(); }
    bool isNoValue() const { return !value_ && !failed_; }
    bool isNoAnswer() const { return failed_; }
    // The value; only when hasValue().
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // The value, or none for "no value" and "no answer" alike.
    const std::optional<T>& optional() const { return value_; }

    // The same outcome without a value, for passing a failure on as an answer of another kind.
    template <typename U>
    ScriptAnswer<U> withoutValue() const {
        return failed_ ? ScriptAnswer<U>::noAnswer() : ScriptAnswer<U>::noValue();
    }

private:
    ScriptAnswer(std::optional<T> value, bool failed) : value_(std::move(value)), failed_(failed) {}

    std::optional<T> value_;  // set for a value only
    bool failed_ = false;     // "no answer"
};

}  // namespace platform::desktop
