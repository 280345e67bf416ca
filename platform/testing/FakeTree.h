// Test helper: a private folder tree under the system's temporary folder, for fake sysfs and procfs roots
// and for file tests. Made empty on construction, removed with everything in it on destruction. Paths
// given to the operations are relative to the root; parent folders are made as needed. Header-only: it
// is for test programs, never for the library.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::testing {

class FakeTree {
public:
    FakeTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qdtree-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = buffer.data();
    }
    ~FakeTree() {
        std::error_code ignored;
        // Read-only folders would stop the removal of their entries.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(root_, ignored);
    }
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;

    // The root, without a final "/".
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // A file holding exactly content.
    void writeFile(const std::string& relative, const std::string& content) const {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream << content;
    }
    void makeFolder(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
    }
    // A symbolic link at relative pointing at target, which is taken as it is.
    void makeLink(const std::string& relative, const std::string& target) const {
        const std::filesystem::path link = path(relative);
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
    }

private:
    std::string root_;
};

}  // namespace platform::testing
