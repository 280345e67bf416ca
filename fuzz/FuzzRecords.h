// Fuzz helpers for the library's big-endian records: a value's record, a record parsed whole, and
// whether a parsed string record (a u32 count of the bytes with their terminator, the bytes) was
// in the form the writer makes, so that a target knows when its rewrite must equal the input byte
// for byte. Each stops the run when the code under test breaks an invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace fuzz {

// What value writes into a new block; secure, when given, receives the block's secure flag.
template <class T>
std::vector<uint8_t> recordOf(const T& value, bool* secure = nullptr) {
    QDMemBlock block;
    QDMemWriter writer(block);
    check(QDResult(value.serialize(writer)).getCode() == 2000, "a parsed value could not be written");
    if (secure != nullptr) {
        *secure = block.isSecure();
    }
    return std::vector<uint8_t>(block.getData(), block.getData() + writer.getAbsolutePosition());
}

// The record parsed whole into a new value.
template <class T>
T parsedWhole(const std::vector<uint8_t>& record) {
    const QDMemBlock block(record.data(), record.size());
    QDMemReader reader(block);
    T value;
    check(QDResult(value.parse(reader)).getCode() == 2000, "a written record does not parse");
    check(reader.getAbsolutePosition() == record.size(), "a written record does not parse whole");
    return value;
}

inline uint32_t bigEndianAt(const uint8_t* data, size_t offset) {
    return static_cast<uint32_t>(data[offset]) << 24 | static_cast<uint32_t>(data[offset + 1]) << 16 |
           static_cast<uint32_t>(data[offset + 2]) << 8 | data[offset + 3];
}

// Whether the string record at offset of a parsed record has its one zero byte at its end; end
// receives where it ends.
inline bool inWritersForm(const uint8_t* data, size_t offset, size_t& end) {
    const uint32_t count = bigEndianAt(data, offset);
    end = offset + 4 + count;
    return count > 0 && data[end - 1] == 0 && std::memchr(data + offset + 4, 0, count - 1) == nullptr;
}

}  // namespace fuzz
