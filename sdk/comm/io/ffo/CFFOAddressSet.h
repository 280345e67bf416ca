// One logical server reachable over several addresses: for each address its ISP label, optional
// host name and IP text in three parallel lists, and one list of ports shared by every address, in
// the order they are to be tried. A plain value with no identity and no lock: copies are
// independent, one thread at a time. The invariants are only tested by isValid, never enforced.
//
// The record, integers big-endian, strings as string records (u32 count = byte length + 1, the
// UTF-8 bytes, a zero byte), with nothing before or between its fields: a u32 count and the
// strings of isps, then of ips, then of names (not the member order), then a u32 count and the
// ports as u32 each. The form without names leaves the names' count and strings out.
//
// Every record operation answers a bare code and has a twin (suffix Result) that wraps the same
// code in a QDResult without text. Writes hand up the writer's first failure (2007 without a
// block, 2014 past its limit), leaving what was written and the set unchanged. Reads answer 2014
// when the data ends before a count, a string or a port (a reader without a block is empty); the
// set then holds what was read: the lists read are filled, the list being read holds the entries
// completed, later lists are as they were. Counts reserve nothing, so a huge count fails at the
// end of the data. Callers discard a set whose parse failed.
#pragma once

#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

class QDMemReader;
class QDMemWriter;

namespace comm::io::ffo {

using TStringList = std::vector<QDString>;
// Port numbers, compared and printed as signed 32-bit values.
using TPortList = std::vector<int32_t>;

class CFFOAddressSet {
public:
    // Four empty lists.
    CFFOAddressSet() = default;

    // Empties all four lists.
    void clear();
    // Copies isps, names and ips from other; ports stay. Nothing happens for the set itself.
    void assignAddresses(const CFFOAddressSet& other);
    // Appends one address: ip to ips, name to names, isp to isps.
    void add(const QDString& ip, const QDString& name, const QDString& isp);
    // Appends one address without a host name: isp to isps, an empty name, ip to ips.
    void addIpAndIsp(const QDString& ip, const QDString& isp);

    // False without ips or without ports, or when names is neither empty nor as long as ips; then,
    // with requireIsps, whether isps is exactly as long as ips; else true.
    bool isValid(bool requireIsps) const;

    // The same lengths and, position by position, the same bytes and port values.
    bool operator==(const CFFOAddressSet& other) const;
    // Lexicographic over isps, names, ips, then ports: the first unequal element decides, a prefix
    // is less than the longer list, strings compare byte by byte and ports as signed values.
    bool operator<(const CFFOAddressSet& other) const;

    // Writes the whole record at the writer's position.
    QDResultCode serialize(QDMemWriter& writer) const;
    QDResult serializeResult(QDMemWriter& writer) const { return serialize(writer); }
    // Writes the record without names.
    QDResultCode serializeWithoutNames(QDMemWriter& writer) const;
    QDResult serializeWithoutNamesResult(QDMemWriter& writer) const { return serializeWithoutNames(writer); }
    // Reads the whole record at the reader's position.
    QDResultCode parse(QDMemReader& reader);
    QDResult parseResult(QDMemReader& reader) { return parse(reader); }
    // Reads the record without names, then fits names to the number of ips: entries beyond it are
    // dropped from the end, missing ones appended empty, the others kept. On failure names stays.
    QDResultCode parseWithoutNames(QDMemReader& reader);
    QDResult parseWithoutNamesResult(QDMemReader& reader) { return parseWithoutNames(reader); }

    // Empties list, then reads a count and appends each string as it is read.
    static QDResultCode readStringList(QDMemReader& reader, TStringList& list);
    // Empties ports, then reads a count and appends each port as it is read.
    static QDResultCode readPortList(QDMemReader& reader, TPortList& ports);
    // Writes the count and each port.
    static QDResultCode writePortList(QDMemWriter& writer, const TPortList& ports);

    // ISP label of each address; may hold empty strings.
    TStringList isps;
    // Host name of each address; empty, or as long as ips.
    TStringList names;
    // IP text of each address; counts the addresses.
    TStringList ips;
    // Shared by every address, in the order they are to be tried.
    TPortList ports;
};

// The items joined with ", "; an empty list gives an empty string.
QDString joinStringList(const TStringList& list);
// The values in signed decimal joined with separator (null: nothing between them).
QDString joinPortList(const TPortList& ports, const char* separator);

}  // namespace comm::io::ffo
