// Test access to QDEncryptedEntry: the machine-bound key text can be forgotten, so that a test sees it
// built from the machine it fakes. Header-only: it is for test programs, never for the library.
#pragma once

#include "qdrt/registry/QDEncryptedEntry.h"

class QDEncryptedEntryTestPeer {
public:
    static void forgetSystemBoundKey() { QDEncryptedEntry::_forgetSystemBoundKey(); }
};
