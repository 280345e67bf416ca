// A connection spec that travels as a record of its own (SerializableConnectionSpec gives the
// form). A value held by shared pointer; one thread at a time.
#pragma once

#include <memory>

#include "qdrt/core/QDResultCode.h"

class QDMemReader;
class QDMemWriter;

namespace InetAPI {

class ISerializableConnectionSpec {
public:
    virtual ~ISerializableConnectionSpec() = default;

    // Writes the record at the writer's position: 2000, or the first failing write's code.
    virtual QDResultCode serialize(QDMemWriter& writer) const = 0;
    // Reads the record at the reader's position: 2000, or 2014 when it ends early.
    virtual QDResultCode parse(QDMemReader& reader) = 0;
};

using ISerializableConnectionSpecPtr = std::shared_ptr<ISerializableConnectionSpec>;

}  // namespace InetAPI
