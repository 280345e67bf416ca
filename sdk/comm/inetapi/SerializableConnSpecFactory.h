// Makes the serialisable copy of a JEDI connection spec and the proxy credentials that came with
// it. Stateless; any thread.
#pragma once

#include "comm/inetapi/ISerializableConnectionSpec.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/connect/ConnectionSpec.h"

namespace InetAPI {

class SerializableConnSpecFactory {
public:
    SerializableConnSpecFactory() = delete;

    // A SerializableConnectionSpec with spec's connection and proxy fields and the three texts of
    // credentials (domain, user name, password), into out: 2000. 2025 "Error returned" for a spec
    // of another protocol than JEDI, 2005 for a null spec; out is then untouched.
    static QDResult create(const sockets::jinet::ConnectionSpecPtr& spec,
                           const sockets::jinet::JCredentials& credentials,
                           ISerializableConnectionSpecPtr& out);
};

}  // namespace InetAPI
