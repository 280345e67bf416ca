#include "endpoint/sdk/api/types/ResultCodeMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace endpoint::sdk::api::types {
namespace {

// What each translation makes of one number, read once as an internal code and once as a public one.
struct MappingCase {
    uint32_t code;
    uint32_t asRCode;       // mapToRCode(code)
    uint32_t asResultCode;  // mapToResultCode(code)
};

// clang-format off
const MappingCase kCases[] = {
    {0,          0,    0},
    {1000,       1000, 1000},
    {1001,       1001, 1001},
    {1099,       1099, 1099},
    {1100,       2001, 1500},   // internal 1100-1199 is in no range
    {1199,       2001, 1599},
    {1200,       1200, 1200},
    {1299,       1299, 1299},
    {1300,       2001, 2001},
    {1500,       1100, 2001},
    {1599,       1199, 2001},
    {2000,       2000, 2000},
    {2001,       2001, 2001},
    {2027,       2027, 2001},   // public codes without an internal counterpart
    {2036,       2036, 2001},
    {2037,       2037, 2001},
    {2038,       2038, 2001},
    {2039,       2039, 2039},
    {2099,       2099, 2099},
    {2100,       2100, 3000},
    {2199,       2199, 3099},
    {2200,       2200, 3500},
    {2299,       2299, 3599},
    {2300,       2300, 4000},
    {2399,       2399, 4099},
    {2400,       2400, 9000},
    {2499,       2499, 9099},
    {2500,       2500, 10500},
    {2599,       2599, 10599},
    {2600,       2600, 12500},
    {2699,       2699, 12599},
    {2700,       2700, 12000},
    {2799,       2799, 12099},
    {2800,       2800, 5000},
    {2899,       2899, 5099},
    {2900,       2900, 10000},
    {2999,       2999, 10099},
    {3000,       2007, 13000},  // the thread layer's "not initialised"
    {3001,       2101, 13001},
    {3404,       2504, 13404},
    {3499,       2599, 13499},
    {3500,       2200, 13500},
    {3599,       2299, 13599},
    {3600,       2300, 11000},
    {3699,       2399, 11099},
    {3999,       2699, 2001},
    {4000,       2300, 2001},
    {4150,       2450, 2001},   // past the first hundred: into the next public block
    {4999,       3299, 2001},
    {5000,       2800, 2001},
    {5999,       3799, 2001},
    {6000,       6000, 6000},
    {8999,       8999, 8999},
    {9000,       2400, 2001},
    {9999,       3399, 2001},
    {10000,      2900, 2001},
    {10499,      3399, 2001},
    {10500,      2500, 2001},
    {10999,      2999, 2001},
    {11000,      3600, 2001},
    {11999,      4599, 2001},
    {12000,      2700, 2001},
    {12499,      3199, 2001},
    {12500,      2600, 2001},
    {12999,      3099, 2001},
    {13000,      3000, 2001},
    {13404,      3404, 2001},
    {13599,      3599, 2001},
    {13999,      3999, 2001},
    {14000,      2001, 2001},
    {0xFFFFFFFF, 2001, 2001},
};
// clang-format on

TEST(ResultCodeMapping, TranslatesEachWay) {
    for (const MappingCase& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(mapToRCode(c.code), c.asRCode);
        EXPECT_EQ(mapToResultCode(c.code), c.asResultCode);
    }
}

// An internal code comes back unchanged only from the first hundred of its range (six hundred for
// HTTP failures, the whole of 6000-8999), never 3000, and never as one of the public codes that go
// back as the generic error.
bool survivesRoundTrip(uint32_t code) {
    const struct {
        uint32_t first;
        uint32_t last;
    } kept[] = {{0, 0},         {1000, 1099},   {1200, 1299},   {1500, 1599},   {2000, 2099},  {3001, 3099},
                {3500, 3599},   {4000, 4099},   {5000, 5099},   {6000, 8999},   {9000, 9099},  {10000, 10099},
                {10500, 10599}, {11000, 11099}, {12000, 12099}, {12500, 12599}, {13000, 13599}};
    if (code == 2027 || (code >= 2036 && code <= 2038)) {
        return false;
    }
    for (const auto& range : kept) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

TEST(ResultCodeMapping, RoundTripKeepsOnlyTheFirstHundredOfEachRange) {
    std::string wrong;
    for (uint32_t code = 0; code < 15000; ++code) {
        const bool survived = mapToResultCode(mapToRCode(code)) == code;
        if (survived != survivesRoundTrip(code)) {
            wrong += " " + std::to_string(code);
        }
    }
    EXPECT_EQ(wrong, "");
}

}  // namespace
}  // namespace endpoint::sdk::api::types
