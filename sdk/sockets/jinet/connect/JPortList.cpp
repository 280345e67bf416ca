/*
 * Compares port lists as sets by a linear search in both directions, so the cost grows with the
 * product of their sizes; order and duplicates are ignored.
 */
#include "sockets/jinet/connect/JPortList.h"

#include <algorithm>

namespace sockets::jinet {

bool isPortSubset(const TPortList& a, const TPortList& b) {
    return std::all_of(a.begin(), a.end(),
                       [&b](uint32_t port) { return std::find(b.begin(), b.end(), port) != b.end(); });
}

bool isSamePortSet(const TPortList& a, const TPortList& b) {
    return isPortSubset(a, b) && isPortSubset(b, a);
}

}  // namespace sockets::jinet
