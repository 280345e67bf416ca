/*
 * Frames a payload behind a 16-byte header. It first checks the three fields and the arguments,
 * and copies a payload that lies inside the target block. It then sizes the block and writes, in
 * one pass, a zero placeholder for the CRC, the header fields and the payload. Finally it computes
 * the CRC over everything after its four bytes and writes it over the placeholder.
 */
#include "qdrt/codec/CommonMessageComposer.h"

#include <functional>

#include "qdrt/codec/QDCrc32.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

CommonMessageComposer::CommonMessageComposer(uint32_t component, uint16_t version, uint16_t kind)
    : component(component), version(version), kind(kind) {}

QDResult CommonMessageComposer::compose(const uint8_t* payload, size_t size, QDMemBlock& out) const {
    if (component == 0 || version == 0 || kind == 0) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (payload == nullptr && size != 0) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // Keeps size + 16 from wrapping around in the setSize below.
    if (size > SIZE_MAX - kHeaderSize) {
        return QD_ERROR_RETURNED(QDError::eBadParameter);
    }
    // A payload taken from the block being filled would be moved or overwritten by the resize and the
    // header: frame a copy of it instead, as secure as the block.
    const std::less<const uint8_t*> before;
    if (size != 0 && !before(payload, out.getData()) && before(payload, out.getData() + out.getSize())) {
        QDMemBlock copy;
        copy.setSecure(out.isSecure());
        QD_RETURN_IF_ERROR(copy.assign(payload, size));
        return compose(copy.getData(), size, out);
    }
    QD_RETURN_IF_ERROR(out.setSize(size + kHeaderSize));

    // The CRC slot is zeroed first and filled last, because the CRC covers the bytes written after
    // it.
    const uint32_t zero = 0;
    QDMemWriter writer(out);
    QD_RETURN_IF_ERROR(writer.write(zero));
    QD_RETURN_IF_ERROR(writer.writeBytes(&component, sizeof(component)));
    QD_RETURN_IF_ERROR(writer.write(version));
    QD_RETURN_IF_ERROR(writer.write(kind));
    QD_RETURN_IF_ERROR(writer.write(zero));
    QD_RETURN_IF_ERROR(writer.writeBytes(payload, size));

    // For a 3-byte payload the block holds 19 bytes, and the CRC covers the 15 after its slot.
    const uint32_t crc = qdCrc32(out.getData() + sizeof(crc), out.getSize() - sizeof(crc));
    QD_RETURN_IF_ERROR(writer.setPosition(0));
    QD_RETURN_IF_ERROR(writer.write(crc));
    return QDError::eNoError;
}
