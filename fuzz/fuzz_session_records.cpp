// Arbitrary bytes read as the session layers' records: the request and response values and both
// forms of the server address set, chosen by the first byte. A parse stays inside the data whatever
// its counts say, and a value that parsed writes a record that parses again and writes itself
// byte for byte (counts of 0 and bytes after a zero inside a string are not kept, so the first
// record need not come back as it was).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpResponse.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "fuzz/FuzzCheck.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

using comm::http::HttpRequest;
using comm::http::HttpResponse;
using comm::io::ffo::CFFOAddressSet;
using fuzz::check;

namespace {

// The address set's form without names, as a value of its own.
struct AddressSetWithoutNames {
    CFFOAddressSet set;
    QDResultCode parse(QDMemReader& reader) { return set.parseWithoutNames(reader); }
    QDResultCode serialize(QDMemWriter& writer) const { return set.serializeWithoutNames(writer); }
};

template <class T>
std::vector<uint8_t> recordOf(const T& value) {
    QDMemBlock block;
    QDMemWriter writer(block);
    check(!QDResult(value.serialize(writer))._isQDResultError(), "a parsed value could not be written");
    if (writer.getAbsolutePosition() == 0) {
        return {};
    }
    return std::vector<uint8_t>(block.getData(), block.getData() + writer.getAbsolutePosition());
}

template <class T>
bool parseWhole(T& value, const QDMemBlock& block) {
    QDMemReader reader(block);
    const bool parsed = !QDResult(value.parse(reader))._isQDResultError();
    check(reader.getAbsolutePosition() <= block.getSize(), "the reader left the data");
    return parsed;
}

template <class T>
void checkRecord(const QDMemBlock& block) {
    T first;
    if (!parseWhole(first, block)) {
        return;
    }
    const std::vector<uint8_t> record = recordOf(first);
    T second;
    check(parseWhole(second, QDMemBlock(record.data(), record.size())), "a written record did not parse");
    check(recordOf(second) == record, "a written record did not read back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QDMemBlock block(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            checkRecord<HttpRequest>(block);
            break;
        case 1:
            checkRecord<HttpResponse>(block);
            break;
        case 2:
            checkRecord<CFFOAddressSet>(block);
            break;
        default:
            checkRecord<AddressSetWithoutNames>(block);
            break;
    }
    return 0;
}
