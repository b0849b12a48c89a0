// The .deb: exactly what an install at /usr holds, its runtime dependencies, and programs that
// run from the unpacked package.

#include "DistSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace tk880::test;

namespace {

// Tool paths are compiled in from CMake, which may leave them empty or ending in NOTFOUND. This
// looks at the text only and does not check that the file still exists.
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
        // Lines starting with 'd' are folders. They are left out because the result is compared
        // with a list of files.
        if (line.empty() || line.front() == 'd')
            continue;
        // In "-rwxr-xr-x root/root 900 ... ./usr/bin/tk880" the match is at the space before the
        // dot. Skipping two characters leaves "/usr/bin/tk880", and since the rest of the line is
        // taken whole, names with spaces survive.
        const auto dot = line.find(" ./");
        if (dot != std::string::npos)
            files.insert(line.substr(dot + 2));
    }
    return files;
}

// Reduces a Depends field to bare names: "libc6 (>= 2.38), libqt6gui6" gives libc6 and libqt6gui6.
// Version limits are dropped, and of alternatives such as "a | b" only the first is kept.
std::set<std::string> packageNames(const std::string& depends)
{
    std::set<std::string> names;
    std::istringstream in(depends);
    std::string part;
    while (std::getline(in, part, ',')) {
        const auto start = part.find_first_not_of(' ');
        // The newline is among the stops because the last name is followed by the end of
        // dpkg-deb's output. If no stop is found, the length is still large enough for substr to
        // take the rest.
        const auto end = part.find_first_of(" (\n", start);
        names.insert(part.substr(start, end - start));
    }
    return names;
}

// The .deb, built once for the tests of this file, and its contents unpacked beside it.
class DebPackage : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the fixture. It reports nothing itself:
    // any failure leaves deb_ empty, and SetUp turns that into a failure of each test, with
    // cpack's output as the reason.
    static void SetUpTestSuite()
    {
        if (!found(TK880_DPKG_DEB) || !found(TK880_CPACK))
            return;
        dir_ = new ScratchDir("tk880-deb");
        const std::string build = TK880_BUILD_DIR;
        // The package is written below the scratch folder, which keeps it out of the build tree
        // and lets it be removed with the rest.
        const CliResult packed =
            runCli(TK880_CPACK, {"--config", build + "/CPackConfig.cmake", "-B", dir_->at("out")},
                   dir_->path(), dir_->path());
        packError_ = packed.out + packed.err;
        if (packed.exitCode != 0)
            return;
        for (const auto& e : fs::directory_iterator(dir_->path() / "out"))
            if (e.path().extension() == ".deb")
                deb_ = e.path().string();
        // -x only unpacks the files, so it needs no root rights and runs none of the package's
        // scripts. A package that cannot be unpacked is treated like one that was not built.
        if (!deb_.empty() &&
            runCli(TK880_DPKG_DEB, {"-x", deb_, dir_->at("root")}, dir_->path()).exitCode != 0)
            deb_.clear();
    }
    static void TearDownTestSuite()
    {
        // dir_ is still null when the tools were not found, and deleting null does nothing.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        // Missing tools skip the test, but a package that failed to build fails it. This check
        // must come first, as deb_ is empty in both cases.
        if (!found(TK880_DPKG_DEB) || !found(TK880_CPACK))
            GTEST_SKIP() << "dpkg-deb or cpack is not installed (packages dpkg, cmake)";
        ASSERT_FALSE(deb_.empty()) << "no package was built: " << packError_;
    }
    // Usable only once SetUp has passed: a non-empty deb_ means that dir_ was set.
    static const ScratchDir& dir() { return *dir_; }
    static fs::path root() { return dir_->path() / "root"; }

    // Static because GoogleTest makes a new fixture object for each test, while the package is
    // built once for all of them.
    static ScratchDir* dir_;
    static std::string deb_;
    static std::string packError_;
};
ScratchDir* DebPackage::dir_ = nullptr;
std::string DebPackage::deb_;
std::string DebPackage::packError_;

}  // namespace

TEST_F(DebPackage, HoldsTheUsrInstallWithItsRuntimeDependencies)
{
    // This local hides the fixture's dir(). The staged install goes here, and root() still leads
    // to the unpacked package.
    ScratchDir dir("tk880-deb-stage");
    const std::string build = TK880_BUILD_DIR;
    const std::string deb = deb_;

    // The same files as a staged install at /usr.
    setenv("DESTDIR", dir.at("stage").c_str(), 1);
    // CMake puts DESTDIR in front of the prefix: files land in stage/usr, while paths written into
    // them, such as the Exec line, still say /usr.
    const CliResult staged = runCli(TK880_CMAKE, {"--install", build, "--prefix", "/usr"}, dir.path());
    // Cleared before the result is checked, since a failed ASSERT leaves the test and later
    // installs in this process would inherit the variable.
    unsetenv("DESTDIR");
    ASSERT_EQ(staged.exitCode, 0) << staged.err;
    const CliResult listing = runCli(TK880_DPKG_DEB, {"-c", deb}, dir.path());
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    const std::set<std::string> files = listedFiles(listing.out);
    // Comparing whole sets catches a file missing from the package as well as one that only the
    // package has.
    EXPECT_EQ(files, filesBelow(dir.path() / "stage"));
    // The comparison above would also hold if both sides lacked a file, so the important ones are
    // named.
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
    // Qt loads its platform plugin at run time, so qt6-qpa-plugins would not follow from the
    // libraries the program is linked with.
    for (const char* p :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins"})
        EXPECT_EQ(names.count(p), 1u) << p << " missing from: " << depends.out;

    // Unpacked, the entry names the packaged program and the CLI runs.
    auto entry = desktopEntry(root() / "usr/share/applications/tk880.desktop");
    EXPECT_EQ(entry["Exec"], "/usr/bin/tk880 %f");
    EXPECT_EQ(desktopEntry(dir.path() / "stage/usr/share/applications/tk880.desktop")["Exec"],
              "/usr/bin/tk880 %f");
    const CliResult run = runCli((root() / "usr/bin/tk880-cli").string(),
                                 {"new", "--model", "KVS-600EN", "-o", dir.at("x.chg")}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The length is given because the text contains zero bytes: without it the string would end
    // after \xC8 and hold one byte instead of eight.
    EXPECT_EQ(readFile(dir.at("x.chg")).substr(0, 8), std::string("\xC8\0\0\0\x05\0\0\0", 8));
}

namespace {

std::string gunzip(const fs::path& file, const fs::path& io)
{
    // -dc writes the text to standard output and leaves the packaged file as it is.
    const CliResult r = runCli("/bin/gzip", {"-dc", file.string()}, io);
    EXPECT_EQ(r.exitCode, 0) << file << r.err;
    return r.out;
}

// A manual page's text with roff's escaped hyphens made plain and its break points (\:) taken out.
std::string plainRoff(std::string page)
{
    // Only the backslash is erased, so "\-\-help" becomes "--help". The search goes on from the
    // same place, and each pass shortens the text, so the loop ends.
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    for (size_t at = page.find("\\:"); at != std::string::npos; at = page.find("\\:", at))
        page.erase(at, 2);
    return page;
}

std::set<std::string> optionsIn(const std::string& text)
{
    std::set<std::string> options;
    // An option counts only at the start or after white space, '[' or '|', so the hyphen in
    // "to-json" is not taken for one. "[-o FILE|--json]" gives -o and --json.
    const std::regex option("(^|[\\s\\[|])(--?[a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

}  // namespace

TEST_F(DebPackage, IsLintianCleanWithItsDocuments)
{
    if (!found(TK880_LINTIAN))
        GTEST_SKIP() << "lintian is not installed (scripts/setup.sh installs it)";
    // Overrides the package ships are applied by lintian itself; whatever is left is reported.
    const CliResult lint =
        runCli(TK880_LINTIAN, {"--fail-on", "error,warning", "--info", deb_}, dir().path());
    std::string findings;
    std::istringstream lines(lint.out);
    // Keeps just the error and warning lines, so that a failure shows them without the
    // explanations --info adds. The exit code is checked separately and prints the whole output.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0)
            findings += line + "\n";
    EXPECT_EQ(findings, "");
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;

    // rfind with position 0 tests only the beginning of the text, so the Format line has to be the
    // very first one.
    const std::string copyright = readFile(root() / "usr/share/doc/tk880/copyright");
    EXPECT_EQ(
        copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    EXPECT_NE(copyright.find("\nLicense: GPL-3+\n"), std::string::npos);
    const CliResult version = runCli(TK880_DPKG_DEB, {"-f", deb_, "Version"}, dir().path());
    const std::string changelog = gunzip(root() / "usr/share/doc/tk880/changelog.gz", dir().path());
    // The newest changelog entry must carry the package's version: for 1.2.0 the text has to begin
    // with "tk880 (1.2.0) ". The newline dpkg-deb prints after the version is cut off first.
    EXPECT_EQ(changelog.rfind("tk880 (" + version.out.substr(0, version.out.find('\n')) + ") ", 0), 0u)
        << changelog;
}

TEST_F(DebPackage, ManualPagesNameEveryCommandAndOption)
{
    for (const char* page : {"tk880", "tk880-cli", "tk880-sim"})
        EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/man/man1" / (std::string(page) + ".1.gz")))
            << page;

    // Every command tk880-cli lists, every option of its usage line and what its --help says of
    // each option are on the page.
    const std::string cli = (root() / "usr/bin/tk880-cli").string();
    // The page is made plain before searching, because roff writes "--model" as "\-\-model" and a
    // plain search would miss it.
    const std::string page = plainRoff(gunzip(root() / "usr/share/man/man1/tk880-cli.1.gz", dir().path()));
    const CliResult list = runCli(cli, {"--help"}, dir().path());
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The command list: the indented lines after the usage lines.
    std::istringstream lines(list.out);
    std::string line;
    size_t commands = 0;
    while (std::getline(lines, line)) {
        // A command line has exactly two spaces and then a small letter. Usage lines and more
        // deeply indented text fail this, and the length test comes first so that line[2] exists.
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] < 'a' || line[2] > 'z')
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        ++commands;
        // The name must stand on its own .B line and be followed by a space or a line end, so a
        // longer command that begins with the same letters does not count.
        EXPECT_TRUE(std::regex_search(page, std::regex("\n\\.B " + name + "[ \n]"))) << name;
        const CliResult help = runCli(cli, {name, "--help"}, dir().path());
        const std::string usage = help.out.substr(0, help.out.find('\n'));
        for (const std::string& option : optionsIn(usage))
            EXPECT_NE(page.find(option), std::string::npos) << name << " " << option;
        std::istringstream helpLines(help.out);
        for (std::string h; std::getline(helpLines, h);) {
            // The search starts after the indent and finds the gap between option and meaning. In
            // "  -o FILE  output file" the gap is at 9 and the meaning starts at 11. Lines without
            // such a gap are passed over.
            const size_t gap = h.find("  ", 2);
            if (h.rfind("  -", 0) != 0 || gap == std::string::npos)
                continue;
            const std::string meaning = h.substr(h.find_first_not_of(' ', gap));
            // The page has to repeat the wording exactly, so changing a help text means changing
            // the page too.
            EXPECT_NE(page.find(meaning), std::string::npos) << name << ": " << meaning;
        }
    }
    // Without this floor, a change in the layout of --help could leave the loop with nothing to
    // check and the test would still pass.
    EXPECT_GE(commands, 17u) << list.out;

    // The simulator's page is its own --help for both kinds of gateway, faults included.
    const std::string sim = plainRoff(gunzip(root() / "usr/share/man/man1/tk880-sim.1.gz", dir().path()));
    // These are fixed texts, not read from the simulator's own --help, so a renamed option has to
    // be changed here as well.
    for (const char* text :
         {"--fault silent|wrong-code", "--serial --device-type N", "checksum", "--fault-on"})
        EXPECT_NE(sim.find(text), std::string::npos) << text;
    const std::string program = plainRoff(gunzip(root() / "usr/share/man/man1/tk880.1.gz", dir().path()));
    EXPECT_NE(program.find("usage: tk880 [FILE.chg]"), std::string::npos) << program;
}

TEST_F(DebPackage, MetainfoValidatesAndNamesTheEntryAndType)
{
    if (!found(TK880_APPSTREAMCLI))
        GTEST_SKIP() << "appstreamcli is not installed (package appstream)";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root() / "usr/share/metainfo"))
        files.push_back(e.path());
    // Everything below uses files[0], so there must be exactly one metainfo file.
    ASSERT_EQ(files.size(), 1u);
    // --no-net keeps the result independent of a network connection.
    const CliResult valid =
        runCli(TK880_APPSTREAMCLI, {"validate", "--no-net", files[0].string()}, dir().path());
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;

    const std::string xml = readFile(files[0]);
    // The matches point into xml, which therefore has to stay unchanged. Each search overwrites m,
    // so its result is used before the next one.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<id>([^<]+)</id>")));
    EXPECT_EQ(files[0].filename().string(), m[1].str() + ".metainfo.xml");
    ASSERT_TRUE(
        std::regex_search(xml, m, std::regex("<launchable type=\"desktop-id\">([^<]+)</launchable>")));
    // The launchable names a desktop entry by its file name, so that file must be in the package.
    EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/applications" / m[1].str())) << m[1];
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<mediatype>([^<]+)</mediatype>")));
    EXPECT_EQ(m[1].str(), mimeTypeName(root() / "usr/share/mime/packages/tk880.xml"));
    const CliResult version = runCli(TK880_DPKG_DEB, {"-f", deb_, "Version"}, dir().path());
    EXPECT_NE(xml.find("<release version=\"" + version.out.substr(0, version.out.find('\n')) + "\""),
              std::string::npos);
    for (const char* lang : {"<name xml:lang=\"zh-CN\">", "<summary xml:lang=\"zh-CN\">", "<screenshot"})
        EXPECT_NE(xml.find(lang), std::string::npos) << lang;
}

TEST_F(DebPackage, BashCompletionCompletesCommandsOptionsModelsAndFiles)
{
    const fs::path completion = root() / "usr/share/bash-completion/completions/tk880-cli";
    ASSERT_TRUE(fs::is_regular_file(completion));
    ScratchDir work("tk880-complete");
    // One file of each kind, one of no kind and a folder, so every case shows both what is offered
    // and what is held back.
    for (const char* f : {"a.chg", "b.json", "c.xlsx", "d.txt"})
        std::ofstream(work.at(f)) << "x";
    fs::create_directory(work.path() / "sub");

    struct Case {
        std::vector<std::string> words;  // after "tk880-cli"; the last is the word being completed
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"dow"}, {"download"}},
        {{"new", "--mo"}, {"--model"}},
        {{"new", "--model", "KVS"}, {"KVS-600EN", "KVS-600QT"}},
        {{"to-json", ""}, {"a.chg", "sub"}},
        {{"from-json", ""}, {"b.json", "sub"}},
        {{"export", "a.chg", "-o", ""}, {"c.xlsx", "sub"}},
        {{"export", "a.chg", "--template-dir", ""}, {"sub"}},
        {{"download", "--ip", ""}, {}},
        {{"from-json", "b.json", "-o", "x.chg", ""}, {}},
    };
    // Each case does what bash does on Tab: it loads the completion, fills COMP_WORDS and
    // COMP_CWORD, calls the function and prints COMPREPLY one entry per line.
    for (const Case& c : cases) {
        std::string words = "tk880-cli";
        // The quotes keep an empty last word as an element of the array, which is how bash
        // presents a word not yet begun. A word in the table must not contain a single quote
        // itself.
        for (const std::string& w : c.words)
            words += " '" + w + "'";
        // COMP_CWORD is the index of the word being completed. The program name is word 0, so for
        // "new", "--mo" it is 2, the number of words in the case.
        const std::string script = "source '" + completion.string() + "'\n" + "COMP_WORDS=(" + words +
                                   ")\nCOMP_CWORD=" + std::to_string(c.words.size()) +
                                   "\n_tk880_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        // The startup files are left out so that the user's own settings cannot change the result.
        // Bash runs in the work folder, where the sample files are.
        const CliResult r =
            runCli("/bin/bash", {"--norc", "--noprofile", "-c", script}, dir().path(), work.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> got;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);)
            if (!line.empty())
                got.insert(line);
        EXPECT_EQ(got, c.expected) << words;
    }
}
