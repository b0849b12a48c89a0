// The .deb: exactly what an install at /usr holds, its runtime dependencies, and programs that
// run from the unpacked package.

#include "DistSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;
using namespace tk880::test;

namespace {

bool found(const std::string& tool)
{
    return !tool.empty() && tool.find("NOTFOUND") == std::string::npos;
}

// Files of a `dpkg-deb -c` listing, "/"-rooted.
std::set<std::string> listedFiles(const std::string& listing)
{
    std::set<std::string> files;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == 'd')
            continue;
        const auto dot = line.find(" ./");
        if (dot != std::string::npos)
            files.insert(line.substr(dot + 2));
    }
    return files;
}

std::set<std::string> packageNames(const std::string& depends)
{
    std::set<std::string> names;
    std::istringstream in(depends);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto start = part.find_first_not_of(' ');
        const auto end = part.find_first_of(" (\n", start);
        names.insert(part.substr(start, end - start));
    }
    return names;
}

}  // namespace

TEST(DebPackage, HoldsTheUsrInstallWithItsRuntimeDependencies)
{
    if (!found(TK880_DPKG_DEB) || !found(TK880_CPACK))
        GTEST_SKIP() << "dpkg-deb or cpack is not installed (packages dpkg, cmake)";
    ScratchDir dir("tk880-deb");
    const std::string build = TK880_BUILD_DIR;
    const CliResult packed = runCli(TK880_CPACK, {"--config", build + "/CPackConfig.cmake", "-B", dir.at("out")},
                                    dir.path(), dir.path());
    ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;
    std::string deb;
    for (const auto& e : fs::directory_iterator(dir.path() / "out"))
        if (e.path().extension() == ".deb")
            deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << packed.out;

    // The same files as a staged install at /usr.
    setenv("DESTDIR", dir.at("stage").c_str(), 1);
    const CliResult staged = runCli(TK880_CMAKE, {"--install", build, "--prefix", "/usr"}, dir.path());
    unsetenv("DESTDIR");
    ASSERT_EQ(staged.exitCode, 0) << staged.err;
    const CliResult listing = runCli(TK880_DPKG_DEB, {"-c", deb}, dir.path());
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    const std::set<std::string> files = listedFiles(listing.out);
    EXPECT_EQ(files, filesBelow(dir.path() / "stage"));
    for (const char* f :
         {"/usr/bin/tk880", "/usr/bin/tk880-cli", "/usr/share/applications/tk880.desktop",
          "/usr/share/mime/packages/tk880.xml", "/usr/share/icons/hicolor/scalable/apps/tk880.svg",
          "/usr/share/icons/hicolor/48x48/apps/tk880.png",
          "/usr/share/ansible/collections/ansible_collections/tk880/gateway/galaxy.yml",
          "/usr/share/ansible/collections/ansible_collections/tk880/gateway/plugins/modules/"
          "tk880_config.py"})
        EXPECT_EQ(files.count(f), 1u) << f;

    const CliResult depends = runCli(TK880_DPKG_DEB, {"-f", deb, "Depends"}, dir.path());
    ASSERT_EQ(depends.exitCode, 0) << depends.err;
    const std::set<std::string> names = packageNames(depends.out);
    for (const char* p : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins"})
        EXPECT_EQ(names.count(p), 1u) << p << " missing from: " << depends.out;

    // Unpacked, the entry names the packaged program and the CLI runs.
    const CliResult unpacked = runCli(TK880_DPKG_DEB, {"-x", deb, dir.at("root")}, dir.path());
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    auto entry = desktopEntry(dir.path() / "root/usr/share/applications/tk880.desktop");
    EXPECT_EQ(entry["Exec"], "/usr/bin/tk880 %f");
    EXPECT_EQ(desktopEntry(dir.path() / "stage/usr/share/applications/tk880.desktop")["Exec"], "/usr/bin/tk880 %f");
    const CliResult run = runCli(dir.at("root") + "/usr/bin/tk880-cli",
                                 {"new", "--model", "KVS-600EN", "-o", dir.at("x.chg")}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(dir.at("x.chg")).substr(0, 8), std::string("\xC8\0\0\0\x05\0\0\0", 8));
}
