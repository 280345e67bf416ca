// A desktop for the tests of the Outlook automation, on the display and session bus the test runs on
// (a `gui` test has its own, see qd_gui_launcher): the openbox window manager, the stand-in Outlook
// (peers/outlook-standin) and, on demand, further stand-in instances and foreign windows
// (other_window.py). Each child runs with GDK_BACKEND=x11, GSETTINGS_BACKEND=memory and a home folder
// of the session's own, and is stopped by its process id (with what it started) when the session stops
// or goes. A screenshot of the whole display per step goes to "screenshots/<name>/" under the working
// folder, kept for a look after a failure. Test code only; one owning thread.
//
//     qdtest::DesktopSession desktop("PasteIntoBody");
//     ASSERT_TRUE(desktop.start()) << desktop.diagnostics();
//     const std::string& outlook = desktop.standInBusName();  // the control interface's address
//     desktop.screenshot("editor open");
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class DesktopSession {
public:
    // The control interface of a stand-in, at its unique bus name (peers/outlook-standin/control.py).
    static constexpr char kControlPath[] = "/com/microsoft/Outlook/StandIn";
    static constexpr char kControlInterface[] = "com.microsoft.Outlook.StandIn";

    // name: the folder of this session's screenshots, usually the test's name.
    explicit DesktopSession(std::string name);
    // Stops everything still running and removes the session's folder.
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the window manager, then one stand-in with the arguments (its options, such as
    // "--load-delay", "500"); false when either does not come up (diagnostics() says why).
    bool start(const std::vector<std::string>& standInArguments = {});
    // Starts one more stand-in instance, which waits in the queue of the bus name, and answers its
    // index (1 for the second); -1 when it does not come up.
    int startStandIn(const std::vector<std::string>& arguments = {});
    // Starts other_window.py with the arguments ("--above", "--dock", "--title", ...) and waits until
    // its window is on screen; its index, -1 when it does not come up.
    int startOtherWindow(const std::vector<std::string>& arguments = {});

    pid_t windowManagerPid() const { return _windowManager.pid(); }
    // The stand-in's process and unique bus name, by index in the order started; -1 and "" for
    // an index never started.
    pid_t standInPid(size_t index = 0) const;
    const std::string& standInBusName(size_t index = 0) const;
    pid_t otherWindowPid(size_t index = 0) const;
    // Ends one stand-in with SIGKILL, as a crash would; it stays counted, with pid -1.
    void killStandIn(size_t index = 0);

    // The path of accessible_names.py PID, which prints "<role>\t<name>" for each accessible object of the
    // process and then "END", as an assistive technology reads them (run it with /usr/bin/python3). The
    // process serves the reads from its main loop, so a test reading its own widgets keeps that loop running.
    static std::string accessibleNamesScript();
    // Saves the display as "screenshots/<name>/NN-<step>.png"; false when it cannot.
    bool screenshot(const std::string& step);
    // Stops the foreign windows, the stand-ins and the window manager, in that order.
    void stop();
    // What every child printed so far, for a failure message.
    std::string diagnostics() const;

private:
    struct Peer {
        std::string label;      // names the peer in diagnostics()
        ChildProcess process;   // the running program
        std::string readyLine;  // its ready file's line: a stand-in's unique bus name, another's pid
    };

    // Starts a peer of the kind with its ready file and the arguments, adds it to peers and answers its
    // index there; -1 when it does not come up.
    int startPeer(std::vector<std::unique_ptr<Peer>>& peers, const std::string& kind, const char* script,
                  const std::vector<std::string>& arguments);
    // Starts a Python peer of the session with the environment of the session.
    bool startPython(Peer& peer, const std::string& script, const std::vector<std::string>& arguments);
    // Waits until the peer has written the ready file and puts its first line into line.
    bool waitForReadyFile(Peer& peer, const std::string& path, std::string& line);

    std::string _name;                             // names the screenshot folder
    std::string _folder;                           // the session's home and ready files; empty when none
    ChildProcess _windowManager;                   // openbox
    std::vector<std::unique_ptr<Peer>> _standIns;  // in the order started
    std::vector<std::unique_ptr<Peer>> _others;    // the foreign windows, in the order started
    int _steps = 0;                                // screenshots taken
};

}  // namespace qdtest
