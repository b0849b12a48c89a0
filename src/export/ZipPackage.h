#pragma once
// A zip container held in memory (libzip): parts are read and replaced by name, and the whole
// archive comes back as bytes, so the caller decides how it reaches the disk.

#include <list>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

namespace tk880 {

class ZipPackage {
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive in `bytes`, which must outlive this object. False with a reason when the
    // bytes are no zip archive.
    bool open(std::string_view bytes, std::string& error);

    bool contains(const std::string& name) const;
    // Reads a whole part; false with a reason when it is missing, larger than `maxSize` or
    // cannot be inflated.
    bool read(const std::string& name, std::string& data, std::string& error, size_t maxSize) const;
    // Replaces a part, or adds it when missing.
    bool write(const std::string& name, std::string data, std::string& error);
    void remove(const std::string& name);

    // The archive with every change; the package is closed afterwards.
    bool finish(std::string& bytes, std::string& error);

private:
    zip_source* source_ = nullptr;
    struct zip* archive_ = nullptr;
    std::list<std::string> pending_;  // data of written parts, kept until the archive is closed
};

}  // namespace tk880
