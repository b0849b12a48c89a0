#pragma once
// Where the program finds its data files (the workbook templates, the manual): in its own folder
// first (a build tree or an unpacked copy), then in ../share/tk880 beside it (an install under any
// prefix). Nothing depends on the working directory.

#include <optional>
#include <string>
#include <vector>

namespace tk880 {

// The folder of the running program (from /proc/self/exe); "." when the system cannot say.
std::string programDirectory();

// The folders searched for data files of a program living in `programDir`, in order.
std::vector<std::string> dataDirectories(const std::string& programDir);

// The first existing regular file `name` in those folders.
std::optional<std::string> findDataFile(const std::string& programDir, const std::string& name);

}  // namespace tk880
