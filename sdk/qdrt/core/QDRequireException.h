// The library's one exception: raised when a hard requirement fails, after the failure has been
// logged. Handlers catch it as QDRequireException or as std::exception.
#pragma once

#include <exception>

class QDRequireException : public std::exception {
public:
    // The message is only pointed at; raising sites leave it null.
    explicit QDRequireException(const char* message = nullptr) noexcept : message_(message) {}
    ~QDRequireException() override;

    const char* getMessage() const noexcept { return message_; }

    // Throws a copy wrapped so that it carries boost error information and can be cloned into an
    // exception pointer.
    [[noreturn]] static void raise(const QDRequireException& exception);

private:
    const char* message_;  // not owned; may be null
};
