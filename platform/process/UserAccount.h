// The account of the user running the process: the login name from the password database, the home
// folder and the configuration folder, each for the real user id. Stateless; safe on any thread.
#pragma once

#include <string>

namespace platform::process {

// The login name into out. 0; ENOENT when the database has no entry for the user; otherwise the errno of
// the look-up. out is untouched on failure.
int readLoginName(std::string& out);

// The home folder into out: $HOME when it holds an absolute path, else the database's home folder of the
// user. 0, or the errors of readLoginName. out is untouched on failure.
int readHomeDirectory(std::string& out);

// The user's configuration folder into out: $XDG_CONFIG_HOME when it holds an absolute path, else the
// home folder followed by "/.config". 0, or the errors of readHomeDirectory. out is untouched on failure.
int readConfigDirectory(std::string& out);

}  // namespace platform::process
