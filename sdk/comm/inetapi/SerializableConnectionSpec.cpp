/*
 * Implements both directions of the record. serialize and parse call writeFields and readFields,
 * which walk the fields in one fixed order and stop at the first failing call through
 * QD_RETURN_IF_ERROR. The QDResult is then reduced to its code. Writing marks the caller's block
 * secure before the first byte. Reading widens the 16-bit fields through readWidened and fills the
 * credential texts in place.
 */
#include "comm/inetapi/SerializableConnectionSpec.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace InetAPI {

namespace {

// A 16-bit record field read into its 32-bit member, which a failed read leaves as it was.
QDResultCode readWidened(QDMemReader& reader, uint32_t& member) {
    uint16_t value = 0;
    const QDResultCode code = reader.read(value);
    if (code == QDError::eNoError) {
        // The member is assigned only on success, so a record cut inside this field leaves the
        // earlier value, as parse promises.
        member = value;
    }
    return code;
}

}  // namespace

SerializableConnectionSpec::SerializableConnectionSpec() {
    // Making the texts secure here means every later assignment or read keeps them secure. Both
    // the factory and readFields rely on this.
    for (QDString& text : credentials) {
        text.setSecure(true);
    }
}

QDResultCode SerializableConnectionSpec::serialize(QDMemWriter& writer) const {
    return writeFields(writer).getCode();
}

QDResultCode SerializableConnectionSpec::parse(QDMemReader& reader) {
    return readFields(reader).getCode();
}

QDResult SerializableConnectionSpec::writeFields(QDMemWriter& writer) const {
    // The credentials go into the caller's block, which is therefore wiped like them when released.
    if (const std::shared_ptr<QDMemBlock> block = writer.getBlock()) {
        block->setSecure(true);
    }
    // Only the low 16 bits are written, so a type of 0x00010020 comes back from parse as 0x20.
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint16_t>(connectionType)));
    QD_RETURN_IF_ERROR(writer.write(targetPort));
    QD_RETURN_IF_ERROR(writer.write(proxyPort));
    QD_RETURN_IF_ERROR(writer.writeString(proxyHost));
    QD_RETURN_IF_ERROR(writer.write(proxyIpv4));
    // The IPv6 address is raw bytes with no count in front, always exactly 16.
    QD_RETURN_IF_ERROR(writer.writeBytes(proxyIpv6.data(), proxyIpv6.size()));
    QD_RETURN_IF_ERROR(writer.write(ipFlags));
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint16_t>(authStatus)));
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint16_t>(authScheme)));
    QD_RETURN_IF_ERROR(writer.write(static_cast<uint16_t>(credentialKind)));
    for (const QDString& text : credentials) {
        QD_RETURN_IF_ERROR(writer.writeString(text));
    }
    return QDError::eNoError;
}

QDResult SerializableConnectionSpec::readFields(QDMemReader& reader) {
    // This must mirror the write order exactly, because the record has no tags or lengths to
    // realign a read.
    QD_RETURN_IF_ERROR(readWidened(reader, connectionType));
    QD_RETURN_IF_ERROR(reader.read(targetPort));
    QD_RETURN_IF_ERROR(reader.read(proxyPort));
    QD_RETURN_IF_ERROR(reader.readString(proxyHost));
    QD_RETURN_IF_ERROR(reader.read(proxyIpv4));
    QD_RETURN_IF_ERROR(reader.readBytes(proxyIpv6.data(), proxyIpv6.size()));
    QD_RETURN_IF_ERROR(reader.read(ipFlags));
    QD_RETURN_IF_ERROR(readWidened(reader, authStatus));
    QD_RETURN_IF_ERROR(readWidened(reader, authScheme));
    QD_RETURN_IF_ERROR(readWidened(reader, credentialKind));
    // The texts keep their secure flag through the read.
    for (QDString& text : credentials) {
        QD_RETURN_IF_ERROR(reader.readString(text));
    }
    return QDError::eNoError;
}

}  // namespace InetAPI
