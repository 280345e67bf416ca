#include "sockets/jinet/sniff/JApplicationSupportFolder.h"

#include <string>

#include "platform/process/UserAccount.h"

namespace sockets::jinet {

QDString getApplicationSupportFolder() {
    std::string folder;
    if (platform::process::readConfigDirectory(folder) != 0) {
        return QDString();
    }
    return QDString(folder);
}

}  // namespace sockets::jinet
