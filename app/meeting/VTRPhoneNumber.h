// One dial-in number of a meeting: its country, the number as the meeting service formats it for display,
// and whether it is toll-free or one of the account's preferred numbers. It writes its own invitation line
// ("United States (Toll-free): +1 555 0100") and orders against another number by country name, toll-free
// first. Holds the fixed table of the service's country codes and their English names. A plain value,
// made by the create agent and read on the main thread.
#pragma once

#include <optional>
#include <string>

namespace app::meeting {

class VTRPhoneNumber {
public:
    // The mark a toll-free number's line carries after its country name.
    static constexpr char kTollFreeMark[] = " (Toll-free)";

    // Neither toll-free nor preferred; no country code, no number.
    VTRPhoneNumber() = default;

    // The English name of a service country code, compared exactly; a code without a row gives itself.
    static std::string getCountryNameForCode(const std::string& code);

    // "<country name><toll-free mark>: <number>"; the empty text without a country code or a number.
    std::string getNumberString() const;
    // The numbers' ordering: by country name as plain text (byte by byte, case-sensitive), and within one
    // name the toll-free number first. Negative when this number comes first, 0 when the two compare as
    // the same, positive when it comes after other.
    int compare(const VTRPhoneNumber& other) const;

    // Two capital letters such as "US".
    const std::optional<std::string>& countryCode() const { return countryCode_; }
    void setCountryCode(std::optional<std::string> code) { countryCode_ = std::move(code); }
    bool tollFree() const { return tollFree_; }
    void setTollFree(bool tollFree) { tollFree_ = tollFree; }
    // Set by the create agent when the number belongs to the account's preferred country for its kind.
    bool preferred() const { return preferred_; }
    void setPreferred(bool preferred) { preferred_ = preferred; }
    // The service's "displayNumber", written unchanged.
    const std::optional<std::string>& number() const { return number_; }
    void setNumber(std::optional<std::string> number) { number_ = std::move(number); }

private:
    std::optional<std::string> countryCode_;  // none until set
    bool tollFree_ = false;
    bool preferred_ = false;
    std::optional<std::string> number_;  // none until set
};

}  // namespace app::meeting
