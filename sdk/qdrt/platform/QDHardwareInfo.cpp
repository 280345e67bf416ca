/*
 * Reads hardware facts through the platform helpers and turns them into QDString lists with
 * QDResult codes. Hardware addresses are collected from the listed interfaces, skipping those that
 * failed, then put through a fixed merge sort and formatted as twelve hex digits. The IPv4 queries
 * read the interfaces afresh on each call: the plain list takes every address as text, and the
 * broadcast list combines each address with its mask. Every public query clears its output first,
 * so no earlier entries survive a call.
 */
#include "qdrt/platform/QDHardwareInfo.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "platform/network/HardwareAddresses.h"
#include "platform/sysinfo/MachineSerial.h"
#include "qdrt/core/QDResultMacros.h"

namespace {

using platform::network::HardwareAddress;

// a comes before b when some byte of a is below the byte of b at the same position. This is no
// ordering (two addresses can each come before the other), so the result depends on the input order
// and the exact merge below; the settings store's machine key depends on both, so neither may change.
bool comesBefore(const HardwareAddress& a, const HardwareAddress& b) {
    // Stops at the first position where a's byte is lower; positions where a's byte is higher do
    // not end the scan. E.g. 01:00:00:00:00:00 comes before 00:00:00:00:00:01 at the last byte,
    // and the reverse holds at the first byte.
    for (size_t index = 0; index < a.size(); ++index) {
        if (a[index] < b[index]) {
            return true;
        }
    }
    return false;
}

// A stable top-down merge sort: the first n div 2 values and the rest are sorted, then merged taking the
// second run's head whenever it comes before the first run's head.
void mergeSort(std::vector<HardwareAddress>& values) {
    // Zero or one value is already sorted; this also ends the recursion.
    if (values.size() < 2) {
        return;
    }
    const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
    // Both halves are copied out, so the merge can overwrite values in place.
    std::vector<HardwareAddress> first(values.begin(), middle);
    std::vector<HardwareAddress> second(middle, values.end());
    mergeSort(first);
    mergeSort(second);
    size_t a = 0;
    size_t b = 0;
    for (HardwareAddress& slot : values) {
        // When neither head comes before the other, the first run's head is taken. E.g. first =
        // [0a0b0c0d0e0f] and second = [ff0000000000, 00ffffffffff]: ff00.. comes before 0a0b.. at
        // byte 1, so it is taken; then 00ff.. at byte 0; then 0a0b.. last.
        if (b < second.size() && (a == first.size() || comesBefore(second[b], first[a]))) {
            slot = second[b++];
        } else {
            slot = first[a++];
        }
    }
}

// The addresses of the matching interfaces; an interface that fails is logged and skipped.
QDResult collectHardwareAddresses(bool builtInOnly, std::vector<HardwareAddress>& addresses) {
    std::vector<platform::network::EthernetInterface> interfaces;
    // A failure to list at all is the whole call's error, with the platform's error number in the
    // text; failures of single interfaces are handled below.
    if (int error = platform::network::listEthernetInterfaces(builtInOnly, interfaces)) {
        return QDResult(QDError::eSomeError, "Failed to create IOService match iterator, kernResult=%d",
                        error);
    }
    for (const platform::network::EthernetInterface& interface : interfaces) {
        if (interface.errorNumber != 0) {
            // The QDResult exists only to be logged as a warning naming the interface; the loop
            // goes on.
            QDResult(QDError::eSomeError, "Failed to get MAC address from ethernet controller")
                .logWarning("Skipping interface %s", interface.name.c_str());
            continue;
        }
        addresses.push_back(interface.address);
    }
    // Also reached when interfaces were listed but every one of them failed.
    if (addresses.empty()) {
        return QD_ERROR_RETURNED(QDError::eNotFound);
    }
    return QDError::eNoError;
}

// Copies the text into a QDString and appends it; a failed assign is returned and nothing is
// appended.
QDResult appendText(std::list<QDString>& out, const std::string& text) {
    QDString value;
    QD_RETURN_IF_ERROR(value.assign(text.c_str(), text.size()));
    out.push_back(value);
    return QDError::eNoError;
}

QDResult readInterfaces(std::vector<platform::network::Ipv4Interface>& interfaces) {
    // Any nonzero number from the platform is a failure and is reported with that number.
    if (int error = platform::network::listIpv4Interfaces(interfaces)) {
        return QD_ERROR_RETURNED(
            QDResult(QDError::eSomeError, "Failed to copy IPv4 net service entities, scErr=%d", error));
    }
    return QDError::eNoError;
}

}  // namespace

QDResult QDHardwareInfo::getSerialNumber(QDString& out) {
    // Emptied before the read, so every failure returns with out empty.
    out.setEmpty();
    std::string serial;
    // Each helper error has its own text; only kNone goes on to copy the serial.
    switch (platform::sysinfo::readMachineSerial(serial)) {
        case platform::sysinfo::SerialError::kNoFirmwareTable:
            return QDResult(QDError::eSomeError, "Failed to get platform expert");
        case platform::sysinfo::SerialError::kNoSerial:
            return QDResult(QDError::eSomeError, "Failed to get system serial number from platform expert");
        case platform::sysinfo::SerialError::kNone:
            break;
    }
    QD_RETURN_IF_ERROR(out.assign(serial.c_str(), serial.size()));
    return QDError::eNoError;
}

QDResult QDHardwareInfo::getMACAddresses(std::list<QDString>& out, bool builtInOnly) {
    // Cleared first, so a failure while collecting returns an empty list.
    out.clear();
    std::vector<HardwareAddress> addresses;
    QD_RETURN_IF_ERROR(collectHardwareAddresses(builtInOnly, addresses));
    // Sorted as raw bytes before formatting, so the text order is the merge's order.
    mergeSort(addresses);
    for (const HardwareAddress& a : addresses) {
        QDString text;
        // Each of the six bytes becomes two lower-case hex digits, e.g. 00:00:00:00:00:02 gives
        // 000000000002.
        QD_RETURN_IF_ERROR(text.format("%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]));
        out.push_back(text);
    }
    return QDError::eNoError;
}

QDResult QDHardwareInfo::getIPAddressList(std::list<QDString>& out) {
    out.clear();
    std::vector<platform::network::Ipv4Interface> interfaces;
    QD_RETURN_IF_ERROR(readInterfaces(interfaces));
    for (const platform::network::Ipv4Interface& interface : interfaces) {
        for (const std::string& address : interface.addresses) {
            // A failed copy returns at once, and the addresses appended so far stay in out.
            QD_RETURN_IF_ERROR(appendText(out, address));
        }
    }
    // Empty when no interface had an address.
    if (out.empty()) {
        return QD_ERROR_RETURNED(QDResult(QDError::eNotFound, "Failed to find any IPv4 addresses"));
    }
    return QDError::eNoError;
}

QDResult QDHardwareInfo::getIPBroadcastAddressList(std::list<QDString>& out) {
    out.clear();
    std::vector<platform::network::Ipv4Interface> interfaces;
    QD_RETURN_IF_ERROR(readInterfaces(interfaces));
    // The helper skips whatever it cannot use, so only an empty result is an error here.
    collectBroadcastAddresses(interfaces, out);
    if (out.empty()) {
        return QD_ERROR_RETURNED(QDResult(QDError::eNotFound, "Failed to find any IPv4 broadcast addresses"));
    }
    return QDError::eNoError;
}

void QDHardwareInfo::collectBroadcastAddresses(
    const std::vector<platform::network::Ipv4Interface>& interfaces, std::list<QDString>& out) {
    for (const platform::network::Ipv4Interface& interface : interfaces) {
        // Addresses and masks are paired by index. An interface with no masks, or with a different
        // count of them, is skipped whole, even the pairs that would line up.
        if (interface.addresses.empty() || interface.addresses.size() != interface.subnetMasks.size()) {
            continue;
        }
        for (size_t index = 0; index < interface.addresses.size(); ++index) {
            in_addr address{};
            in_addr mask{};
            // A pair where either text does not parse as IPv4 is skipped alone; the interface's
            // other pairs still count.
            if (inet_pton(AF_INET, interface.addresses[index].c_str(), &address) != 1 ||
                inet_pton(AF_INET, interface.subnetMasks[index].c_str(), &mask) != 1) {
                continue;
            }
            uint8_t broadcast[4];
            const uint32_t value = address.s_addr | ~mask.s_addr;  // both in network order
            // The bytes in memory are in network order, so broadcast[0] is the first dotted
            // number.
            std::memcpy(broadcast, &value, sizeof(broadcast));
            QDString text;
            QDResult formatted =
                text.format("%d.%d.%d.%d", broadcast[0], broadcast[1], broadcast[2], broadcast[3]);
            // A formatting failure is logged and drops only that address; the loop goes on.
            if (formatted._isQDResultError()) {
                formatted.logError("Failure in QDHardwareInfo::getIPBroadcastAddressList");
                continue;
            }
            out.push_back(text);
        }
    }
}
