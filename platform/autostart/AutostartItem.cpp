/*
 * Reads, writes and removes one autostart desktop entry through GLib's key-file parser, with plain
 * POSIX calls for the file itself. path() derives the entry's location from the configuration
 * folder on every call, so itemName, add and remove each start from it and stop when it comes back
 * empty. Reading passes through readEntryFile, which refuses links and oversized files, before any
 * parsing. Writing builds the whole key file in memory, writes it to a fresh temporary file beside
 * the entry and renames that over the name. The unique_ptr aliases below free each GLib object on
 * every early return.
 */
#include "platform/autostart/AutostartItem.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/fd/Descriptor.h"
#include "platform/fd/RegularFile.h"
#include "platform/process/UserAccount.h"

namespace platform::autostart {

namespace {

using fd::Descriptor;

// Folders made for the entry are the user's own.
constexpr int kFolderMode = 0700;

// Lets unique_ptr release a key file with g_key_file_free; the two deleters below follow the same
// pattern.
struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

// Frees a GError; itemName wraps the Hidden lookup's error in it so the error is released whether
// or not the key was found.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Releases strings GLib allocates, such as the result of g_key_file_get_string and the text of
// g_key_file_to_data, with g_free.
struct CharsFree {
    void operator()(gchar* text) const { g_free(text); }
};
using CharsPtr = std::unique_ptr<gchar, CharsFree>;

// The whole regular file at path, never through a link at its name; none when it is absent, a link, no
// regular file, larger than kMaxEntrySize or unreadable.
std::optional<std::string> readEntryFile(const std::string& path) {
    std::string text;
    // Any nonzero result from the reader becomes none, whatever the reason: callers only need to
    // tell the program's entry from everything else.
    if (fd::readRegularFile(path, AutostartItem::kMaxEntrySize, fd::LinkAtName::kRefuse, text) != 0) {
        return std::nullopt;
    }
    return text;
}

// Writes all of text to fd; 0 or the errno of the failed write.
int writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than asked; the loop resumes at written until all are out,
        // e.g. 100 bytes taken as 60 and then 40.
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        // An interrupted write is retried at the same offset instead of failing the whole entry.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        written += static_cast<size_t>(count);
    }
    return 0;
}

std::string folderOf(const std::string& path) {
    // Everything before the last slash, e.g. "/h/.config/autostart/x.desktop" gives
    // "/h/.config/autostart"; with no slash rfind gives npos and the whole string comes back.
    return path.substr(0, path.rfind('/'));
}

}  // namespace

AutostartItem::AutostartItem(std::string fileName, std::string name, logline::LogLine log)
    : fileName_(std::move(fileName)), name_(std::move(name)), log_(std::move(log)) {}

std::string AutostartItem::path() const {
    std::string config;
    // A nonzero result means no configuration folder; the empty path returned then is the signal
    // every caller checks before touching a file.
    if (process::readConfigDirectory(config) != 0) {
        return {};
    }
    return config + "/" + kFolderName + "/" + fileName_;
}

std::optional<std::string> AutostartItem::itemName() const {
    const std::string file = path();
    if (file.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> text = readEntryFile(file);
    if (!text) {
        return std::nullopt;
    }
    KeyFilePtr entry(g_key_file_new());
    // The text already read is parsed from memory rather than reloaded by name, so the parser
    // never opens the path and the link refusal of readEntryFile still holds.
    if (!g_key_file_load_from_data(entry.get(), text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    // A missing Name key gives a null string, and a different Name means another program's entry;
    // both give none.
    CharsPtr name(g_key_file_get_string(entry.get(), kGroup, "Name", nullptr));
    if (!name || name_ != name.get()) {
        return std::nullopt;
    }
    GError* error = nullptr;
    // Hidden counts only when it is present and a valid boolean: an error (key absent or not a
    // boolean) leaves the entry visible, just as Hidden=false does.
    const gboolean hidden = g_key_file_get_boolean(entry.get(), kGroup, "Hidden", &error);
    ErrorPtr hiddenError(error);
    if (hiddenError == nullptr && hidden) {
        return std::nullopt;
    }
    return name_;
}

bool AutostartItem::add(const std::string& executable) const {
    // Checked before any folder or file is made, so a refused path leaves the old entry exactly as
    // it was.
    if (executable.empty() || executable[0] != '/' ||
        !g_utf8_validate(executable.data(), static_cast<gssize>(executable.size()), nullptr)) {
        if (log_) {
            log_("Autostart entry not written: the program's path is no absolute UTF-8 path");
        }
        return false;
    }
    const std::string file = path();
    if (file.empty()) {
        if (log_) {
            log_("Autostart entry not written: no configuration folder");
        }
        return false;
    }
    const std::string folder = folderOf(file);
    // Creates every missing folder on the way with 0700; folders that already exist keep their
    // mode and count as success.
    if (g_mkdir_with_parents(folder.c_str(), kFolderMode) != 0) {
        if (log_) {
            log_("Autostart entry not written: cannot make " + folder + ": " + std::strerror(errno));
        }
        return false;
    }

    KeyFilePtr entry(g_key_file_new());
    g_key_file_set_string(entry.get(), kGroup, "Type", "Application");
    g_key_file_set_string(entry.get(), kGroup, "Name", name_.c_str());
    g_key_file_set_string(entry.get(), kGroup, "Exec", quoteExecArgument(executable).c_str());
    gsize length = 0;
    // length is the serialized size, and the text is passed on with it rather than by its
    // terminator.
    CharsPtr data(g_key_file_to_data(entry.get(), &length, nullptr));

    // A temporary file made anew (O_EXCL) and renamed over the name: whatever stood there, a link too, is
    // replaced and never written through.
    std::string temporary = folder + "/." + fileName_ + ".XXXXXX";
    // mkostemp replaces the six X's in place with a unique suffix, which is why temporary is a
    // mutable string; O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) {
        if (log_) {
            log_("Autostart entry not written: cannot create a file in " + folder + ": " +
                 std::strerror(errno));
        }
        return false;
    }
    // One error code is carried through write, fsync, close and rename in that order; each later
    // step runs only while nothing has failed, so the first failure is the one logged.
    int error = writeAll(out.get(), std::string(data.get(), length));
    // The data is flushed to disk before the rename, so the entry's name never comes to point at
    // contents not yet written.
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    // The close result is taken even after an earlier failure, so the descriptor is always closed,
    // but it replaces error only when nothing failed before.
    if (const int closeError = out.close(); error == 0) {
        error = closeError;
    }
    // rename swaps whatever stands at the name, a link included, in one step: readers see either
    // the old entry or the new one, never a half-written file.
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        if (log_) {
            log_("Autostart entry not written: " + file + ": " + std::strerror(error));
        }
        return false;
    }
    return true;
}

bool AutostartItem::remove() const {
    const std::string file = path();
    if (file.empty()) {
        if (log_) {
            log_("Autostart entry not removed: no configuration folder");
        }
        return false;
    }
    // ENOENT counts as success because the aim is that nothing stands at the name afterwards;
    // unlink removes a link itself, not its target.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        if (log_) {
            log_("Autostart entry not removed: " + file + ": " + std::strerror(errno));
        }
        return false;
    }
    return true;
}

std::string AutostartItem::quoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        // The four characters that keep a meaning inside double quotes get a backslash, while '%'
        // is doubled because field codes are read separately; e.g. "/a$%b" becomes "/a\$%%b" in
        // double quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace platform::autostart
