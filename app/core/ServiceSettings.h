// The meeting service's hosts, the OAuth client identifier and the folders that hold installed copies of
// Outlook, read once at start from the user defaults (platform/defaults), each falling back to its built-in
// default. A host setting is "host" or
// "host:port" (an IPv6 address in brackets); one with a scheme, a path, a user part or anything else, or
// an empty one, gives the default and a log line that does not repeat the value. The client secret is a
// setting too, but only printableLines() looks at it, and only to say whether it is set: the library
// signs in with the identifier alone. An immutable value; safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"

namespace app::core {

class ServiceSettings {
public:
    // The built-in defaults.
    ServiceSettings();

    // The settings of defaults, each rejected value logged.
    static ServiceSettings load(const platform::defaults::UserDefaults& defaults);

    // "<setting>: <value in force>" for every setting, in a fixed order, for palvo-scheduler
    // --print-settings; OAuthClientSecret shows as "(secure)" when set and "(not set)" otherwise.
    static std::vector<std::string> printableLines(const platform::defaults::UserDefaults& defaults);

    const std::string& apiHost() const { return apiHost_; }
    const std::string& contentHost() const { return contentHost_; }
    const std::string& webHost() const { return webHost_; }
    const std::string& globalWebHost() const { return globalWebHost_; }
    const std::string& shortLinkHost() const { return shortLinkHost_; }
    const std::string& accountHost() const { return accountHost_; }
    const std::string& supportWebHost() const { return supportWebHost_; }
    const std::string& clientID() const { return clientID_; }
    // The folders of OutlookApplicationFolders, in order.
    std::vector<std::string> outlookApplicationFolders() const;

private:
    struct Setting;
    static const std::vector<Setting>& settings();

    std::string apiHost_;         // REST, OAuth and reporting
    std::string contentHost_;     // the service's content pages
    std::string webHost_;         // join links
    std::string globalWebHost_;   // the service's global web site
    std::string shortLinkHost_;   // short join links
    std::string accountHost_;     // the account page
    std::string supportWebHost_;  // the support pages
    std::string clientID_;        // the OAuth client identifier: letters and digits
    std::string outlookFolders_;  // absolute folders, separated by ':'
};

}  // namespace app::core
