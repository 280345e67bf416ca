// Lists of ports that spec providers serve, compared as sets.
#pragma once

#include <cstdint>
#include <vector>

namespace sockets::jinet {

using TPortList = std::vector<uint32_t>;
using PortList = TPortList;

// Every port of a occurs in b (an empty a always).
bool isPortSubset(const TPortList& a, const TPortList& b);
// The two hold the same ports, whatever their order and repetitions.
bool isSamePortSet(const TPortList& a, const TPortList& b);

}  // namespace sockets::jinet
