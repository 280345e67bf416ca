// The public-suffix list behind the cookie jar: tells whether a name is one under which anyone may
// register (so that no cookie may be set for it) and which registrable domain a host belongs to.
// Reads the installed list through libpsl (every rule, the private ones included, with the list's
// implicit "*" rule, so that any single label counts as public); when no list loads, a built-in
// list of 83 entries stands in, with one error line in the log.
//
// Names are lower-cased as UTF-8 first; Unicode and punycode labels both work. A name that is
// empty, starts with '.' or holds an empty label (a trailing dot included) is malformed: it counts
// as public and has no registrable domain. An IP address is not public and has no registrable
// domain. The process-wide list is loaded on first use and read-only after that; every query is
// safe on any thread.
#pragma once

#include <set>
#include <string>

#include "qdrt/strings/QDString.h"

struct psl_ctx_st;

namespace comm::http {

class PublicSuffixList {
public:
    enum class Source {
        kInstalled,  // the installed list, else libpsl's built-in copy, else the 83 entries
        kFallback,   // the 83 entries only
    };

    explicit PublicSuffixList(Source source);
    ~PublicSuffixList();
    PublicSuffixList(const PublicSuffixList&) = delete;
    PublicSuffixList& operator=(const PublicSuffixList&) = delete;

    // Queries of the process-wide list. Null counts as malformed.
    static bool isPublicSuffix(const char* name);
    // The registrable domain lower-cased ("shop.example.co.uk" gives "example.co.uk"); empty when
    // the name is itself public, malformed, null or an IP address.
    static QDString registrableDomain(const char* name);

    // Whether the name is an IPv4 or IPv6 address, the latter with or without brackets.
    static bool isIpAddress(const char* name);

    // The same queries of this list.
    bool isSuffix(const char* name) const;
    QDString registrable(const char* name) const;

    // Whether the list read is the built-in list of 83 entries.
    bool isFallback() const { return psl_ == nullptr; }

private:
    static const PublicSuffixList& processList();
    // The lower-cased name, or false when it is malformed or an IP address (ip says which).
    static bool normalize(const char* name, std::string& lower, bool& ip);
    // The longest suffix of the name that the built-in entries hold, else its last label.
    std::string fallbackSuffix(const std::string& name) const;

    psl_ctx_st* psl_;                // owned; null when the built-in entries stand in
    std::set<std::string> entries_;  // the built-in entries; empty when psl_ is set
};

}  // namespace comm::http
