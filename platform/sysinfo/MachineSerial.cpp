/*
 * Reads the DMI serial under the sysfs root and tells a missing DMI folder apart from a missing or
 * blank serial file. Each branch sets both the outcome and an errno, which goes to errorNumber
 * when given; out changes only on success.
 */
#include "platform/sysinfo/MachineSerial.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/sysinfo/PseudoFile.h"

namespace platform::sysinfo {

SerialError readMachineSerial(std::string& out, int* errorNumber) {
    const std::string folder = sysfsRoot() + "/class/dmi/id";
    int error = 0;
    SerialError outcome = SerialError::kNone;
    struct stat status {};
    std::string text;
    if (::stat(folder.c_str(), &status) != 0) {
        error = errno;
        outcome = SerialError::kNoFirmwareTable;
    } else if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
        outcome = SerialError::kNoFirmwareTable;
    } else if ((error = readPseudoFile(folder + "/product_serial", text)) != 0) {
        outcome = SerialError::kNoSerial;
    } else if ((text = trimWhiteSpace(text)).empty()) {
        error = ENODATA;
        outcome = SerialError::kNoSerial;
    } else {
        out = text;
    }
    if (errorNumber != nullptr) {
        *errorNumber = error;
    }
    return outcome;
}

}  // namespace platform::sysinfo
