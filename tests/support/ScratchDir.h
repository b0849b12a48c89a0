#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tk880::test {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "tk880-test")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "cannot create a folder from " << tmpl;
        path_ = tmpl;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string at(const std::string& name) const { return (path_ / name).string(); }
    // A folder inside, created.
    std::filesystem::path subdir(const std::string& name) const
    {
        const std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace tk880::test
