/*
 * Answers named system variables from sysfs and procfs. findVariable looks the name up in
 * kVariables, and readSystemText or readSystemNumber checks the kind and width before calling that
 * entry's reader. The CPU readers share readOnlineCpus, which expands the kernel's online list,
 * and then read per-CPU files. Memory size and CPU brand come from procfs tables through
 * readProcTableValue. Every reader writes out only on success.
 */
#include "platform/sysinfo/SystemVariables.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <vector>

#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/sysinfo/KernelIdentity.h"
#include "platform/sysinfo/PseudoFile.h"

namespace platform::sysinfo {

namespace {

// Processor numbers at or above this are not believed; the kernel supports at most 8192 processors.
constexpr uint32_t kMaxCpuNumber = 65536;

// A number as the kernel writes it: decimal digits and nothing else after trimming.
bool parseDecimal(const std::string& text, uint64_t& out) {
    // Trimming first accepts the kernel's trailing newline, and the next == end test rejects
    // anything after the digits, as in "12 kB".
    const std::string digits = trimWhiteSpace(text);
    const char* end = digits.data() + digits.size();
    auto [next, error] = std::from_chars(digits.data(), end, out);
    return error == std::errc() && next == end && !digits.empty();
}

std::string cpuFolder() {
    return sysfsRoot() + "/devices/system/cpu";
}

// The processor numbers of a kernel CPU list such as "0-3,6,8-9".
int readCpuList(const std::string& path, std::vector<uint32_t>& cpus) {
    std::string text;
    if (int error = readPseudoFile(path, text)) {
        return error;
    }
    text = trimWhiteSpace(text);
    const char* at = text.data();
    const char* const end = at + text.size();
    // Numbers are appended to cpus, which the callers here pass in empty.
    while (at < end) {
        uint32_t first = 0;
        auto parsed = std::from_chars(at, end, first);
        if (parsed.ec != std::errc()) {
            return EIO;
        }
        // Both ends are capped, so a bad list cannot make the loop push billions of numbers.
        if (first >= kMaxCpuNumber) {
            return EIO;
        }
        uint32_t last = first;
        at = parsed.ptr;
        if (at < end && *at == '-') {
            parsed = std::from_chars(at + 1, end, last);
            if (parsed.ec != std::errc() || last < first || last >= kMaxCpuNumber) {
                return EIO;
            }
            at = parsed.ptr;
        }
        // Example: "0-3,6" appends 0, 1, 2, 3 and then 6. The counter is 64 bits wide so that cpu
        // <= last cannot wrap.
        for (uint64_t cpu = first; cpu <= last; ++cpu) {
            cpus.push_back(static_cast<uint32_t>(cpu));
        }
        // After a number or a range only a comma or the end may follow; the comma is consumed
        // here.
        if (at < end && *at++ != ',') {
            return EIO;
        }
    }
    return cpus.empty() ? EIO : 0;
}

int readOnlineCpus(std::vector<uint32_t>& cpus) {
    return readCpuList(cpuFolder() + "/online", cpus);
}

std::string cpuPath(uint32_t cpu, const char* leaf) {
    return cpuFolder() + "/cpu" + std::to_string(cpu) + "/" + leaf;
}

int readLogicalCpuCount(uint64_t& out) {
    std::vector<uint32_t> cpus;
    if (int error = readOnlineCpus(cpus)) {
        return error;
    }
    out = cpus.size();
    return 0;
}

// Hardware threads of one core list the same siblings, so each distinct list is one core.
int readPhysicalCpuCount(uint64_t& out) {
    std::vector<uint32_t> cpus;
    if (int error = readOnlineCpus(cpus)) {
        return error;
    }
    // Example: four online threads whose lists read "0,2", "1,3", "0,2" and "1,3" leave two
    // strings in the set, so two cores.
    std::set<std::string> cores;
    for (uint32_t cpu : cpus) {
        std::string siblings;
        int error = readPseudoFile(cpuPath(cpu, "topology/core_cpus_list"), siblings);
        if (error == ENOENT) {
            // Kernels before 5.7 name the list after the threads.
            error = readPseudoFile(cpuPath(cpu, "topology/thread_siblings_list"), siblings);
        }
        // One unreadable topology file fails the whole count rather than giving a lower number.
        if (error != 0) {
            return error;
        }
        cores.insert(trimWhiteSpace(siblings));
    }
    out = cores.size();
    return 0;
}

// Processors of different kinds run at different speeds; the fastest one's limit is the machine's.
int readMaxCpuFrequency(uint64_t& out) {
    std::vector<uint32_t> cpus;
    if (int error = readOnlineCpus(cpus)) {
        return error;
    }
    uint64_t highestKilohertz = 0;
    for (uint32_t cpu : cpus) {
        std::string text;
        uint64_t kilohertz = 0;
        // A processor without a readable, numeric limit is skipped rather than treated as an
        // error. Values above UINT64_MAX / 1000 are skipped so that the conversion to hertz cannot
        // overflow.
        if (readPseudoFile(cpuPath(cpu, "cpufreq/cpuinfo_max_freq"), text) == 0 &&
            parseDecimal(text, kilohertz) && kilohertz > highestKilohertz && kilohertz <= UINT64_MAX / 1000) {
            highestKilohertz = kilohertz;
        }
    }
    if (highestKilohertz == 0) {
        return ENOENT;
    }
    // cpufreq reports kilohertz, so 3600000 becomes 3600000000 Hz.
    out = highestKilohertz * 1000;
    return 0;
}

// The value of the first line "<key> <separator> value" of a procfs table, without white space.
int readProcTableValue(const char* file, const char* key, char separator, std::string& value) {
    std::string text;
    if (int error = readPseudoFile(procfsRoot() + "/" + file, text)) {
        return error;
    }
    const size_t keyLength = std::strlen(key);
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        const size_t mark = line.find(separator);
        // The key must start the line and be followed only by white space up to the separator. So
        // "model name\t: X" matches "model name", while "MemTotalX: 1" does not match "MemTotal";
        // only the first matching line counts.
        if (line.compare(0, keyLength, key) == 0 && mark != std::string::npos &&
            trimWhiteSpace(line.substr(keyLength, mark - keyLength)).empty()) {
            value = trimWhiteSpace(line.substr(mark + 1));
            return 0;
        }
        lineStart = lineEnd + 1;
    }
    return ENOENT;
}

int readMemorySize(uint64_t& out) {
    std::string value;
    if (int error = readProcTableValue("meminfo", "MemTotal", ':', value)) {
        return error;
    }
    // The table gives kibibytes: "16318712 kB".
    constexpr const char* kUnit = " kB";
    const size_t unitLength = std::strlen(kUnit);
    uint64_t kibibytes = 0;
    // Example: "16318712 kB" ends in the unit and its digits parse to 16318712, so out becomes
    // 16710361088 bytes. Any other unit or text, or a count above UINT64_MAX / 1024, gives EIO.
    if (value.size() <= unitLength || value.compare(value.size() - unitLength, unitLength, kUnit) != 0 ||
        !parseDecimal(value.substr(0, value.size() - unitLength), kibibytes) ||
        kibibytes > UINT64_MAX / 1024) {
        return EIO;
    }
    out = kibibytes * 1024;
    return 0;
}

int readKernelBuild(std::string& out) {
    return readKernelIdentity(KernelText::kBuild, out);
}

int readCpuBrand(std::string& out) {
    return readProcTableValue("cpuinfo", "model name", ':', out);
}

// A lookup entry: each table entry sets exactly one of the two readers, and readSystemNumber
// compares width against the caller's width.
struct Variable {
    const char* name;
    size_t width;  // bytes of a number; 0 for a text
    int (*readText)(std::string& out);
    int (*readNumber)(uint64_t& out);
};

constexpr Variable kVariables[] = {
    {"kern.osversion", 0, readKernelBuild, nullptr},
    {"machdep.cpu.brand_string", 0, readCpuBrand, nullptr},
    {"hw.cpufrequency_max", 8, nullptr, readMaxCpuFrequency},
    {"hw.physicalcpu", 4, nullptr, readPhysicalCpuCount},
    {"hw.logicalcpu", 4, nullptr, readLogicalCpuCount},
    {"hw.memsize", 8, nullptr, readMemorySize},
};

// A null or unknown name gives null, which both callers turn into ENOENT.
const Variable* findVariable(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Variable& variable : kVariables) {
        if (std::strcmp(variable.name, name) == 0) {
            return &variable;
        }
    }
    return nullptr;
}

}  // namespace

int readSystemText(const char* name, std::string& out) {
    const Variable* variable = findVariable(name);
    if (variable == nullptr) {
        return ENOENT;
    }
    if (variable->readText == nullptr) {
        return EINVAL;
    }
    return variable->readText(out);
}

int readSystemNumber(const char* name, size_t width, uint64_t& out) {
    // The checks run in order: an unknown name, then the wrong kind or an unsupported width, then
    // a variable wider than requested.
    const Variable* variable = findVariable(name);
    if (variable == nullptr) {
        return ENOENT;
    }
    if (variable->readNumber == nullptr || (width != 4 && width != 8)) {
        return EINVAL;
    }
    // Example: hw.memsize has width 8, so asking with width 4 gives ENOMEM, while hw.logicalcpu,
    // of width 4, read with width 8 succeeds.
    if (variable->width > width) {
        return ENOMEM;
    }
    return variable->readNumber(out);
}

}  // namespace platform::sysinfo
