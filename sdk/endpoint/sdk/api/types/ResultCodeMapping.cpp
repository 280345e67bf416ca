// The two translation tables. The public blocks and the internal ranges they come from:
//
// clang-format off
//   public        category                      internal
//   0             none                          0
//   1000-1099     status answers                1000-1099
//   1100-1199     network status                1500-1599
//   1200-1299     HTTP success (1000 + status)  1200-1299
//   2000          success                       2000
//   2001-2099     basic errors                  2001-2099
//   2100-2199     thread errors                 3000-3099 (3000 itself gives 2007)
//   2200-2299     process errors                3500-3599
//   2300-2399     network errors                4000-4099
//   2400-2499     security errors               9000-9099
//   2500-2599     OS security errors            10500-10599
//   2600-2699     component connection errors   12500-12599
//   2700-2799     device errors                 12000-12099
//   2800-2899     compression errors            5000-5099
//   2900-2999     screen-sharing errors         10000-10099
//   3000-3599     HTTP failures (3000 + status) 13000-13599
//   3600-3699     voice errors                  11000-11099
//   6000-6999     multicast errors              6000-6999
//   7000-7999     broker errors                 7000-7999
//   8000-8999     remote-call errors            8000-8999
// clang-format on
//
// Towards the host whole internal ranges move, wider than a public block; back, only the blocks.
#include "endpoint/sdk/api/types/ResultCodeMapping.h"

#include <cstdint>

namespace endpoint::sdk::api::types {

namespace {

// Codes first..last go to to + (code - first). Rules are tried in order; the first that holds decides.
struct MappingRule {
    uint32_t first;
    uint32_t last;
    uint32_t to;
};

// No rule: the generic error.
constexpr uint32_t kUnmapped = 2001;

// clang-format off
constexpr MappingRule kToRCodeRules[] = {
    {0,     0,     0},
    {2000,  2000,  2000},
    {3000,  3000,  2007},  // the thread layer's "not initialised" is the public one
    {1000,  1099,  1000},
    {1500,  1599,  1100},
    {1200,  1299,  1200},
    {2001,  2999,  2001},
    {3000,  3499,  2100},
    {3500,  3999,  2200},
    {4000,  4999,  2300},
    {5000,  5999,  2800},
    {6000,  8999,  6000},
    {9000,  9999,  2400},
    {10000, 10499, 2900},
    {10500, 10999, 2500},
    {11000, 11999, 3600},
    {12000, 12499, 2700},
    {12500, 12999, 2600},
    {13000, 13999, 3000},
};

constexpr MappingRule kToResultCodeRules[] = {
    {0,    0,    0},
    {2000, 2000, 2000},
    // Public codes without an internal counterpart.
    {2027, 2027, 2001},
    {2036, 2036, 2001},
    {2037, 2037, 2001},
    {2038, 2038, 2001},
    {1000, 1099, 1000},
    {1100, 1199, 1500},
    {1200, 1299, 1200},
    {2001, 2099, 2001},
    {2100, 2199, 3000},
    {2200, 2299, 3500},
    {2300, 2399, 4000},
    {2400, 2499, 9000},
    {2500, 2599, 10500},
    {2600, 2699, 12500},
    {2700, 2799, 12000},
    {2800, 2899, 5000},
    {2900, 2999, 10000},
    {3000, 3599, 13000},
    {3600, 3699, 11000},
    {6000, 8999, 6000},
};
// clang-format on

template <size_t N>
uint32_t applyRules(const MappingRule (&rules)[N], uint32_t code) {
    for (const MappingRule& rule : rules) {
        if (code >= rule.first && code <= rule.last) {
            return rule.to + (code - rule.first);
        }
    }
    return kUnmapped;
}

}  // namespace

vantor::RCode mapToRCode(QDResultCode code) {
    return applyRules(kToRCodeRules, code);
}

QDResultCode mapToResultCode(vantor::RCode code) {
    return applyRules(kToResultCodeRules, code);
}

}  // namespace endpoint::sdk::api::types
