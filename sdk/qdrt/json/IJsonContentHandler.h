// The receiver of a walk over a JSON value: a value's traverse calls one operation per scalar,
// brackets every array and object with start and end calls, and names each member with objectKey
// before the member's own calls. Members come in key order, elements in index order.
//
// Implementations hold no reference to the value walked; one handler serves one walk on one thread.
#pragma once

#include <cstdint>
#include <string>

namespace foundation::json {

class IJsonContentHandler {
public:
    virtual ~IJsonContentHandler() = default;

    virtual void startArray() = 0;
    virtual void endArray() = 0;
    virtual void startObject() = 0;
    virtual void endObject() = 0;
    virtual void objectKey(const std::string& key) = 0;
    virtual void nullValue() = 0;
    virtual void boolValue(bool value) = 0;
    virtual void int32Value(int32_t value) = 0;
    virtual void uint32Value(uint32_t value) = 0;
    virtual void int64Value(int64_t value) = 0;
    virtual void uint64Value(uint64_t value) = 0;
    virtual void doubleValue(double value) = 0;
    // The bytes as stored: UTF-8, possibly with zero bytes inside.
    virtual void stringValue(const std::string& value) = 0;
};

}  // namespace foundation::json
