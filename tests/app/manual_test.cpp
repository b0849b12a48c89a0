// The user manual as built: every page is in the help project, its contents and its index, every
// entry of those leads to a page and a place that exist, and the build put the compiled manual
// and the pages beside the program.

#include "model/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using tk880::utf8ToGbk;

namespace {

// kSource is the folder of the manual's source pages, project, contents and index; kBin is the
// folder the build fills. The first two tests check the source files against each other, and the
// last one compares the two folders.
const fs::path kSource = TK880_MANUAL_DIR;
const fs::path kBin = TK880_BIN_DIR;

// Binary mode keeps the bytes as they are on disk, which the page comparison and the GBK title
// search need. A file that cannot be opened gives an empty string instead of an error, so callers
// must notice emptiness themselves.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at the top level of kSource alone, so a page in a subfolder would go unchecked.
std::set<std::string> pages()
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(kSource))
        if (e.path().extension() == ".html")
            names.insert(e.path().filename().string());
    return names;
}

// Returns capture group 1 of each match, so the pattern must have a group. The set drops repeats.
std::set<std::string> matches(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

// Targets come back whole, such as page.html#place; the callers split off the part after '#'.
std::set<std::string> sitemapTargets(const char* file)
{
    return matches(readFile(kSource / file), std::regex(R"re(<param name="Local" value="([^"]+)">)re"));
}

}  // namespace

TEST(Manual, EveryPageIsInTheProjectAndTheContents)
{
    const std::set<std::string> all = pages();
    // Without a lower bound, an empty page list would let the loop below pass without checking
    // anything.
    ASSERT_GE(all.size(), 10u);
    const std::string project = readFile(kSource / "tk880.hhp");
    std::set<std::string> inContents;
    // With no '#', find gives npos and substr keeps the whole name, so both forms reduce to the
    // page.
    for (const std::string& target : sitemapTargets("tk880.hhc"))
        inContents.insert(target.substr(0, target.find('#')));
    for (const std::string& page : all) {
        // The newlines on both sides demand a line of its own: a.html is not satisfied by
        // data.html.
        EXPECT_NE(project.find("\n" + page + "\n"), std::string::npos) << page << " missing from tk880.hhp";
        EXPECT_TRUE(inContents.count(page)) << page << " missing from tk880.hhc";
    }
}

TEST(Manual, ContentsAndIndexLeadToPlacesThatExist)
{
    // The leading whitespace keeps attributes such as data-id from counting as an id.
    const std::regex ids(R"re(\sid="([^"]+)")re");
    for (const char* file : {"tk880.hhc", "tk880.hhk"}) {
        const std::set<std::string> targets = sitemapTargets(file);
        EXPECT_FALSE(targets.empty()) << file;
        for (const std::string& target : targets) {
            const std::string page = target.substr(0, target.find('#'));
            ASSERT_TRUE(fs::is_regular_file(kSource / page)) << file << ": " << target;
            // The sizes differ just when a '#' was cut off; the + 1 then steps over it, so
            // p.html#x gives x.
            if (page.size() != target.size()) {
                const std::string anchor = target.substr(page.size() + 1);
                EXPECT_TRUE(matches(readFile(kSource / page), ids).count(anchor)) << file << ": " << target;
            }
        }
    }
}

TEST(Manual, BuiltBesideTheProgram)
{
    for (const std::string& page : pages())
        EXPECT_EQ(readFile(kBin / "manual" / page), readFile(kSource / page)) << page;
    EXPECT_TRUE(fs::is_regular_file(kBin / "manual" / "style.css"));
#if TK880_HAVE_CHM
    const std::string chm = readFile(kBin / "TK-880软件说明书.chm");
    // A manual that was not built reads as empty and stops the test here.
    ASSERT_GE(chm.size(), 4u);
    EXPECT_EQ(chm.substr(0, 4), "ITSF");
    for (const std::string& page : pages())
        EXPECT_NE(chm.find("/" + page), std::string::npos) << page << " not in the compiled manual";
    // Viewers read the title (and the contents) in the code page of the help file's language.
    const std::optional<std::string> title = utf8ToGbk("TK-880 网关配置软件说明书");
    // The conversion can come back empty, so this must hold before *title is read.
    ASSERT_TRUE(title);
    EXPECT_NE(chm.find(*title), std::string::npos);
#endif
}
