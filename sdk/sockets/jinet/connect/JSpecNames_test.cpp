/*
 * Checks each name table value by value, including the gaps between bit values and values past
 * each table's end. It also checks that JAuthInfo's scheme names line up with the scheme numbers.
 */
#include "sockets/jinet/connect/JSpecNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sockets/jinet/connect/JAuthInfo.h"

namespace sockets::jinet {
namespace {

TEST(JSpecNames, EveryTableNamesItsValuesAndFallsBackOutsideThem) {
    const struct {
        const char* table;
        const char* (*name)(uint32_t);
        uint32_t value;
        const char* expected;
    } cases[] = {
        {"type", getConnectionTypeName, 0, "none"},   {"type", getConnectionTypeName, 1, "Direct"},
        {"type", getConnectionTypeName, 2, "Proxy"},  {"type", getConnectionTypeName, 3, "none"},
        {"type", getConnectionTypeName, 4, "SOCKS"},  {"type", getConnectionTypeName, 8, "Transparent"},
        {"type", getConnectionTypeName, 16, "none"},  {"type", getConnectionTypeName, 32, "SSL"},
        {"source", getSpecSourceName, 0, "unknown"},  {"source", getSpecSourceName, 1, "Manual"},
        {"source", getSpecSourceName, 2, "LastGood"}, {"source", getSpecSourceName, 3, "Active"},
        {"source", getSpecSourceName, 4, "CDA"},      {"source", getSpecSourceName, 5, "unknown"},
        {"kind", getProxyKindName, 0, "None"},        {"kind", getProxyKindName, 1, "HTTP"},
        {"kind", getProxyKindName, 2, "SOCKS"},       {"kind", getProxyKindName, 3, "Unknown"},
        {"factory", getAuthFactoryName, 0, ""},       {"factory", getAuthFactoryName, 1, "Basic"},
        {"factory", getAuthFactoryName, 2, "Basic"},  {"factory", getAuthFactoryName, 3, "NTLM"},
        {"factory", getAuthFactoryName, 4, "NTLM"},   {"factory", getAuthFactoryName, 5, "NTLM"},
        {"factory", getAuthFactoryName, 6, ""},       {"factory", getAuthFactoryName, 0xFFFFFFFF, ""},
    };
    for (const auto& c : cases) {
        // The trace names the table and the value, so a failing row can be told apart from the
        // many rows that share one loop.
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.value));
        // EXPECT_STREQ compares contents, so any static text with the expected characters passes.
        EXPECT_STREQ(c.name(c.value), c.expected);
    }
}

TEST(JSpecNames, SchemeNames) {
    // The list has one entry past the last scheme, so value 6 is expected to fall back to
    // "Unknown", as 0 does.
    const char* const names[] = {"Unknown", "Basic", "Digest", "NTLM", "Kerberos", "Negotiate", "Unknown"};
    for (uint32_t scheme = 0; scheme < 7; ++scheme) {
        JAuthInfo info;
        info.scheme = scheme;
        // Streaming the scheme into the failure message identifies which index failed.
        EXPECT_STREQ(info.getSchemeName(), names[scheme]) << scheme;
    }
}

}  // namespace
}  // namespace sockets::jinet
