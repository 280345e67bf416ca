// The CRC-32 that guards the message frame: the ISO-HDLC variant (Ethernet, zip), polynomial
// 0x04C11DB7 bit-reflected, initial value all ones, final value inverted. The 256-entry table is
// built at compile time, so every thread reads the same constant and nothing is filled at run time.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of size bytes at data; 0 for no bytes.
uint32_t qdCrc32(const uint8_t* data, size_t size);
