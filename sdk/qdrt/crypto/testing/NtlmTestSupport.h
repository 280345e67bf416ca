// Test helpers for the NTLM client: a random source with fixed bytes, a CHALLENGE message builder,
// a reader of the AUTHENTICATE message's fields, and a check of the parameter-check text.
// Header-only: it is for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/testing/CryptoTestSupport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace testing {

// Hands out its pattern, repeated, for every byte request, or fails with the code it is given.
class FixedRng : public IRng {
public:
    explicit FixedRng(std::vector<uint8_t> pattern) : _pattern(std::move(pattern)) {}

    void failWith(QDResultCode code) { _failure = code; }
    size_t draws() const { return _draws; }

    QDResult generate(size_t numBytes, QDMemWriter& output) override {
        ++_draws;
        if (_failure != QDError::eNoError) {
            return _failure;
        }
        std::vector<uint8_t> bytes(numBytes);
        for (size_t i = 0; i < numBytes; ++i) {
            bytes[i] = _pattern[i % _pattern.size()];
        }
        return output.writeBytes(bytes.data(), bytes.size());
    }
    QDResult generate(size_t, std::shared_ptr<IBigInt>&) override { return QDError::eNotImplemented; }
    QDResult generateUInt8(uint8_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt16(uint16_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt32(uint32_t&) override { return QDError::eNotImplemented; }
    QDResult generateUInt64(uint64_t&) override { return QDError::eNotImplemented; }

private:
    std::vector<uint8_t> _pattern;
    QDResultCode _failure = QDError::eNoError;
    size_t _draws = 0;
};

inline void putLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint16_t getLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t getLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline std::vector<uint8_t> utf16Le(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// A CHALLENGE message: the 48-byte header, then the target name, then the target info.
struct ChallengeMessage {
    uint32_t flags = 0x00028233;
    std::vector<uint8_t> serverChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    std::vector<uint8_t> targetName;  // UTF-16LE bytes
    std::vector<uint8_t> targetInfo;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> message(48);
        std::memcpy(message.data(), "NTLMSSP", 8);
        putLe32(message, 8, 2);
        putLe16(message, 12, static_cast<uint16_t>(targetName.size()));
        putLe16(message, 14, static_cast<uint16_t>(targetName.size()));
        putLe32(message, 16, 48);
        putLe32(message, 20, flags);
        std::memcpy(message.data() + 24, serverChallenge.data(), 8);
        putLe16(message, 40, static_cast<uint16_t>(targetInfo.size()));
        putLe16(message, 42, static_cast<uint16_t>(targetInfo.size()));
        putLe32(message, 44, static_cast<uint32_t>(48 + targetName.size()));
        message.insert(message.end(), targetName.begin(), targetName.end());
        message.insert(message.end(), targetInfo.begin(), targetInfo.end());
        return message;
    }
    QDMemBlock block() const {
        std::vector<uint8_t> message = bytes();
        return QDMemBlock(message.data(), message.size());
    }
};

// The fields of an AUTHENTICATE message, each read through its security buffer.
struct AuthenticateMessage {
    uint32_t messageType = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> lmResponse;
    std::vector<uint8_t> ntResponse;
    std::vector<uint8_t> domain;
    std::vector<uint8_t> user;
    uint32_t workstationLengths = 0;  // length and maximum length together
    uint32_t workstationOffset = 0;
    uint32_t sessionKeyLengths = 0;
    uint32_t sessionKeyOffset = 0;

    // Fails the test when the message is shorter than its header or a field lies outside it.
    static AuthenticateMessage read(const QDMemBlock& message) {
        AuthenticateMessage fields;
        const uint8_t* bytes = message.getData();
        EXPECT_GE(message.getSize(), 64u);
        if (message.getSize() < 64) {
            return fields;
        }
        EXPECT_EQ(std::memcmp(bytes, "NTLMSSP", 8), 0);
        fields.messageType = getLe32(bytes + 8);
        fields.lmResponse = field(message, 12);
        fields.ntResponse = field(message, 20);
        fields.domain = field(message, 28);
        fields.user = field(message, 36);
        fields.workstationLengths = getLe32(bytes + 44);
        fields.workstationOffset = getLe32(bytes + 48);
        fields.sessionKeyLengths = getLe32(bytes + 52);
        fields.sessionKeyOffset = getLe32(bytes + 56);
        fields.flags = getLe32(bytes + 60);
        return fields;
    }

private:
    static std::vector<uint8_t> field(const QDMemBlock& message, size_t at) {
        const uint8_t* bytes = message.getData();
        const uint16_t length = getLe16(bytes + at);
        EXPECT_EQ(getLe16(bytes + at + 2), length) << "maximum length of the field at " << at;
        const uint32_t offset = getLe32(bytes + at + 4);
        EXPECT_LE(uint64_t{offset} + length, message.getSize()) << "field at " << at;
        if (uint64_t{offset} + length > message.getSize()) {
            return {};
        }
        return std::vector<uint8_t>(bytes + offset, bytes + offset + length);
    }
};

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    return hexOf(QDMemBlock(bytes.data(), bytes.size()));
}

// Whether result is code with the first line "Parameter check "<check>" failed at , <file>:<line>.";
// the lines that follow are the levels that handed it up.
inline ::testing::AssertionResult isCheckFailure(const QDResult& result, QDResultCode code,
                                                 const std::string& check, const std::string& file) {
    std::vector<std::string> lines = resultLines(result);
    const std::string prefix = "Parameter check \"" + check + "\" failed at , " + file + ":";
    if (result.getCode() != code || lines.empty() || lines[0].compare(0, prefix.size(), prefix) != 0 ||
        lines[0].find_first_not_of("0123456789", prefix.size()) != lines[0].size() - 1 ||
        lines[0].back() != '.') {
        return ::testing::AssertionFailure() << "code " << result.getCode() << ", text: " << result.getText();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing
}  // namespace kelcrypto
