// Arbitrary bytes read as the library's big-endian records: every read must stay inside the block
// and every cursor inside its window, whatever the counts say.

#include "fuzz/FuzzCheck.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the window's offset and the order of the record kinds.
    const uint8_t plan = data[0];
    const QDMemBlock block(data + 1, size - 1);
    QDMemReader reader(block, plan & 0x03, 0);
    QDString text;
    QDMemBlock bytes;
    QDResult result;
    double real = 0;
    float narrow = 0;
    uint64_t u64 = 0;
    uint16_t u16 = 0;
    for (unsigned step = plan >> 2; reader.getAvailable() > 0; ++step) {
        const size_t before = reader.getAbsolutePosition();
        switch (step % 7) {
            case 0:
                (void)reader.readString(text);
                break;
            case 1:
                (void)reader.readBlock(bytes);
                break;
            case 2:
                (void)reader.readResult(result);
                break;
            case 3:
                (void)reader.readDouble(real);
                break;
            case 4:
                (void)reader.readFloat(narrow);
                break;
            case 5:
                (void)reader.read(u64);
                break;
            default:
                (void)reader.read(u16);
                break;
        }
        check(reader.getAbsolutePosition() <= block.getSize(), "cursor beyond the block");
        if (reader.getAbsolutePosition() == before) {
            check(reader.skip(1) == QDError::eNoError, "skip inside the window failed");
        }
    }
    return 0;
}
