// JDnsResolveHelperBase for an owner class that is held by shared pointer and derives from
// std::enable_shared_from_this<Owner>: its look-ups report to the owner through a weak reference,
// so a look-up that ends after the owner is gone tells nobody.
#pragma once

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JDnsResolveHelperBase.h"

namespace sockets::jscheduler {

template <class Owner>
class JDnsResolveRefHelper : public JDnsResolveHelperBase {
protected:
    // A failed requirement when the owner is not held by a shared pointer: its answer would
    // otherwise be lost without a word.
    std::shared_ptr<JDnsQueryRefTask> createQuery() override {
        const std::weak_ptr<Owner> owner = static_cast<Owner*>(this)->weak_from_this();
        QD_REQUIRE(!owner.expired());
        auto query = std::make_shared<JDnsQueryRefTask>();
        query->setListener(owner);
        return query;
    }
};

}  // namespace sockets::jscheduler
