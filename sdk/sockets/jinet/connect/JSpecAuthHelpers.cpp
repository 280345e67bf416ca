/*
 * Reads proxy authentication data. extractRealm scans a challenge by index searches and copies
 * only the final substring, and getCredentialsPartyId picks the identifier that keys a spec's
 * proxy credentials.
 */
#include "sockets/jinet/connect/JSpecAuthHelpers.h"

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JProxyText.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

namespace {

constexpr char kTokenEnd[] = " \r\n";
constexpr char kRealm[] = "realm=";
constexpr size_t kRealmLength = sizeof(kRealm) - 1;
constexpr char kUnquotedEnd[] = ",\r\n";

}  // namespace

QDString extractRealm(const QDString& challenge) {
    const size_t schemeEnd = challenge.findFirstOf(kTokenEnd);
    if (schemeEnd == QDString::npos) {
        return QDString();
    }
    const size_t parameters = challenge.findFirstNotOf(kTokenEnd, schemeEnd);
    if (parameters == QDString::npos) {
        return QDString();
    }
    // The search starts behind the scheme, so "realm=\"first token\"" finds nothing, because its
    // "realm=" is taken as the scheme token.
    const size_t realm = challenge.find(kRealm, parameters);
    if (realm == QDString::npos) {
        return QDString();
    }
    size_t start = realm + kRealmLength;
    size_t end = QDString::npos;
    if (challenge.charAt(start) == '"') {
        ++start;
        end = challenge.find("\"", start);
    } else {
        end = challenge.findFirstOf(kUnquotedEnd, start);
    }
    // For "Basic realm=\"a, b\", nonce" start lands on a at 13 and end on the quote at 17, giving
    // "a, b"; with no end found, the rest of the text is taken.
    return challenge.substr(start, end == QDString::npos ? QDString::npos : end - start);
}

QDString getCredentialsPartyId(const JConnectionSpec& spec, const JAddress* target) {
    if (spec.type != eConnectionTransparentProxy) {
        return spec.proxy.toIdString();
    }
    return target != nullptr ? getProxyIdText(target->getHostOrAddressText(), kTransparentProxyPort)
                             : QDString();
}

}  // namespace sockets::jinet
