// The machine's serial number as the firmware reports it (DMI, /sys/class/dmi/id/product_serial under the
// sysfs root of FileSystemRoots.h). The kernel lets only root read it. Stateless; safe on any thread.
#pragma once

#include <string>

namespace platform::sysinfo {

enum class SerialError {
    kNone,
    kNoFirmwareTable,  // the machine has no DMI table (no /sys/class/dmi/id)
    kNoSerial,         // the table holds no readable, non-empty serial number
};

// The serial number, without surrounding white space, into out; out is untouched on failure.
// errorNumber, when given, receives the errno behind a failure (0 on success).
SerialError readMachineSerial(std::string& out, int* errorNumber = nullptr);

}  // namespace platform::sysinfo
