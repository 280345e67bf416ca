// Test access to QDPlatform's cached system version.
#pragma once

#include "qdrt/platform/QDPlatform.h"

class QDPlatformTestPeer {
public:
    static void forgetOSVersion() { QDPlatform::forgetOSVersion(); }
};
