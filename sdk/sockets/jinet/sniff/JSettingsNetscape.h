// Netscape's preferences: no such browser keeps a profile on this platform, so no file is ever found
// and every load fails with "Could not find a Netscape profile". A local object of one sniff.
#pragma once

#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

namespace sockets::jinet {

class JSettingsNetscape : public JSettingsMozillaBase {
public:
    const char* getName() const override;

protected:
    // Always empty; logs "JSettingsNetscape::_findPrefs: " with it.
    QDString _findPrefs() override;
};

}  // namespace sockets::jinet
