// Gathers the candidate connection specs a detection phase produces, each with its extra record.
#pragma once

#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"

namespace sockets::jinet {

class ISpecCollector {
public:
    virtual ~ISpecCollector() = default;

    virtual void addSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) = 0;
};

}  // namespace sockets::jinet
