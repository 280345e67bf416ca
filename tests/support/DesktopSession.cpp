#include "tests/support/DesktopSession.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/fd/Descriptor.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

using platform::fd::Descriptor;

namespace {

// Debian's interpreter, which finds Debian's python3-gi (the python3 on PATH may be another).
constexpr char kPython[] = "/usr/bin/python3";
constexpr char kStandIn[] = QD_SOURCE_DIR "/peers/outlook-standin/outlook_standin.py";
constexpr char kOtherWindow[] = QD_SOURCE_DIR "/peers/outlook-standin/other_window.py";
constexpr char kScreenshot[] = QD_SOURCE_DIR "/tests/support/screenshot.py";
constexpr char kAccessibleNames[] = QD_SOURCE_DIR "/tests/support/accessible_names.py";
// Printed by the shell that openbox runs once it manages the screen.
constexpr char kWindowManagerReady[] = "openbox-ready";
// A desktop program's start (toolkit imports, registering on the accessibility bus) is slow on a machine
// busy with parallel tests. The wait only bounds a hang: a peer that ends is noticed at once.
constexpr std::chrono::seconds kDesktopStartWait{60};

// Reads the first line of the file into line; false when it has none.
bool readFirstLine(const std::string& path, std::string& line) {
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line)) && !line.empty();
}

std::string readyFileName(const std::string& label) {
    std::string name = label;
    for (char& c : name) {
        if (c == ' ') {
            c = '-';
        }
    }
    return name + ".ready";
}

}  // namespace

DesktopSession::DesktopSession(std::string name) : _name(std::move(name)) {}

DesktopSession::~DesktopSession() {
    stop();
    removeTemporaryFolder(_folder);
}

bool DesktopSession::start(const std::vector<std::string>& standInArguments) {
    if (!_folder.empty() || !makeTemporaryFolder("qd-desktop", _folder)) {
        return false;
    }
    // Openbox runs its start-up command once it manages the screen; the command's output is its own.
    std::string line;
    if (!_windowManager.start("env", {"HOME=" + _folder, "XDG_CONFIG_HOME=" + _folder + "/config",
                                      "XDG_CACHE_HOME=" + _folder + "/cache", "openbox", "--sm-disable",
                                      "--startup", std::string("echo ") + kWindowManagerReady}) ||
        !_windowManager.waitForLine(kWindowManagerReady, line, kDesktopStartWait)) {
        return false;
    }
    return startStandIn(standInArguments) == 0;
}

int DesktopSession::startStandIn(const std::vector<std::string>& arguments) {
    return startPeer(_standIns, "stand-in", kStandIn, arguments);
}

int DesktopSession::startOtherWindow(const std::vector<std::string>& arguments) {
    return startPeer(_others, "other window", kOtherWindow, arguments);
}

pid_t DesktopSession::standInPid(size_t index) const {
    return index < _standIns.size() ? _standIns[index]->process.pid() : -1;
}

const std::string& DesktopSession::standInBusName(size_t index) const {
    static const std::string none;
    return index < _standIns.size() ? _standIns[index]->readyLine : none;
}

pid_t DesktopSession::otherWindowPid(size_t index) const {
    return index < _others.size() ? _others[index]->process.pid() : -1;
}

void DesktopSession::killStandIn(size_t index) {
    if (index < _standIns.size() && _standIns[index]->process.pid() != -1) {
        (void)::kill(_standIns[index]->process.pid(), SIGKILL);
        (void)_standIns[index]->process.wait();
    }
}

std::string DesktopSession::accessibleNamesScript() {
    return kAccessibleNames;
}

bool DesktopSession::screenshot(const std::string& step) {
    const std::filesystem::path folder = std::filesystem::path("screenshots") / _name;
    std::error_code error;
    if (_steps == 0) {
        // The pictures of an earlier run of the same test would mix with these.
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    char number[16];  // room for any int, as the release build checks
    std::snprintf(number, sizeof(number), "%02d-", ++_steps);
    std::string file = number + step + ".png";
    for (char& c : file) {
        if (c == '/' || c == ' ') {
            c = '_';
        }
    }
    ChildProcess grabber;
    if (!grabber.start(kPython, {kScreenshot, (folder / file).string()})) {
        return false;
    }
    const int status = grabber.wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DesktopSession::stop() {
    for (auto it = _others.rbegin(); it != _others.rend(); ++it) {
        (*it)->process.stop();
    }
    for (auto it = _standIns.rbegin(); it != _standIns.rend(); ++it) {
        (*it)->process.stop();
    }
    _windowManager.stop();
}

std::string DesktopSession::diagnostics() const {
    std::string text = "openbox:\n" + _windowManager.output();
    for (const auto* peers : {&_standIns, &_others}) {
        for (const auto& peer : *peers) {
            text += peer->label + ":\n" + peer->process.output();
        }
    }
    return text;
}

int DesktopSession::startPeer(std::vector<std::unique_ptr<Peer>>& peers, const std::string& kind,
                              const char* script, const std::vector<std::string>& arguments) {
    peers.push_back(std::make_unique<Peer>());
    Peer& peer = *peers.back();
    peer.label = kind + " " + std::to_string(peers.size() - 1);
    const std::string ready = _folder + "/" + readyFileName(peer.label);
    std::vector<std::string> all{"--ready-file", ready};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (!startPython(peer, script, all) || !waitForReadyFile(peer, ready, peer.readyLine)) {
        return -1;
    }
    return static_cast<int>(peers.size()) - 1;
}

bool DesktopSession::startPython(Peer& peer, const std::string& script,
                                 const std::vector<std::string>& arguments) {
    if (_folder.empty()) {
        return false;
    }
    std::vector<std::string> command{"GDK_BACKEND=x11", "GSETTINGS_BACKEND=memory", "HOME=" + _folder,
                                     "XDG_CONFIG_HOME=" + _folder + "/config",
                                     "XDG_CACHE_HOME=" + _folder + "/cache",
                                     "XDG_DATA_HOME=" + _folder + "/data", kPython,
                                     // No byte code written into the source tree.
                                     "-B", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return peer.process.start("env", command);
}

bool DesktopSession::waitForReadyFile(Peer& peer, const std::string& path, std::string& line) {
    Descriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (watch.get() < 0 ||
        ::inotify_add_watch(watch.get(), _folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        return false;
    }
    // Readable once the peer has ended, so that a peer that fails to start is not waited for.
    Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, peer.process.pid(), 0)));
    if (ended.get() < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kDesktopStartWait;
    // The file may have come before the watch.
    while (!readFirstLine(path, line)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fds[2] = {{watch.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (fds[1].revents != 0) {
            return readFirstLine(path, line);
        }
        // Which file changed matters not: the loop reads the ready file again.
        alignas(inotify_event) char events[4096];
        while (::read(watch.get(), events, sizeof(events)) > 0) {
        }
    }
    return true;
}

}  // namespace qdtest
