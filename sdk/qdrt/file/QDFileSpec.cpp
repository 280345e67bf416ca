/*
 * Reads and edits path texts by splitting them at "/" into a PathModel of non-empty components.
 * The model flags a root first component (one ending in ":", or a path opening with "//") and a
 * final file name. Each query picks components, and each edit changes the model and joins it back,
 * so repeated separators never survive an edit. The file also finds the executable's path and the
 * home folder, resolves "." and ".." into absolute paths and compares paths. The process-wide
 * gKeepLeadingSeparator decides, for every later split, whether a single leading "/" stays on the
 * first component.
 */
#include "qdrt/file/QDFileSpec.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/ExecutablePath.h"
#include "platform/process/UserAccount.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDDirectory.h"
#include "qdrt/file/QDFile.h"

namespace {

// The executable's path must fit in this many bytes, terminator included.
constexpr size_t kProcessPathSize = 260;  // bytes

// Shared by every thread. True keeps a rootless path's single leading "/" on its first component;
// false drops it, so "/usr/a" joins back as "usr/a".
std::atomic<bool> gKeepLeadingSeparator{true};

// A path split into its components.
struct PathModel {
    std::vector<std::string> components;  // the non-empty pieces; the first may carry "/" or "//"
    bool hasRoot = false;                 // the first component is a root (c:, smb:, //server)
    bool hasFileName = false;             // the last component is a file name

    // For "//server/share/f" the components are "//server", "share" and "f" with both flags set,
    // so rootCount is 1 and directoryEnd is 2.
    size_t rootCount() const { return hasRoot ? 1 : 0; }
    // The end of the directory components: the file name, or the end.
    size_t directoryEnd() const { return components.size() - (hasFileName ? 1 : 0); }
    // A root alone, such as c:, has no last component.
    bool hasLastComponent() const { return components.size() > rootCount(); }
};

// With asDirectory the last component never counts as a file name.
PathModel split(const char* path, bool asDirectory) {
    PathModel model;
    const size_t length = std::strlen(path);
    size_t index = 0;
    while (index < length) {
        while (index < length && path[index] == '/') {
            ++index;
        }
        const size_t start = index;
        while (index < length && path[index] != '/') {
            ++index;
        }
        if (index > start) {
            model.components.emplace_back(path + start, index - start);
        }
    }
    // Trace: "/usr/lib/a.txt" gives "usr", "lib" and "a.txt". While the flag keeps separators, the
    // first becomes "/usr" and hasFileName is set, so join gives back the same text. An empty
    // path, or "/" alone, has no components.
    if (!model.components.empty()) {
        std::string& first = model.components.front();
        const bool startsWithTwoSeparators = length >= 2 && path[0] == '/' && path[1] == '/';
        // Only a "//" root gets its separators put back here; a root such as c: gets its "/" from
        // joinFolders.
        model.hasRoot = first.back() == ':' || startsWithTwoSeparators;
        if (startsWithTwoSeparators) {
            first.insert(0, "//");
        } else if (!model.hasRoot && path[0] == '/' && gKeepLeadingSeparator.load()) {
            first.insert(0, "/");
        }
    }
    const bool endsWithSeparator = length > 0 && path[length - 1] == '/';
    // A final "/" or asDirectory makes the last component a folder, and a lone root is never a
    // file name.
    model.hasFileName = !asDirectory && !endsWithSeparator && model.components.size() > model.rootCount();
    return model;
}

// The components from first to end, each followed by "/".
std::string joinFolders(const PathModel& model, size_t first, size_t end) {
    // Each component gets a "/" after it, so a directory part always ends with one, as in
    // "c:/dir/".
    std::string text;
    for (size_t index = first; index < end; ++index) {
        text += model.components[index];
        text += '/';
    }
    return text;
}

std::string join(const PathModel& model) {
    std::string text = joinFolders(model, 0, model.directoryEnd());
    if (model.hasFileName) {
        text += model.components.back();
    }
    return text;
}

// A file name split at its last ".": base and extension, the dot in neither.
struct NameParts {
    std::string base;       // before the last "."; the whole name without one
    std::string extension;  // after the last "."; empty without one
};

NameParts splitName(const std::string& name) {
    // ".bashrc" gives base "" and extension "bashrc"; "a.tar.gz" gives "a.tar" and "gz".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {name, std::string()};
    }
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string joinName(const NameParts& parts) {
    // An empty extension drops the dot, so "a." rejoins as "a".
    return parts.extension.empty() ? parts.base : parts.base + "." + parts.extension;
}

std::string partOf(uint32_t part, const PathModel& model) {
    const std::string fileName = model.hasFileName ? model.components.back() : std::string();
    switch (part) {
        case QDFileSpec::kPartRoot:
            // The root part keeps its separator: "c:/" or "//server/".
            return model.hasRoot ? model.components.front() + "/" : std::string();
        case QDFileSpec::kPartDirectory:
            // For a rootless path the first folder keeps its leading "/", so "/usr/lib/a.txt"
            // gives "/usr/lib/".
            return joinFolders(model, model.rootCount(), model.directoryEnd());
        case QDFileSpec::kPartName:
            return splitName(fileName).base;
        case QDFileSpec::kPartExtension:
            return splitName(fileName).extension;
        case QDFileSpec::kPartFileName:
            return fileName;
        case QDFileSpec::kPartDirectoryWithRoot:
            return joinFolders(model, 0, model.directoryEnd());
        case QDFileSpec::kPartLastComponent:
            // Unlike the file name, the last component may be a folder.
            return model.hasLastComponent() ? model.components.back() : std::string();
        default:
            return std::string();
    }
}

// The root and the directories of a replacement are read as a directory path.
bool readsAsDirectory(uint32_t part) {
    // Read this way, "x/y" has two folders and no file name, so replaceFolders takes both.
    return part == QDFileSpec::kPartRoot || part == QDFileSpec::kPartDirectory ||
           part == QDFileSpec::kPartDirectoryWithRoot;
}

// The file name after a change to it; an empty one leaves the path naming its folder.
void setFileName(PathModel& model, const std::string& name) {
    // Dropping the component leaves a folder path that ends with "/" when joined.
    if (name.empty()) {
        model.components.pop_back();
        model.hasFileName = false;
    } else {
        model.components.back() = name;
    }
}

// The part of a path read as a file path; an empty part is the whole text for the extension and 2005
// for the others.
QDResult extractPart(uint32_t part, const char* path, std::string& out) {
    // Example: the extension of "readme" is empty, so the text becomes "readme" itself. This lets
    // setPathPart take a bare "txt" as an extension, while a bare "x" has no directory and gives
    // 2005.
    std::string text = partOf(part, split(path, false));
    if (text.empty()) {
        if (part != QDFileSpec::kPartExtension) {
            return QD_ERROR_OCCURRED(QDError::eBadParameter);
        }
        text = path;
    }
    out = std::move(text);
    return QDError::eNoError;
}

QDResult assignPath(QDString& path, const std::string& text) {
    QDResult result = path.assign(text.c_str(), text.size());
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return QDError::eNoError;
}

// Replaces the folders from first to the file name with the replacement's own folders.
void replaceFolders(PathModel& model, size_t first, const PathModel& replacement, size_t replacementFirst) {
    // directoryEnd is read before the erase, since both iterators are made before the call.
    // Example: "/a/b/f.txt" with the directory replacement "x/y" becomes "x/y/f.txt".
    model.components.erase(model.components.begin() + static_cast<ptrdiff_t>(first),
                           model.components.begin() + static_cast<ptrdiff_t>(model.directoryEnd()));
    model.components.insert(
        model.components.begin() + static_cast<ptrdiff_t>(first),
        replacement.components.begin() + static_cast<ptrdiff_t>(replacementFirst),
        replacement.components.begin() + static_cast<ptrdiff_t>(replacement.directoryEnd()));
}

}  // namespace

QDResult QDFileSpec::getProcessPath(QDString& path) {
    char buffer[kProcessPathSize];
    if (platform::process::readExecutablePath(buffer, sizeof(buffer)) != 0) {
        // path is emptied on every failure.
        path.setEmpty();
        return QD_ERROR_OCCURRED(QDError::eSomeError);
    }
    QDResult result = path.assign(buffer);
    if (result._isQDResultError()) {
        path.setEmpty();
        return QD_ERROR_RETURNED(result);
    }
    return QDError::eNoError;
}

QDString QDFileSpec::getProcessRelativePath(const char* name) {
    QDString processPath;
    (void)getProcessPath(processPath);  // an unknown executable leaves the name on its own
    // For /opt/app/bin/tool this gives /opt/app/bin/, so name is appended after the separator.
    QDString path = getPathPart(kPartDirectoryWithRoot, processPath);
    path += name;
    return path;
}

QDString QDFileSpec::getHomeDirectory() {
    std::string home;
    if (platform::process::readHomeDirectory(home) != 0) {
        return QDString();
    }
    // A lone "/" keeps its separator, and any longer home text loses one trailing "/".
    if (home.size() >= 2 && home.back() == '/') {
        home.pop_back();
    }
    return QDString(home);
}

QDString QDFileSpec::getPathPart(uint32_t part, const QDString& path) {
    // A missing part is an empty text here; extractPathPart reports it as an error instead.
    return QDString(partOf(part, split(path.c_str(), false)));
}

QDResult QDFileSpec::extractPathPart(uint32_t part, const QDString& path, QDString& out) {
    std::string text;
    QD_RETURN_IF_ERROR(extractPart(part, path.c_str(), text));
    return assignPath(out, text);
}

QDResult QDFileSpec::setPathPart(uint32_t part, QDString& path, const QDString& replacement) {
    std::string replacementPart;
    // The replacement must have the part as a path of its own (a lone "x" has no directory); its
    // components are then taken as those of a directory path.
    QD_RETURN_IF_ERROR(extractPart(part, replacement.c_str(), replacementPart));
    // Root and directory replacements are split as folder paths, so their last component counts as
    // a folder.
    const PathModel replacementModel = split(replacement.c_str(), readsAsDirectory(part));
    PathModel model = split(path.c_str(), false);
    switch (part) {
        case kPartRoot:
            // The root is only swapped, never added, so both paths need one.
            if (!model.hasRoot) {
                return QD_ERROR_OCCURRED(QDError::eNotFound);
            }
            if (!replacementModel.hasRoot) {
                return QD_ERROR_OCCURRED(QDError::eBadParameter);
            }
            model.components.front() = replacementModel.components.front();
            break;
        case kPartDirectory:
            replaceFolders(model, model.rootCount(), replacementModel, replacementModel.rootCount());
            break;
        case kPartDirectoryWithRoot:
            // A rootless replacement is allowed only while leading separators are kept, since
            // "/x/" then carries its "/" in its first component.
            if (!replacementModel.hasRoot && !gKeepLeadingSeparator.load()) {
                return QD_ERROR_OCCURRED(QDError::eBadParameter);
            }
            replaceFolders(model, 0, replacementModel, 0);
            // The path's root state follows the replacement: "c:/d/" over "/a/f" gives "c:/d/f".
            model.hasRoot = replacementModel.hasRoot;
            break;
        case kPartName:
        case kPartExtension: {
            if (!model.hasFileName) {
                return QD_ERROR_OCCURRED(QDError::eNotFound);
            }
            QDString name(model.components.back());
            // allowAdd lets a name without an extension gain one, so "a" with the extension "txt"
            // becomes "a.txt".
            QD_RETURN_IF_ERROR(replaceNamePart(part, name, QDString(replacementPart), true));
            model.components.back() = name.c_str();
            break;
        }
        case kPartFileName:
            if (!model.hasFileName) {
                return QD_ERROR_OCCURRED(QDError::eNotFound);
            }
            // Only the replacement's own file name is used, so "x/b.txt" contributes "b.txt".
            model.components.back() = replacementPart;
            break;
        case kPartLastComponent:
            if (!model.hasLastComponent()) {
                return QD_ERROR_OCCURRED(QDError::eNotFound);
            }
            model.components.back() = replacementPart;
            break;
        default:
            return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return assignPath(path, join(model));
}

QDResult QDFileSpec::removePathPart(uint32_t part, QDString& path) {
    PathModel model = split(path.c_str(), false);
    // Every missing part, an unknown part included, gives 2008.
    const auto missing = [] { return QD_ERROR_OCCURRED(QDError::eNotFound); };
    switch (part) {
        case kPartRoot:
            if (!model.hasRoot) {
                return missing();
            }
            model.components.erase(model.components.begin());
            model.hasRoot = false;
            break;
        case kPartDirectory:
        case kPartDirectoryWithRoot: {
            // kPartDirectoryWithRoot erases the root as well.
            const size_t first = part == kPartDirectory ? model.rootCount() : 0;
            if (model.directoryEnd() <= first) {
                return missing();
            }
            model.components.erase(model.components.begin() + static_cast<ptrdiff_t>(first),
                                   model.components.begin() + static_cast<ptrdiff_t>(model.directoryEnd()));
            if (first == 0) {
                model.hasRoot = false;
            }
            break;
        }
        case kPartName:
        case kPartExtension: {
            if (!model.hasFileName) {
                return missing();
            }
            NameParts name = splitName(model.components.back());
            std::string& removed = part == kPartName ? name.base : name.extension;
            // A name without a dot has no extension to remove, and ".txt" has no base to remove.
            if (removed.empty()) {
                return missing();
            }
            removed.clear();
            // Without its base the name keeps its dot: a.txt becomes .txt.
            setFileName(model,
                        part == kPartName && !name.extension.empty() ? "." + name.extension : name.base);
            break;
        }
        case kPartFileName:
            if (!model.hasFileName) {
                return missing();
            }
            // Removing the file name leaves the folder path, so "/a/f.txt" becomes "/a/".
            setFileName(model, std::string());
            break;
        case kPartLastComponent:
            if (!model.hasLastComponent()) {
                return missing();
            }
            // The last component goes whether it is a file or a folder: "/a/b/" becomes "/a/".
            model.components.pop_back();
            model.hasFileName = false;
            break;
        default:
            return missing();
    }
    return assignPath(path, join(model));
}

QDResult QDFileSpec::replaceNamePart(uint32_t part, QDString& fileName, const QDString& replacement,
                                     bool allowAdd) {
    if (part != kPartName && part != kPartExtension) {
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    NameParts name = splitName(fileName.c_str());
    // Without allowAdd an extension is only replaced, never added.
    if (part == kPartExtension && name.extension.empty() && !allowAdd) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    // A dot-file name such as ".profile" has no base to replace.
    if (part == kPartName && name.base.empty()) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    (part == kPartName ? name.base : name.extension) = replacement.c_str();
    return assignPath(fileName, joinName(name));
}

QDResult QDFileSpec::appendSeparator(QDString& path) {
    if (path.endsWith("/") != QDStatus::eYes) {
        QD_RETURN_IF_ERROR(path.append("/"));
    }
    return QDError::eNoError;
}

QDResult QDFileSpec::collapseSeparators(QDString& path) {
    uint64_t length = 0;
    // Repeats until a pass leaves the length unchanged, so a run of any length ends as one "/". A
    // leading "//" of a share root is collapsed as well.
    do {
        length = path.getLength();
        QD_RETURN_IF_ERROR(path.replaceAll("//", "/"));
    } while (path.getLength() != length);
    return QDError::eNoError;
}

QDResult QDFileSpec::makeAbsolute(QDString& path) {
    if (path.isEmpty() == QDStatus::eYes) {
        return QD_ERROR_OCCURRED(QDError::eBadFormat);
    }
    std::string text = path.c_str();
    if (text[0] != '/') {
        QDString current;
        QD_RETURN_IF_ERROR(QDDirectory::getCurrentDirectory(current));
        text.insert(0, current.c_str());
    }
    // A leading "//" is kept as a two-character root; any other path keeps one "/".
    const size_t rootLength = text.size() >= 2 && text[1] == '/' ? 2 : 1;
    std::vector<std::string> components;
    size_t index = rootLength;
    while (index < text.size()) {
        const size_t end = std::min(text.find('/', index), text.size());
        const std::string component = text.substr(index, end - index);
        index = end + 1;
        // Empty components, from repeated or final separators, are dropped along with ".".
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            // A ".." above the root gives eBadFormat instead of staying at the root.
            if (components.empty()) {
                return QD_ERROR_OCCURRED(QDError::eBadFormat);
            }
            components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    // Trace: "/a/./b/../c/" keeps "a" and "c" and gives "/a/c"; a final separator is never kept.
    std::string absolute = text.substr(0, rootLength);
    for (size_t component = 0; component < components.size(); ++component) {
        if (component > 0) {
            absolute += '/';
        }
        absolute += components[component];
    }
    return assignPath(path, absolute);
}

uint32_t QDFileSpec::comparePaths(const QDString& a, const QDString& b) {
    // Both paths must exist, otherwise the answer is 0. An empty path gets 2021 rather than eNo
    // from exists, so it reaches the length test.
    if (QDFile::exists(a).getCode() == QDStatus::eNo || QDFile::exists(b).getCode() == QDStatus::eNo) {
        return 0;
    }
    const size_t lengthA = a.getLength();
    const size_t lengthB = b.getLength();
    if ((lengthA == 0) != (lengthB == 0)) {
        return 0;
    }
    // The answer is 1 for texts equal ignoring case, 3 when b is a case-blind text prefix of a, 2
    // when a is one of b, and 0 otherwise. Prefixes are compared on text, not components:
    // "/tmp/ab" against "/tmp/a" gives 3.
    if (lengthA == lengthB) {
        return strcasecmp(a.c_str(), b.c_str()) == 0 ? 1 : 0;
    }
    if (lengthA > lengthB) {
        return strncasecmp(a.c_str(), b.c_str(), lengthB) == 0 ? 3 : 0;
    }
    return strncasecmp(b.c_str(), a.c_str(), lengthA) == 0 ? 2 : 0;
}

void QDFileSpec::setKeepLeadingSeparator(bool keep) {
    // Takes effect on every later split in every thread; models already split keep their
    // components.
    gKeepLeadingSeparator.store(keep);
}

bool QDFileSpec::getKeepLeadingSeparator() {
    return gKeepLeadingSeparator.load();
}
