/*
 * Checks VTRPhoneNumber's defaults, its country-name table, its invitation line and its ordering,
 * including codes with no row and missing fields.
 */
#include "app/meeting/VTRPhoneNumber.h"

#include <gtest/gtest.h>

namespace app::meeting {
namespace {

// Leaves preferred at its default false; none of these tests reads it.
VTRPhoneNumber makePhoneNumber(std::optional<std::string> code, bool tollFree,
                               std::optional<std::string> number) {
    VTRPhoneNumber phoneNumber;
    phoneNumber.setCountryCode(std::move(code));
    phoneNumber.setTollFree(tollFree);
    phoneNumber.setNumber(std::move(number));
    return phoneNumber;
}

// A default number has no code and no number, and neither flag is set.
TEST(VTRPhoneNumberTest, NewNumberIsEmpty) {
    const VTRPhoneNumber number;
    EXPECT_FALSE(number.tollFree());
    EXPECT_FALSE(number.preferred());
    EXPECT_FALSE(number.countryCode());
    EXPECT_FALSE(number.number());
}

// Sample rows from across the table, plus codes that find no row: a lower-case code, an unlisted
// one, the empty code and a three-letter one, each returned unchanged.
TEST(VTRPhoneNumberTest, CountryNames) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"AE", "United Arab Emirates"},
        {"AT", "Austria"},
        {"BY", "Belarus"},
        {"CH", "Switzerland"},
        {"CZ", "Czech Republic"},
        {"DE", "Germany"},
        {"GB", "United Kingdom"},
        {"HK", "Hong Kong"},
        {"KR", "Korea, Republic of"},
        {"NL", "Netherlands"},
        {"RU", "Russian Federation"},
        {"TR", "Turkey"},
        {"TW", "Taiwan"},
        {"US", "United States"},
        {"VN", "Viet Nam"},
        {"ZA", "South Africa"},
        // No row: the code itself, compared exactly.
        {"us", "us"},
        {"XK", "XK"},
        {"", ""},
        {"USA", "USA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name, VTRPhoneNumber::getCountryNameForCode(c.code));
    }
}

// The number is written exactly as given, spaces and brackets included, and an empty number still
// gives "Austria: ". A missing code or number, as opposed to an empty one, empties the whole line.
TEST(VTRPhoneNumberTest, InvitationLines) {
    const struct {
        const char* name;
        VTRPhoneNumber number;
        const char* line;
    } cases[] = {
        {"toll", makePhoneNumber("GB", false, "+44 20 3713 5011"), "United Kingdom: +44 20 3713 5011"},
        {"toll-free", makePhoneNumber("GB", true, "0 800 169 0432"),
         "United Kingdom (Toll-free): 0 800 169 0432"},
        {"unlisted code", makePhoneNumber("us", true, "1 877 309 2070"), "us (Toll-free): 1 877 309 2070"},
        {"number written unchanged", makePhoneNumber("DE", false, " +49 (0) 30-1 "),
         "Germany:  +49 (0) 30-1 "},
        {"empty number", makePhoneNumber("AT", false, ""), "Austria: "},
        {"no country code", makePhoneNumber(std::nullopt, true, "+1 555 0100"), ""},
        {"no number", makePhoneNumber("US", false, std::nullopt), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, c.number.getNumberString());
    }
}

// Each row's expected sign of a.compare(b), checked in both directions.
TEST(VTRPhoneNumberTest, Ordering) {
    const struct {
        const char* name;
        VTRPhoneNumber a;
        VTRPhoneNumber b;
        int order;  // the sign of a.compare(b)
    } cases[] = {
        {"by country name, not code", makePhoneNumber("GB", false, "1"), makePhoneNumber("AT", true, "2"), 1},
        {"United Kingdom before United States", makePhoneNumber("GB", false, "1"),
         makePhoneNumber("US", false, "2"), -1},
        {"Korea among the K names", makePhoneNumber("KR", false, "1"), makePhoneNumber("LU", false, "2"), -1},
        {"toll-free first in one country", makePhoneNumber("CA", true, "1"),
         makePhoneNumber("CA", false, "2"), -1},
        {"toll after toll-free", makePhoneNumber("CA", false, "1"), makePhoneNumber("CA", true, "2"), 1},
        {"same kind, same country", makePhoneNumber("CA", true, "1"), makePhoneNumber("CA", true, "2"), 0},
        {"case-sensitive: capitals first", makePhoneNumber("us", false, "1"),
         makePhoneNumber("ZA", false, "2"), 1},
        {"unlisted code by its text", makePhoneNumber("Ca", false, "1"), makePhoneNumber("CA", false, "2"),
         -1},
        {"no code sorts first", makePhoneNumber(std::nullopt, false, "1"), makePhoneNumber("AE", false, "2"),
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "us" has no row, so it sorts as "us" against "South Africa", and lower-case 'u' is above
        // every capital in ASCII. "Ca" against "Canada" is equal for two characters, then the
        // shorter text comes first.
        const int order = c.a.compare(c.b);
        // Only the sign is compared, since compare promises no magnitude.
        EXPECT_EQ(c.order, order > 0 ? 1 : order < 0 ? -1 : 0);
        const int reverse = c.b.compare(c.a);
        // The reverse call must give the opposite sign, and 0 for equal pairs.
        EXPECT_EQ(-c.order, reverse > 0 ? 1 : reverse < 0 ? -1 : 0);
    }
}

}  // namespace
}  // namespace app::meeting
