/*
 * Maps the service's country codes to English names through a fixed table, writes a number's
 * invitation line and orders two numbers. The line and the ordering both use the same name lookup,
 * so an unlisted code prints and sorts as its own text.
 */
#include "app/meeting/VTRPhoneNumber.h"

namespace app::meeting {

namespace {

// One table row: a code and the name used both in invitation lines and for sorting.
struct Country {
    const char* code;
    const char* name;
};

// The service's country codes with dial-in numbers, in code order: 56 rows.
constexpr Country kCountries[] = {
    {"AE", "United Arab Emirates"},
    {"AR", "Argentina"},
    {"AT", "Austria"},
    {"AU", "Australia"},
    {"BE", "Belgium"},
    {"BG", "Bulgaria"},
    {"BH", "Bahrain"},
    {"BR", "Brazil"},
    {"BY", "Belarus"},
    {"CA", "Canada"},
    {"CH", "Switzerland"},
    {"CL", "Chile"},
    {"CN", "China"},
    {"CO", "Colombia"},
    {"CZ", "Czech Republic"},
    {"DE", "Germany"},
    {"DK", "Denmark"},
    {"ES", "Spain"},
    {"FI", "Finland"},
    {"FR", "France"},
    {"GB", "United Kingdom"},
    {"GR", "Greece"},
    {"HK", "Hong Kong"},
    {"HU", "Hungary"},
    {"ID", "Indonesia"},
    {"IE", "Ireland"},
    {"IL", "Israel"},
    {"IN", "India"},
    {"IS", "Iceland"},
    {"IT", "Italy"},
    {"JP", "Japan"},
    {"KR", "Korea, Republic of"},
    {"LU", "Luxembourg"},
    {"MX", "Mexico"},
    {"MY", "Malaysia"},
    {"NL", "Netherlands"},
    {"NO", "Norway"},
    {"NZ", "New Zealand"},
    {"PA", "Panama"},
    {"PE", "Peru"},
    {"PH", "Philippines"},
    {"PL", "Poland"},
    {"PT", "Portugal"},
    {"RO", "Romania"},
    {"RU", "Russian Federation"},
    {"SA", "Saudi Arabia"},
    {"SE", "Sweden"},
    {"SG", "Singapore"},
    {"TH", "Thailand"},
    {"TR", "Turkey"},
    {"TW", "Taiwan"},
    {"UA", "Ukraine"},
    {"US", "United States"},
    {"UY", "Uruguay"},
    {"VN", "Viet Nam"},
    {"ZA", "South Africa"},
};

// A number without a country code sorts by the empty name, as a code without a row sorts by its text.
std::string countryNameOf(const std::optional<std::string>& code) {
    return code ? VTRPhoneNumber::getCountryNameForCode(*code) : std::string();
}

}  // namespace

std::string VTRPhoneNumber::getCountryNameForCode(const std::string& code) {
    // A linear scan over the 56 rows with exact, case-sensitive comparison, so "us" finds no row.
    for (const Country& country : kCountries) {
        if (code == country.code) {
            return country.name;
        }
    }
    // A code with no row, the empty one included, comes back unchanged.
    return code;
}

std::string VTRPhoneNumber::getNumberString() const {
    if (!countryCode_ || !number_) {
        return std::string();
    }
    // For "GB", toll-free, "0 800" this joins "United Kingdom", " (Toll-free)", ": " and "0 800".
    return getCountryNameForCode(*countryCode_) + (tollFree_ ? kTollFreeMark : "") + ": " + *number_;
}

int VTRPhoneNumber::compare(const VTRPhoneNumber& other) const {
    // Names decide, not codes: "GB" against "AT" compares "United Kingdom" with "Austria" and
    // comes after.
    const int byName = countryNameOf(countryCode_).compare(countryNameOf(other.countryCode_));
    if (byName != 0) {
        // std::string::compare may return any magnitude, so only its sign is kept.
        return byName < 0 ? -1 : 1;
    }
    if (tollFree_ == other.tollFree_) {
        return 0;
    }
    // Same name but a different kind: the toll-free number comes first.
    return tollFree_ ? -1 : 1;
}

}  // namespace app::meeting
