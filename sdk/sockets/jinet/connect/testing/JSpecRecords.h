// Test helper: the records of the spec model as byte vectors, and specs read back from them. For
// test programs only.
#pragma once

#include <cstdint>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet::testing {

// The record value writes with serialize; empty when writing failed.
template <class T>
std::vector<uint8_t> recordOf(const T& value) {
    QDMemBlock block;
    QDMemWriter writer(block);
    if (value.serialize(writer).getCode() != 2000) {
        return {};
    }
    return std::vector<uint8_t>(block.getData(), block.getData() + writer.getAbsolutePosition());
}

// parse over the bytes; consumed receives how far the reader came.
template <class T>
uint32_t parseRecord(T& value, const std::vector<uint8_t>& bytes, size_t* consumed = nullptr) {
    const QDMemBlock block(bytes.data(), bytes.size());
    QDMemReader reader(block);
    const uint32_t code = value.parse(reader).getCode();
    if (consumed != nullptr) {
        *consumed = reader.getAbsolutePosition();
    }
    return code;
}

}  // namespace sockets::jinet::testing
