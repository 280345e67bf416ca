/*
 * Launches one of two tray hosts as a child process: the watcher script, awaited until it prints
 * "ready", or trayer, which returns as soon as it has started.
 */
#include "tests/support/TrayHostProcess.h"

namespace qdtest {

namespace {

constexpr char kWatcher[] = QD_SOURCE_DIR "/tests/gui/harness/snwatcher.py";

}  // namespace

bool TrayHostProcess::startWatcher() {
    return process_.start("/usr/bin/python3", {"-B", kWatcher}) && process_.waitForText("ready");
}

bool TrayHostProcess::startXEmbedTray() {
    return process_.start("trayer",
                          {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32"});
}

}  // namespace qdtest
