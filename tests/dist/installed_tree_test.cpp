// The tree `cmake --install --prefix` leaves: the programs run from it, find their data beside
// it, and the desktop entry opens project files in the installed program.

#include "DistSupport.h"

#include "model/DataPaths.h"
#include "model/State.h"

#include "export/WorkbookExport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace tk880;
using namespace tk880::test;

namespace {

// Each test here works on the tree under this compiled-in prefix and none of them runs the
// install, so the tree has to be in place before the test program starts.
const fs::path kPrefix = TK880_PREFIX;

// The simulator is expected only when the build tree holds one: a build without it still passes,
// while one that was built but not installed fails the checks below.
std::vector<std::string> programs()
{
    std::vector<std::string> names = {"tk880", "tk880-cli"};
    if (fs::exists(fs::path(TK880_BUILD_DIR) / "bin" / "tk880-sim"))
        names.push_back("tk880-sim");
    return names;
}

}  // namespace

TEST(InstalledTree, HoldsTheProgramsTheDesktopEntryTheMimeTypeAndTheIcons)
{
    for (const std::string& name : programs()) {
        const fs::path p = kPrefix / "bin" / name;
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
        // access() answers for the user running the test, so this is about being able to start the
        // program, not just about a mode bit being set.
        EXPECT_EQ(access(p.c_str(), X_OK), 0) << p << " is not executable";
    }
    for (const char* rel : {"share/applications/tk880.desktop", "share/mime/packages/tk880.xml",
                            "share/icons/hicolor/scalable/apps/tk880.svg", "lib/wireshark/plugins/tk880.lua"})
        EXPECT_TRUE(fs::is_regular_file(kPrefix / rel)) << rel;
    for (int size : iconSizes()) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const fs::path png = kPrefix / "share/icons/hicolor" / dir / "apps/tk880.png";
        // The folder name and the picture must agree: for size 48 the file is in 48x48/apps and
        // its own header has to say 48 by 48.
        const auto n = static_cast<std::uint32_t>(size);
        EXPECT_EQ(pngSize(png), std::make_pair(n, n)) << png;
    }
}

TEST(InstalledTree, DesktopEntryOpensProjectFilesInTheInstalledProgram)
{
    const fs::path file = kPrefix / "share/applications/tk880.desktop";
    auto entry = desktopEntry(file);
    const std::string program = (kPrefix / "bin" / "tk880").string();
    EXPECT_EQ(entry["Type"], "Application");
    // The entry names the program by its full path, so starting it does not depend on PATH. The
    // desktop replaces %f with one file path, or with nothing when no file was opened.
    EXPECT_EQ(entry["Exec"], program + " %f");
    EXPECT_EQ(entry["TryExec"], program);
    EXPECT_EQ(entry["Icon"], "tk880");
    // The type name is read from the installed XML instead of being written here, so renaming it
    // in only one of the two files makes the check fail.
    const std::string type = mimeTypeName(kPrefix / "share/mime/packages/tk880.xml");
    ASSERT_FALSE(type.empty());
    EXPECT_TRUE(listHas(entry["MimeType"], type)) << entry["MimeType"];
    EXPECT_FALSE(entry["Comment"].empty());
    EXPECT_FALSE(entry["Comment[zh_CN]"].empty());
    EXPECT_NE(entry["Comment"], entry["Comment[zh_CN]"]);
    EXPECT_FALSE(entry["Name[zh_CN]"].empty());

    const std::string validator = TK880_DESKTOP_FILE_VALIDATE;
    // CMake leaves a value ending in NOTFOUND for a tool it did not find. The skip comes after the
    // checks above, which have already run and still count.
    if (validator.empty() || validator.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    ScratchDir io("tk880-validate");
    const CliResult r = runCli(validator, {file.string()}, io.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The validator can print warnings and still exit with 0, so silence is checked as well.
    EXPECT_EQ(r.out + r.err, "");
}

TEST(InstalledTree, CliRunsFromThePrefixAsFromTheBuild)
{
    ScratchDir dir("tk880-installed-cli");
    const CliResult installed =
        runCli((kPrefix / "bin/tk880-cli").string(),
               {"new", "--model", "KVS-600QT", "-o", dir.at("installed.chg")}, dir.path());
    const CliResult built =
        runCli(TK880_BUILD_CLI, {"new", "--model", "KVS-600QT", "-o", dir.at("built.chg")}, dir.path());
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const std::string bytes = readFile(dir.at("installed.chg"));
    // Two empty or cut-off files would compare equal below, so the size is checked first. The
    // comparison also requires that `new` writes nothing that differs between runs, such as a time
    // or the output path.
    EXPECT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes, readFile(dir.at("built.chg")));
}

TEST(InstalledTree, ProgramsCarryNoPathIntoTheBuildTree)
{
    const std::string readelf = TK880_READELF;
    if (readelf.empty() || readelf.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "readelf is not installed (package binutils)";
    ScratchDir io("tk880-readelf");
    for (const std::string& name : programs()) {
        const CliResult r = runCli(readelf, {"-d", (kPrefix / "bin" / name).string()}, io.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A dynamic section that lists libraries shows that readelf really printed one. Without
        // this, empty output would pass the next check, which looks for the build folder in
        // entries such as RUNPATH.
        EXPECT_NE(r.out.find("NEEDED"), std::string::npos) << name;
        EXPECT_EQ(r.out.find(TK880_BUILD_DIR), std::string::npos) << name << ":\n" << r.out;
    }
}

TEST(InstalledTree, DataFilesAreFoundFromTheInstalledPrograms)
{
    const fs::path bin = kPrefix / "bin";
    const fs::path data = kPrefix / "share/tk880";
    // The data files installed so far (templates, the manual), each found in share/tk880.
    if (fs::is_directory(data)) {
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.is_regular_file()) {  // folders (the manual's pages) are looked up by their files
                // The lookup starts from the program's folder, and the paths are compared as text:
                // a result spelled with bin/.. would fail even though it leads to the same file.
                EXPECT_EQ(findDataFile(bin.string(), e.path().filename().string()), e.path().string());
            }
        }
        if (fs::is_directory(data / "manual")) {
            EXPECT_EQ(findDataFile(bin.string(), "manual/index.html"),
                      (data / "manual" / "index.html").string());
        }
    }

    // And a file placed there now, so the layout is checked even before any data file exists.
    const bool made = fs::create_directories(data);
    // The process number keeps test runs that share the prefix from removing each other's probe.
    const std::string name = "probe-" + std::to_string(getpid()) + ".txt";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the lookup.
    std::ofstream(data / name) << "probe";
    EXPECT_EQ(findDataFile(bin.string(), name), (data / name).string());
    // The probe has to go first, because fs::remove deletes a folder only when it is empty. The
    // folder itself goes only if this test created it, which leaves an installed one alone.
    fs::remove(data / name);
    if (made)
        fs::remove(data);
}

TEST(InstalledTree, ExportModuleIsLoadedFromWhereTheInstalledProgramLooks)
{
    if (std::string(TK880_BIN_TO_MODULE).empty())
        GTEST_SKIP() << "this build has no workbook export";
    // The program loads the workbook export at the first export, from this folder beside it.
    const fs::path module = kPrefix / "bin" / TK880_BIN_TO_MODULE / "libtk880-export.so";
    ASSERT_TRUE(fs::is_regular_file(module)) << module;
    // RTLD_NOW resolves the module's functions at once, so a missing library or symbol fails here
    // with a message and not in the middle of the export.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Export = bool (*)(const State*, const TemplateFolders*, const std::string*, std::string*);
    // dlsym returns an untyped pointer, so the compiler cannot compare Export with the module's
    // function. A change to that function's parameters has to be repeated in the alias by hand.
    auto exportWorkbook = reinterpret_cast<Export>(dlsym(handle, "tk880_export_workbook"));
    ASSERT_NE(exportWorkbook, nullptr);
    EXPECT_NE(dlsym(handle, "tk880_default_user_template_dir"), nullptr);

    // It writes the workbook from the installed templates.
    State state;
    chooseModel(state.model, state.flags, ModelChoice::Kvs600qt);
    state.store().reset(state.model, state.flags);
    ScratchDir dir("tk880-installed-export");
    const TemplateFolders folders{"", (kPrefix / "bin").string()};
    const std::string out = dir.at("out.xlsx");
    std::string error;
    EXPECT_TRUE(exportWorkbook(&state, &folders, &out, &error)) << error;
    // An .xlsx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(readFile(out).substr(0, 2), "PK");
    // exportWorkbook points into the module and must not be called after this.
    dlclose(handle);

    // The installed tk880-cli's export finds the same module (its other commands never load it).
    const std::string project = dir.at("p.chg");
    const std::string cli = (kPrefix / "bin/tk880-cli").string();
    ASSERT_EQ(runCli(cli, {"new", "--model", "KVS-600QT", "-o", project}, dir.path()).exitCode, 0);
    const CliResult r = runCli(cli, {"export", project, "-o", dir.at("cli.xlsx")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir.at("cli.xlsx")).substr(0, 2), "PK");
}
