// Sets an environment variable for a test's scope and puts back what was there. Test code only; the
// process's environment is not thread-safe, so only while no other thread reads it.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace platform::desktop::testing {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : _name(name) {
        const char* saved = ::getenv(name);
        if (saved != nullptr) {
            _saved = saved;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (_saved) {
            ::setenv(_name.c_str(), _saved->c_str(), 1);
        } else {
            ::unsetenv(_name.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string _name;
    std::optional<std::string> _saved;  // none when the variable was unset
};

}  // namespace platform::desktop::testing
