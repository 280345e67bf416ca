// The common walk of the protocol installers. An installer is a table of rows (service id, the name
// it is installed and logged under, how to make the service), walked in table order: an id the host
// has already is left alone without a word, so that whichever installer came first under an id
// keeps it; a free id gets a new service, installed through installService. The first failure ends
// the walk and the services installed before it stay. Adding a service to an installer is one row.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"

namespace sockets::jinet {

class JProtocolInstallerBase : public JInetInstallableServiceBase {
public:
    // 2000 when every row's id is taken afterwards. Otherwise the first failing row's code: 2004
    // when its service cannot be allocated, else the host's answer to its installation.
    QDResult install(IJInetServiceHost* host) override;

protected:
    struct JInstallerRow {
        uint32_t id;                               // the service's id, asked of the host first
        const char* name;                          // "Installing service %s", "Failed to install ..."
        std::function<IJInetServicePtr()> create;  // empty when it cannot be allocated
    };
    using TInstallerRows = std::vector<JInstallerRow>;

    // A row that makes a new T from copies of arguments each time it is installed.
    template <class T, class... TArguments>
    static JInstallerRow row(uint32_t id, const char* name, const TArguments&... arguments) {
        return {id, name, [arguments...]() -> IJInetServicePtr {
                    return IJInetServicePtr(new (std::nothrow) T(arguments...));
                }};
    }

    // The installer's rows in the order they are installed.
    virtual TInstallerRows rows() const = 0;
};

}  // namespace sockets::jinet
