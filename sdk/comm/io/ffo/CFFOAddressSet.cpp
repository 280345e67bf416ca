/*
 * Reads and writes an address set as counted lists, and compares, edits and prints it. Both record
 * forms go through writeRecord and readRecord, which differ only in whether the names list is
 * included. Each list passes through writeCounted or readCounted, which put a u32 count before the
 * items and stop at the first failing step through QD_RETURN_IF_ERROR. The public members turn the
 * QDResult of these helpers into a bare code, and the ordering and the joins use small comparison
 * and join helpers kept in the anonymous namespace.
 */
#include "comm/io/ffo/CFFOAddressSet.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace comm::io::ffo {

namespace {

// A list this long cannot come from any record or caller, so its count never needs cutting.
template <class List>
uint32_t countOf(const List& list) {
    QD_REQUIRE(list.size() <= std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(list.size());
}

// Writes the u32 count, then each item with writeItem.
template <class List, class WriteItem>
QDResult writeCounted(QDMemWriter& writer, const List& list, WriteItem writeItem) {
    // The count goes first so a reader knows how many items follow; if writing it fails, no item
    // is written.
    QD_RETURN_IF_ERROR(writer.write(countOf(list)));
    for (const auto& item : list) {
        QD_RETURN_IF_ERROR(writeItem(item));
    }
    return QDError::eNoError;
}

// Empties the list, reads the u32 count, then appends each item readItem reads. The count comes
// from outside: it reserves nothing, and a short record fails at its first missing item with the
// items before it kept.
template <class List, class ReadItem>
QDResult readCounted(QDMemReader& reader, List& list, ReadItem readItem) {
    // Clearing first means a read never mixes old entries with new ones, and a count of zero
    // leaves the list empty.
    list.clear();
    uint32_t count = 0;
    QD_RETURN_IF_ERROR(reader.read(count));
    for (uint32_t i = 0; i < count; ++i) {
        // Each item starts value-initialized and is appended only after readItem succeeds, so a
        // half-read item never enters the list.
        typename List::value_type item{};
        QD_RETURN_IF_ERROR(readItem(item));
        list.push_back(std::move(item));
    }
    return QDError::eNoError;
}

QDResult writeStrings(QDMemWriter& writer, const TStringList& list) {
    return writeCounted(writer, list, [&writer](const QDString& text) { return writer.writeString(text); });
}

QDResult writePorts(QDMemWriter& writer, const TPortList& ports) {
    return writeCounted(writer, ports, [&writer](int32_t port) { return writer.write(port); });
}

QDResult readStrings(QDMemReader& reader, TStringList& list) {
    return readCounted(reader, list, [&reader](QDString& text) { return reader.readString(text); });
}

QDResult readPorts(QDMemReader& reader, TPortList& ports) {
    return readCounted(reader, ports, [&reader](int32_t& port) { return QDResult(reader.read(port)); });
}

QDResult writeRecord(const CFFOAddressSet& set, QDMemWriter& writer, bool withNames) {
    // The order is isps, ips, then names, not the member order. readRecord must read the lists in
    // exactly this order, so changing one of the two alone makes records unreadable.
    QD_RETURN_IF_ERROR(writeStrings(writer, set.isps));
    QD_RETURN_IF_ERROR(writeStrings(writer, set.ips));
    if (withNames) {
        QD_RETURN_IF_ERROR(writeStrings(writer, set.names));
    }
    QD_RETURN_IF_ERROR(writePorts(writer, set.ports));
    return QDError::eNoError;
}

QDResult readRecord(CFFOAddressSet& set, QDMemReader& reader, bool withNames) {
    // This is the same order as writeRecord, and a failure stops before the later lists. For
    // example, a cut inside ips keeps isps filled and leaves names and ports as they were.
    QD_RETURN_IF_ERROR(readStrings(reader, set.isps));
    QD_RETURN_IF_ERROR(readStrings(reader, set.ips));
    if (withNames) {
        QD_RETURN_IF_ERROR(readStrings(reader, set.names));
    }
    QD_RETURN_IF_ERROR(readPorts(reader, set.ports));
    return QDError::eNoError;
}

bool textLess(const QDString& a, const QDString& b) {
    // a is less than b when compare reports a negative result. This is the strict order that
    // lexicographical_compare needs.
    return a.compare(b.c_str()) < 0;
}

// -1, 0 or 1 as a is less than, equal to or greater than b, element by element.
int compareStringLists(const TStringList& a, const TStringList& b) {
    // There are two passes: a before b gives -1, otherwise b before a gives 1, and neither means
    // the lists are equal. For example, {"a"} against {"a",""} gives -1, because a prefix is less.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), textLess)) {
        return -1;
    }
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), textLess) ? 1 : 0;
}

// The texts toText makes of the items, with separator between them.
template <class List, class ToText>
QDString join(const List& list, const char* separator, ToText toText) {
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) {
        // The separator goes only between items, and a null separator adds nothing; an empty list
        // yields an empty string.
        if (i > 0 && separator != nullptr) {
            joined += separator;
        }
        joined += toText(list[i]);
    }
    return QDString(joined);
}

}  // namespace

void CFFOAddressSet::clear() {
    isps.clear();
    names.clear();
    ips.clear();
    ports.clear();
}

void CFFOAddressSet::assignAddresses(const CFFOAddressSet& other) {
    // For the set itself this returns early, so every list stays as it is.
    if (&other == this) {
        return;
    }
    isps = other.isps;
    names = other.names;
    ips = other.ips;
}

void CFFOAddressSet::add(const QDString& ip, const QDString& name, const QDString& isp) {
    // All three lists grow by one, so their positions stay aligned; ports are not touched.
    ips.push_back(ip);
    names.push_back(name);
    isps.push_back(isp);
}

void CFFOAddressSet::addIpAndIsp(const QDString& ip, const QDString& isp) {
    isps.push_back(isp);
    // The empty name keeps names as long as ips, which isValid requires whenever names is not
    // empty.
    names.emplace_back();
    ips.push_back(ip);
}

bool CFFOAddressSet::isValid(bool requireIsps) const {
    // For example, one ip, one port, no names and two isps pass with requireIsps false. They fail
    // with requireIsps true, since 2 != 1.
    if (ips.empty() || ports.empty()) {
        return false;
    }
    if (!names.empty() && names.size() != ips.size()) {
        return false;
    }
    return !requireIsps || isps.size() == ips.size();
}

bool CFFOAddressSet::operator==(const CFFOAddressSet& other) const {
    return isps == other.isps && names == other.names && ips == other.ips && ports == other.ports;
}

bool CFFOAddressSet::operator<(const CFFOAddressSet& other) const {
    // Pointers to members let one loop compare isps, names, then ips, and the first unequal list
    // decides. When all three are equal, std::vector's < compares the ports as signed int32
    // values.
    for (const auto member : {&CFFOAddressSet::isps, &CFFOAddressSet::names, &CFFOAddressSet::ips}) {
        if (const int order = compareStringLists(this->*member, other.*member); order != 0) {
            return order < 0;
        }
    }
    return ports < other.ports;
}

QDResultCode CFFOAddressSet::serialize(QDMemWriter& writer) const {
    // With names, the names list is written between ips and ports.
    return writeRecord(*this, writer, true).getCode();
}

QDResultCode CFFOAddressSet::serializeWithoutNames(QDMemWriter& writer) const {
    return writeRecord(*this, writer, false).getCode();
}

QDResultCode CFFOAddressSet::parse(QDMemReader& reader) {
    return readRecord(*this, reader, true).getCode();
}

QDResultCode CFFOAddressSet::parseWithoutNames(QDMemReader& reader) {
    const QDResultCode code = readRecord(*this, reader, false).getCode();
    if (code == QDError::eNoError) {
        // This runs only on success, and resize keeps the leading names. For example, names
        // {'old'} with two ips gives {'old',''}, and no ips empties names.
        names.resize(ips.size());
    }
    return code;
}

// These static members expose the list helpers as bare codes to code outside this file.
QDResultCode CFFOAddressSet::readStringList(QDMemReader& reader, TStringList& list) {
    return readStrings(reader, list).getCode();
}

QDResultCode CFFOAddressSet::readPortList(QDMemReader& reader, TPortList& ports) {
    return readPorts(reader, ports).getCode();
}

QDResultCode CFFOAddressSet::writePortList(QDMemWriter& writer, const TPortList& ports) {
    return writePorts(writer, ports).getCode();
}

QDString joinStringList(const TStringList& list) {
    // Each QDString is joined through its C string.
    return join(list, ", ", [](const QDString& text) { return std::string(text.c_str()); });
}

QDString joinPortList(const TPortList& ports, const char* separator) {
    // std::to_string prints signed decimal, so -1 shows as "-1".
    return join(ports, separator, [](int32_t port) { return std::to_string(port); });
}

}  // namespace comm::io::ffo
