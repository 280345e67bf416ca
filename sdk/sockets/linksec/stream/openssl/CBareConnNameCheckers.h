// The name rules of a TLS connection: whether the peer's certificate names the peer the connection
// is meant for, and which server name the connection announces. The manager gives each connection
// one rule when it makes it: the host rule for a connection made with a host name, the default rule
// (the service's domain) for one made without. Both follow the standard certificate name matching
// (the DNS entries of the subject alternative names, the subject's common name only when there are
// none; a wildcard stands for exactly one whole leftmost label; names holding a zero byte never
// match). Immutable once made; safe on any thread.
#pragma once

#include <openssl/x509.h>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDAsciiString.h"
#include "sockets/linksec/stream/openssl/CBareConn.h"

namespace linksec::stream::openssl {

class CBareConn::ICertNameChecker {
public:
    virtual ~ICertNameChecker() = default;

    // 2000 when the certificate names an acceptable peer, 9000 (eBadCertificate) when it does not.
    virtual QDResult check(X509* certificate) const = 0;
    // The name to announce as server name indication; empty for none.
    virtual QDAsciiString getServerName() const = 0;
};

// Accepts any certificate name inside a domain: a suffix "." + domain matches a name that ends with
// it after at least one more character ("x.domain", "*.domain"), never the bare domain. Announces
// no server name.
class CBareConn::DefaultNameChecker : public CBareConn::ICertNameChecker {
public:
    // suffix begins with ".".
    explicit DefaultNameChecker(const QDAsciiString& suffix) : _suffix(suffix) {}

    QDResult check(X509* certificate) const override;
    QDAsciiString getServerName() const override { return QDAsciiString(); }

private:
    QDAsciiString _suffix;  // "." and the domain
};

// Accepts a certificate made out to one host: a host name matches a DNS name equal to it or a
// wildcard name "*.rest" whose rest follows the host's first label (partial wildcards such as "x*"
// match nothing); an address literal (IPv4 or IPv6) matches only an IP address entry of the
// subject alternative names. Announces the host name, never an address literal.
class CBareConn::HostNameChecker : public CBareConn::ICertNameChecker {
public:
    explicit HostNameChecker(const QDAsciiString& host);

    QDResult check(X509* certificate) const override;
    QDAsciiString getServerName() const override;

private:
    QDAsciiString _host;
    bool _isAddress;  // the host is an IPv4 or IPv6 address literal
};

}  // namespace linksec::stream::openssl
