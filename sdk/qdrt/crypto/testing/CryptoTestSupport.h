// Test helper for the crypto services: bytes from and to hexadecimal text, keys, and the lines of a
// result's text. Header-only: it is for test programs, never for the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/memory/QDMemBlock.h"

namespace kelcrypto {
namespace testing {

// The bytes spelled by hexadecimal digits (an even number of them).
inline QDMemBlock blockFromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return QDMemBlock(bytes.data(), bytes.size());
}

inline QDMemBlock blockFromText(const std::string& text) {
    return QDMemBlock(text.data(), text.size());
}

inline QDMemBlock repeatedBytes(uint8_t value, size_t count) {
    std::vector<uint8_t> bytes(count, value);
    return QDMemBlock(bytes.data(), bytes.size());
}

// Lower-case hexadecimal digits of the block's bytes.
inline std::string hexOf(const QDMemBlock& block) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < block.getSize(); ++i) {
        hex.push_back(kDigits[block.getData()[i] >> 4]);
        hex.push_back(kDigits[block.getData()[i] & 0x0f]);
    }
    return hex;
}

inline std::shared_ptr<IKey> keyFrom(const QDMemBlock& bytes) {
    std::shared_ptr<IKey> key;
    if (QDSymmetricKey::create(bytes, key).getCode() != 2000) {
        return nullptr;
    }
    return key;
}

inline std::shared_ptr<IKey> keyFromHex(const std::string& hex) {
    return keyFrom(blockFromHex(hex));
}

// A key of a kind other than symmetric, which every cipher and signer must refuse.
class ForeignKey : public IKey {
public:
    uint32_t type() const override { return 1; }
    size_t sizeBytes() const override { return 16; }
};

// The lines of a result's text.
inline std::vector<std::string> resultLines(const QDResult& result) {
    std::vector<std::string> lines;
    std::string text = result.getText();
    size_t start = 0;
    while (!text.empty()) {
        size_t end = text.find("\n\t", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return lines;
}

// Whether result is a failed parameter check (2005) of check in file, whose next line is detail:
// "Parameter check "<check>" failed at , <file>:<line>." then detail; later lines are pass-ups.
inline ::testing::AssertionResult isCheckFailure(const QDResult& result, const std::string& check,
                                                 const std::string& file, const std::string& detail) {
    std::vector<std::string> lines = resultLines(result);
    std::string prefix = "Parameter check \"" + check + "\" failed at , " + file + ":";
    if (result.getCode() != 2005 || lines.size() < 2 || lines[0].compare(0, prefix.size(), prefix) != 0 ||
        lines[0].find_first_not_of("0123456789", prefix.size()) != lines[0].size() - 1 ||
        lines[0].back() != '.' || lines[1] != detail) {
        return ::testing::AssertionFailure() << "code " << result.getCode() << ", text: " << result.getText();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing
}  // namespace kelcrypto
