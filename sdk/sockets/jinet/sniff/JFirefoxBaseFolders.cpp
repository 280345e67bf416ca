/*
 * Builds the list of folders in which Firefox profile lists are looked for, from the home
 * directory and the application support folder. A ScopedFirefoxBaseFolders replacement takes the
 * list's place while one is in force. The replacement lives in a single mutex-guarded optional
 * that each scope swaps in and restores, so nested scopes unwind in reverse order.
 */
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/process/UserAccount.h"
#include "sockets/jinet/sniff/JApplicationSupportFolder.h"

namespace sockets::jinet {

namespace {

std::mutex gFoldersMutex;
std::optional<std::vector<QDString>> gOverride;  // set by ScopedFirefoxBaseFolders; guarded by gFoldersMutex

}  // namespace

std::vector<QDString> getFirefoxBaseFolders() {
    {
        std::lock_guard<std::mutex> guard(gFoldersMutex);
        if (gOverride) {
            return *gOverride;
        }
    }
    // Reached only without a replacement. The lock was released at the end of the block above, so
    // the platform lookups run unlocked.
    std::string home;
    const bool hasHome = platform::process::readHomeDirectory(home) == 0;
    const QDString support = getApplicationSupportFolder();
    std::vector<QDString> folders;
    if (hasHome) {
        folders.emplace_back(home + "/.mozilla/firefox");
    }
    if (support.isEmpty() != QDStatus::eYes) {
        folders.push_back(support + "/mozilla/firefox");
    }
    if (hasHome) {
        folders.emplace_back(home + "/snap/firefox/common/.mozilla/firefox");
        folders.emplace_back(home + "/.var/app/org.mozilla.firefox/.mozilla/firefox");
    }
    return folders;
}

ScopedFirefoxBaseFolders::ScopedFirefoxBaseFolders(std::vector<QDString> folders) {
    std::lock_guard<std::mutex> guard(gFoldersMutex);
    // std::exchange keeps the earlier replacement, or nullopt, so that the destructor can put it
    // back.
    previous_ = std::exchange(gOverride, std::move(folders));
}

ScopedFirefoxBaseFolders::~ScopedFirefoxBaseFolders() {
    std::lock_guard<std::mutex> guard(gFoldersMutex);
    gOverride = std::move(previous_);
}

}  // namespace sockets::jinet
