// One header name and its value as VTRHttpHeaders::getAllHeaders hands them out. A plain value,
// header-only; one thread at a time changes it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vantor {
namespace objc {

class VTRHttpHeaderPair {
public:
    VTRHttpHeaderPair(std::optional<std::string> name, std::optional<std::string> value)
        : _name(std::move(name)), _value(std::move(value)) {}

    const std::optional<std::string>& name() const { return _name; }
    const std::optional<std::string>& value() const { return _value; }
    void setName(std::optional<std::string> name) { _name = std::move(name); }
    void setValue(std::optional<std::string> value) { _value = std::move(value); }

private:
    std::optional<std::string> _name;
    std::optional<std::string> _value;
};

}  // namespace objc
}  // namespace vantor
