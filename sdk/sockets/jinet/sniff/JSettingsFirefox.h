// Firefox's preferences: prefs.js of the profile in use, found through the profile list of the first
// base folder (JFirefoxBaseFolders.h) that holds a regular "profiles.ini". A local object of one
// sniff, used on its thread only.
#pragma once

#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

namespace sockets::jinet {

class JSettingsFirefox : public JSettingsMozillaBase {
public:
    const char* getName() const override;

protected:
    // The profile folder, "/" unless it ends in "/" or "\", then "prefs.js"; empty without a profile.
    // Logs "CSettingsFirefox::_findPrefs: <path>".
    QDString _findPrefs() override;

private:
    // The folder of the profile in use; empty when there is none. Logs
    // "CSettingsFirefox::_findProfile_10: <path>".
    QDString _findProfile_10() const;
};

}  // namespace sockets::jinet
