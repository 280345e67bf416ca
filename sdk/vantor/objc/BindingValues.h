// The binding's conversions between its values (optional texts and bytes, integer methods) and those of
// the public interfaces (C strings, byte ranges, vantor::http::EHttpMethod). Pure functions.
#pragma once

#include <vantor/http/EHttpMethod.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::objc {

// Null for no text.
inline const char* cStringOf(const std::optional<std::string>& text) {
    return text.has_value() ? text->c_str() : nullptr;
}

// No text for null.
inline std::optional<std::string> textOf(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// A copy of size bytes at data; empty bytes for a null pointer.
inline std::optional<std::vector<uint8_t>> dataOf(const void* data, size_t size) {
    if (data == nullptr || size == 0) {
        return std::vector<uint8_t>();
    }
    const auto* const bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// 0 to 6 unchanged, any other value all ones, which the public request takes as GET and a token agent
// refuses.
inline vantor::http::EHttpMethod methodOf(int64_t method) {
    return method >= vantor::http::eHttpMethodGet && method <= vantor::http::eHttpMethodOptions
               ? static_cast<vantor::http::EHttpMethod>(method)
               : static_cast<vantor::http::EHttpMethod>(-1);
}

}  // namespace vantor::objc
