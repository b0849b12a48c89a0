// The installed MIME type names project files by their extension and, without one, by their
// first bytes; other files are not taken for projects.

#include "DistSupport.h"

#include <QByteArray>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace tk880::test;

namespace {

const fs::path kPrefix = TK880_PREFIX;

std::string newProject(const ScratchDir& dir, const std::string& model)
{
    const std::string out = dir.at(model + ".chg");
    const CliResult r = runCli(TK880_BUILD_CLI, {"new", "--model", model, "-o", out}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return readFile(out);
}

}  // namespace

TEST(ProjectMimeType, NamesProjectFilesByExtensionAndByContent)
{
    ScratchDir dir("tk880-mime");
    const fs::path installed = kPrefix / "share/mime/packages/tk880.xml";
    const std::string type = mimeTypeName(installed);
    ASSERT_FALSE(type.empty());

    // A MIME folder holding only the installed type, compiled as a desktop compiles it.
    const fs::path mime = dir.path() / "share/mime";
    fs::create_directories(mime / "packages");
    fs::copy_file(installed, mime / "packages/tk880.xml");
    // Only this folder, set before the first lookup: the database reads its folders once.
    setenv("XDG_DATA_DIRS", (dir.path() / "share").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "home").c_str(), 1);
    const std::string compiler = TK880_UPDATE_MIME_DATABASE;
    if (!compiler.empty() && compiler.find("NOTFOUND") == std::string::npos) {
        const CliResult r = runCli(compiler, {mime.string()}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");  // it warns about anything it does not understand
        EXPECT_TRUE(fs::is_regular_file(mime / "mime.cache"));
    }
    QMimeDatabase db;

    const std::string project = newProject(dir, "KV-610QT");
    std::string older = newProject(dir, "KVS-600EN");
    older[0] = 100;  // format version 100, DeviceType stays
    std::string shifted = project;
    shifted.insert(0, 1, '\0');  // the record tag one byte late

    struct Case {
        const char* name;
        std::string bytes;
        bool isProject;
    };
    const Case cases[] = {
        {"plant.chg", project, true},
        {"PLANT.CHG", "", true},   // the extension alone, in any case
        {"plant", project, true},  // no extension: the first bytes
        {"plant-600qt", newProject(dir, "KVS-600QT"), true},
        {"plant-v100", older, true},
        {"truncated", project.substr(0, 13), false},
        {"shifted", shifted, false},
        {"notes.txt", "FIELDBUS\n", false},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "files" / c.name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.bytes;
        const QString found = db.mimeTypeForFile(QString::fromStdString(file.string())).name();
        EXPECT_EQ(found.toStdString() == type, c.isProject) << c.name << ": " << found.toStdString();
        if (!c.bytes.empty()) {
            const QByteArray data(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
            EXPECT_EQ(db.mimeTypeForData(data).name().toStdString() == type, c.isProject) << c.name;
        }
    }
}
