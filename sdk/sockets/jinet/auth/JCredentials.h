// Proxy credentials: domain, user name and password. All three texts are secure: they print as
// "(secure)" and are wiped before their memory goes, in every copy. Basic uses user and password,
// NTLM all three. A plain value.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JCredentials {
public:
    // Three empty secure texts.
    JCredentials();

    const QDString& getDomain() const { return domain_; }
    const QDString& getUser() const { return user_; }
    const QDString& getPassword() const { return password_; }

    // Each replaces its text, which stays secure; 2002 for null, 2004 when no memory.
    QDResult setDomain(const char* domain) { return domain_.assign(domain); }
    QDResult setUser(const char* user) { return user_.assign(user); }
    QDResult setPassword(const char* password) { return password_.assign(password); }

private:
    // Copies take the secure flag along, so no copy ever holds these in clear.
    QDString domain_;
    QDString user_;
    QDString password_;
};

}  // namespace sockets::jinet
