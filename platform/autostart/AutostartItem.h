// One program's entry in the user's XDG autostart folder, ${XDG_CONFIG_HOME:-$HOME/.config}/autostart: the
// desktop session starts the program at login while the entry is there. The entry is the file <fileName>
// in that folder; it counts as the program's when its [Desktop Entry] group names the program (Name) and is
// not hidden (Hidden=true stands for a removed entry). The file is never opened through a symbolic link, and
// it is replaced whole (temporary file, then rename), so a link planted at its name is replaced, not
// followed. Holds only the names; the folder is looked up at each call. Main thread only (the environment).
#pragma once

#include <optional>
#include <string>

#include "platform/logline/LogLine.h"

namespace platform::autostart {

class AutostartItem {
public:
    static constexpr char kFolderName[] = "autostart";
    static constexpr char kGroup[] = "Desktop Entry";
    // An entry larger than this is not the program's.
    static constexpr size_t kMaxEntrySize = 64 * 1024;  // bytes

    // fileName: the entry's file name in the folder ("<id>.desktop"); name: the program's name as the
    // entry's Name gives it. log takes the lines of failures.
    AutostartItem(std::string fileName, std::string name, logline::LogLine log);

    // The entry's path; empty when the configuration folder cannot be found.
    std::string path() const;

    // The entry's Name when the file is the program's entry (see above); none when there is no file, a
    // link stands at its name, it cannot be read or parsed, names another program or is hidden.
    std::optional<std::string> itemName() const;

    // Makes the file the program's entry: Type=Application, Name=<name>, Exec=<executable> quoted as one
    // argument, replacing whatever stood at its name; creates the folders (0700) it needs. False, with a log
    // line and the old file untouched, when executable is not an absolute UTF-8 path or the file cannot be
    // written.
    bool add(const std::string& executable) const;

    // Removes whatever stands at the file's name (a link itself, never its target). True when nothing
    // stands there afterwards, also when nothing stood there before; false with a log line otherwise.
    bool remove() const;

    // argument as one argument of an Exec value: in double quotes, with '"', '`', '$' and '\' preceded by a
    // backslash and '%' doubled, so no character of it can split it or be read as a field code. The key
    // file's own escaping (of '\' and line breaks) comes on top when the value is written.
    static std::string quoteExecArgument(const std::string& argument);

private:
    std::string fileName_;
    std::string name_;
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::autostart
