// Arbitrary bytes as a browser's prefs.js, searched for every key the sniffers read: a value found
// is text of the file that holds no quote and no ")", and reading never goes past the file's text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFile.h"
#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

using fuzz::check;

namespace {

constexpr const char* kKeys[] = {
    "network.proxy.type\"",       "network.proxy.http\"",           "network.proxy.http_port\"",
    "network.proxy.ssl\"",        "network.proxy.ssl_port\"",       "network.proxy.socks\"",
    "network.proxy.socks_port\"", "network.proxy.autoconfig_url\"",
};

// Preferences read from the fuzz input's file.
class InputSettings : public sockets::jinet::JSettingsMozillaBase {
public:
    explicit InputSettings(std::string path) : path_(std::move(path)) {}
    const char* getName() const override { return "Firefox"; }

protected:
    QDString _findPrefs() override { return QDString(path_); }

private:
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    file.write(data, size);
    InputSettings settings(file.path());
    if (!settings.load()) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : kKeys) {
        QDString value;
        if (!settings.getValue(key, value)) {
            continue;
        }
        check(std::strpbrk(value.c_str(), "\")") == nullptr, "a value holds a quote or )");
        check(text.find(value.c_str()) != std::string::npos, "a value that is not in the file");
    }
    return 0;
}
