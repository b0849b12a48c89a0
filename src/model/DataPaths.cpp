/*
 * Locates data files from the program's own path, reporting failures through error codes or an
 * empty result.
 */
#include "DataPaths.h"

#include <filesystem>

namespace tk880 {

std::string programDirectory()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::vector<std::string> dataDirectories(const std::string& programDir)
{
    const std::filesystem::path dir(programDir);
    // Normalising works on the text alone: /opt/x/bin gives /opt/x/share/tk880, whether or not
    // that folder exists.
    return {dir.string(), (dir / ".." / "share" / "tk880").lexically_normal().string()};
}

std::optional<std::string> findDataFile(const std::string& programDir, const std::string& name)
{
    for (const std::string& d : dataDirectories(programDir)) {
        const std::filesystem::path candidate = std::filesystem::path(d) / name;
        std::error_code ec;
        // A folder that is missing or cannot be read counts as not found.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return std::nullopt;
}

}  // namespace tk880
