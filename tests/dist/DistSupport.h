#pragma once
// Reading installed trees: their files, desktop entries, PNG sizes and the MIME type they define.

#include "support/CliRunner.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace tk880::test {

// Every file (not folder) below `root`, as "/"-rooted paths relative to it.
inline std::set<std::string> filesBelow(const std::filesystem::path& root)
{
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory())
            files.insert("/" + std::filesystem::relative(e.path(), root).generic_string());
    return files;
}

// The keys of a desktop entry's main group.
inline std::map<std::string, std::string> desktopEntry(const std::filesystem::path& file)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(readFile(file));
    std::string line;
    bool main = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            main = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (main && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Width and height from a PNG's header; zeros when the file is no PNG.
inline std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& file)
{
    const std::string bytes = readFile(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The name of the type a shared-mime-info package defines.
inline std::string mimeTypeName(const std::filesystem::path& packageXml)
{
    const std::string xml = readFile(packageXml);
    std::smatch m;
    if (!std::regex_search(xml, m, std::regex("<mime-type\\s+type=\"([^\"]+)\"")))
        return {};
    return m[1];
}

inline bool listHas(const std::string& semicolonList, const std::string& item)
{
    std::istringstream in(semicolonList);
    std::string part;
    while (std::getline(in, part, ';'))
        if (part == item)
            return true;
    return false;
}

inline const std::vector<int>& iconSizes()
{
    static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

}  // namespace tk880::test
