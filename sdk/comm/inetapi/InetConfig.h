// The network interface's start configuration: filled by the caller, read once by
// InetAPI::initializeWithConfig, which copies what it keeps. A plain value.
#pragma once

#include "qdrt/strings/QDString.h"

namespace InetAPI {

struct InetConfig {
    // Settings scope of the persisted network settings: true any user (scope 0), false this user
    // (scope 1), both on this host; also the product configuration's first switch.
    bool allUsers = false;
    // Root path of the product's persisted network settings; must not be empty.
    QDString regPath;
    // The older settings' scope, given the same way.
    bool oldAllUsers = false;
    // The older root path the network layer also reads settings from; may be empty.
    QDString oldRegPath;
    // The product's web address; may be empty.
    QDString webAddress;
    // Whether connections to ports other than 443 go through TLS; the JEDI installer's preference
    // for the imitation TLS connector is its negation.
    bool tlsOnOtherPorts = false;
};

}  // namespace InetAPI
