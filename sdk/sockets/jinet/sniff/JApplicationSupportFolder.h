// The user's folder for application data: here the configuration folder,
// ${XDG_CONFIG_HOME:-$HOME/.config}. Any thread.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// The folder's path without a final "/"; empty when the user's home folder cannot be found.
QDString getApplicationSupportFolder();

}  // namespace sockets::jinet
