// One object of another application's scripting interface on the session bus: its bus name, object path
// and interface. Every read and call is its own round trip on the process's shared session connection,
// bounded by the time-out given (the application's 5 s). A property the object lacks answers the error
// the application names for it, which reads as "no value"; any other failure as "no answer", with a log
// line. A plain value; safe on any thread (the shared connection is GIO's thread-safe connection).
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/GVariantPtr.h"
#include "platform/desktop/ScriptAnswer.h"
#include "platform/logline/LogLine.h"

namespace platform::desktop {

class ScriptingObject {
public:
    // Who answers: the bus name, the error that means "no value", the time-out per call and where
    // failures are logged.
    struct Target {
        std::string busName;
        std::string noValueError;
        std::chrono::milliseconds timeout;
        logline::LogLine log;
    };

    // The path that stands for "no object" in an object-valued property.
    static constexpr char kNoObjectPath[] = "/";

    ScriptingObject(Target target, std::string path, std::string interface);

    // Whether busName has an owner on the session bus; NO without a session bus.
    static bool hasOwner(const std::string& busName, const logline::LogLine& log);

    // Reads one property of the object's interface, which must be of the kind asked for.
    ScriptAnswer<std::string> text(const std::string& property) const;
    ScriptAnswer<int64_t> integer(const std::string& property) const;
    ScriptAnswer<bool> flag(const std::string& property) const;
    // An object path; "/" reads as "no value".
    ScriptAnswer<std::string> objectPath(const std::string& property) const;

    // Calls a method of the interface with the parameters (a tuple, taken over when floating; null for
    // none) and answers its reply, whose type must be replyType.
    ScriptAnswer<GVariantPtr> call(const std::string& method, GVariant* parameters,
                                   const char* replyType) const;
    // The same for a method answering a list of object paths ("(ao)").
    ScriptAnswer<std::vector<std::string>> callForObjects(const std::string& method,
                                                          GVariant* parameters) const;

    const Target& target() const { return target_; }
    const std::string& path() const { return path_; }

private:
    ScriptAnswer<GVariantPtr> property(const std::string& name, const char* type) const;
    ScriptAnswer<GVariantPtr> send(const char* interface, const std::string& method, GVariant* parameters,
                                   const char* replyType) const;

    Target target_;
    std::string path_;       // the object's path
    std::string interface_;  // the interface its properties and methods belong to
};

}  // namespace platform::desktop
