// Where Firefox may keep its profile list on this machine, in the order they are tried: the classic
// folder, the one under the configuration folder, and those of the snap and flatpak packages. Tests
// replace the list with ScopedFirefoxBaseFolders. Any thread; replacing is meant for the start of a test.
#pragma once

#include <optional>
#include <vector>

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// $HOME/.mozilla/firefox, <application support folder>/mozilla/firefox,
// $HOME/snap/firefox/common/.mozilla/firefox, $HOME/.var/app/org.mozilla.firefox/.mozilla/firefox;
// a folder whose base cannot be found is left out.
std::vector<QDString> getFirefoxBaseFolders();

// Replaces the list for its lifetime and puts the previous one back at its end.
class ScopedFirefoxBaseFolders {
public:
    explicit ScopedFirefoxBaseFolders(std::vector<QDString> folders);
    ~ScopedFirefoxBaseFolders();
    ScopedFirefoxBaseFolders(const ScopedFirefoxBaseFolders&) = delete;
    ScopedFirefoxBaseFolders& operator=(const ScopedFirefoxBaseFolders&) = delete;

private:
    std::optional<std::vector<QDString>> previous_;  // the replacement in force before this one, if any
};

}  // namespace sockets::jinet
