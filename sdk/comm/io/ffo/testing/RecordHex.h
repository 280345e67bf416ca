// Test helper for the session layers' big-endian records: bytes spelled in hexadecimal, the record
// a value writes, and a value parsed from bytes. Header-only: for test programs, never the library.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::io::ffo::testing {

// The bytes spelled by pairs of hexadecimal digits; blanks between pairs are for reading only.
inline std::vector<uint8_t> bytesFromHex(const std::string& hex) {
    std::string digits;
    for (const char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            digits.push_back(c);
        }
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Upper-case digits, no blanks.
inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const uint8_t byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

// What value.serialize writes into a growing block; code receives its result code.
template <class T>
std::vector<uint8_t> recordOf(const T& value, uint32_t* code = nullptr) {
    QDMemBlock block;
    QDMemWriter writer(block);
    const QDResult result = value.serialize(writer);
    if (code != nullptr) {
        *code = result.getCode();
    }
    if (writer.getAbsolutePosition() == 0) {
        return {};
    }
    return std::vector<uint8_t>(block.getData(), block.getData() + writer.getAbsolutePosition());
}

// value.parse over the bytes; consumed receives how far the reader came.
template <class T>
uint32_t parseBytes(T& value, const std::vector<uint8_t>& bytes, size_t* consumed = nullptr) {
    const QDMemBlock block(bytes.data(), bytes.size());
    QDMemReader reader(block);
    const QDResult result = value.parse(reader);
    if (consumed != nullptr) {
        *consumed = reader.getAbsolutePosition();
    }
    return result.getCode();
}

}  // namespace comm::io::ffo::testing
