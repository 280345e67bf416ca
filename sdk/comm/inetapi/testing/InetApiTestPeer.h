// Test helper: reaches the network interface's module state, to replace entry points of the lower
// layers (making a step of the start or stop fail, or watching it) and to put the real ones back.
// For test programs only.
#pragma once

#include "comm/inetapi/InetApiModule.h"

namespace InetAPI::testing {

class InetApiTestPeer {
public:
    InetApiTestPeer() = delete;

    // The table the start and stop call through; entries may be replaced by captureless functions.
    static InetApiModule::EntryPoints& entryPoints() { return InetApiModule::entryPoints_; }
    // The real entry points again.
    static void restoreEntryPoints() { InetApiModule::entryPoints_ = InetApiModule::kRealEntryPoints; }
};

}  // namespace InetAPI::testing
