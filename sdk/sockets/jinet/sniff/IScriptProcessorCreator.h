// A proxy-script processor creator: for every proxy script found, proxy discovery asks each
// creator of the configuration's list for a processor of the script. The configuration owns the
// list; it is fixed once the configuration is made.
#pragma once

#include <memory>
#include <vector>

namespace sockets::jinet {

class JScriptProcessorBase;

class IScriptProcessorCreator {
public:
    virtual ~IScriptProcessorCreator() = default;

    // A new processor; empty when it cannot be made.
    virtual std::shared_ptr<JScriptProcessorBase> createProcessor() = 0;
};

using IScriptProcessorCreatorPtr = std::shared_ptr<IScriptProcessorCreator>;
// Creators in the order their processors are added.
using TScriptProcessorCreatorList = std::vector<IScriptProcessorCreatorPtr>;

}  // namespace sockets::jinet
