#pragma once

// Decides whether a server's certificate chain is trusted, optionally matching a host name.

#include "qdrt/core/QDResult.h"

#include <list>
#include <memory>

class QDMemBlock;
class QDMemReader;
class QDString;

namespace certs {

class ICertVerifier {
public:
    virtual ~ICertVerifier() = default;

    // leaf: the leaf certificate in DER (the reader's available bytes); host: the name to match, empty
    // for none; chain: the further certificates in DER, issuer of the leaf first. 2000 when trusted.
    virtual QDResult verify(QDMemReader& leaf, const QDString& host,
                            const std::list<std::shared_ptr<QDMemBlock>>& chain) = 0;
};

}  // namespace certs
