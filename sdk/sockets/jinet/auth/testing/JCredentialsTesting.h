// Test helpers for the credentials store and its users: entries made from plain texts, a store's
// cache described line by line, and the bytes of the stored record. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JCredentialsEntry.h"

namespace sockets::jinet::testing {

// The bytes of a stored record: each text followed by its zero byte.
inline std::string recordBytes(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& text : texts) {
        bytes += text;
        bytes.push_back('\0');
    }
    return bytes;
}

// Bytes as the stored text carries them.
inline QDString recordBase64(const std::string& bytes) {
    QDString text;
    EXPECT_EQ(
        QDBase64::encode(text, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0).getCode(),
        2000u);
    return text;
}

// The bytes a stored text carries.
inline std::string recordOf(const QDString& text) {
    QDMemBlock block;
    EXPECT_EQ(QDBase64::decode(block, text).getCode(), 2000u);
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

inline JCredentialsEntry makeEntry(const char* user, const char* password, const char* domain, bool persist) {
    JCredentialsEntry made;
    EXPECT_EQ(made.credentials.setUser(user).getCode(), 2000u);
    EXPECT_EQ(made.credentials.setPassword(password).getCode(), 2000u);
    EXPECT_EQ(made.credentials.setDomain(domain).getCode(), 2000u);
    made.persist = persist;
    return made;
}

// "scheme|qualifier=user/password/domain" of every entry in key order, " (not remembered)"
// appended to the entries that are not to be written.
inline std::vector<std::string> describeCache(const JCredentialsCache& cache) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : cache) {
        lines.push_back(std::string(key.getScheme().c_str()) + "|" + key.getQualifier().c_str() + "=" +
                        value.credentials.getUser().c_str() + "/" + value.credentials.getPassword().c_str() +
                        "/" + value.credentials.getDomain().c_str() +
                        (value.persist ? "" : " (not remembered)"));
    }
    return lines;
}

}  // namespace sockets::jinet::testing
