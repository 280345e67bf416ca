/*
 * Runs the copy-installing script to completion and reports its output and whether it succeeded.
 */
#include "tests/support/OutlookCopies.h"

#include <sys/wait.h>

#include "tests/support/ChildProcess.h"

namespace qdtest {

namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kScript[] = QD_SOURCE_DIR "/peers/outlook-standin/install_copies.py";

}  // namespace

bool installOutlookCopies(const std::string& folder, const std::vector<std::string>& versions,
                          std::string& output) {
    // "-B" stops Python from writing bytecode files beside the script.
    std::vector<std::string> arguments = {"-B", kScript, folder};
    arguments.insert(arguments.end(), versions.begin(), versions.end());
    ChildProcess script;
    if (!script.start(kPython, arguments)) {
        output = "the script could not be started";
        return false;
    }
    const int status = script.wait();
    output = script.output();
    // Success needs a normal exit with status 0; a script ended by a signal counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qdtest
