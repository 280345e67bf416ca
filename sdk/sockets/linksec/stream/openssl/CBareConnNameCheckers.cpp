#include "sockets/linksec/stream/openssl/CBareConnNameCheckers.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

#include <cstring>

namespace linksec::stream::openssl {

namespace {

bool isAddressLiteral(const char* host) {
    unsigned char address[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// Only a definite match counts: X509_check_host and X509_check_ip_asc answer negative numbers for
// malformed input and internal failures.
QDResult verdict(int matched) {
    return matched == 1 ? QDResult(QDError::eNoError) : QDResult(QDSecurityError::eBadCertificate);
}

}  // namespace

QDResult CBareConn::DefaultNameChecker::check(X509* certificate) const {
    // A name that begins with "." asks OpenSSL for any name below that domain.
    return verdict(X509_check_host(certificate, _suffix.c_str(), std::strlen(_suffix.c_str()), 0, nullptr));
}

CBareConn::HostNameChecker::HostNameChecker(const QDAsciiString& host)
    : _host(host), _isAddress(isAddressLiteral(host.c_str())) {}

QDResult CBareConn::HostNameChecker::check(X509* certificate) const {
    if (_isAddress) {
        return verdict(X509_check_ip_asc(certificate, _host.c_str(), 0));
    }
    return verdict(X509_check_host(certificate, _host.c_str(), std::strlen(_host.c_str()),
                                   X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr));
}

QDAsciiString CBareConn::HostNameChecker::getServerName() const {
    // Server name indication carries host names only.
    return _isAddress ? QDAsciiString() : _host;
}

}  // namespace linksec::stream::openssl
