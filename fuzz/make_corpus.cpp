// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ (the folder given):
// project files of every format version from the tests' hand-written archive, the program's own
// new projects, damaged files, configuration images of every layout, frame headers and JSON
// documents of from-json. Run it again after a format change and commit what it writes:
//     build/bin/make_fuzz_corpus fuzz/corpus

#include "cli/StateJson.h"

#include "ethernet/ImageEncoder.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include "support/ProjectFileFixtures.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tk880;

namespace {

fs::path root;

void put(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    put(target, name, std::string(bytes.begin(), bytes.end()));
}

// A project file for both targets that read one: project_check takes a first byte that picks the
// run's model (0 KV-610QT, 1 KVS-600EN, 2 KVS-600QT) and the firmware (2.0 here).
void putProject(const std::string& name, const std::string& bytes, int model)
{
    put("project_file", name, bytes);
    put("project_check", name, std::string(1, static_cast<char>(model + 6)) + bytes);
}

std::string encoded(const State& s)
{
    std::string bytes, error;
    if (!encodeProject(s, bytes, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return bytes;
}

State fresh(ModelChoice choice)
{
    State s;
    chooseModel(s.model, s.flags, choice);
    s.store().reset(s.model, s.flags);
    return s;
}

std::string header(uint32_t code, uint32_t length)
{
    std::string h;
    for (uint32_t v : {code, length})
        for (int shift = 24; shift >= 0; shift -= 8)
            h += static_cast<char>((v >> shift) & 0xFF);
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    const struct {
        ModelChoice choice;
        const char* name;
        int index;
    } models[] = {{ModelChoice::Kv610qt, "kv610qt", 0},
                  {ModelChoice::Kvs600en, "kvs600en", 1},
                  {ModelChoice::Kvs600qt, "kvs600qt", 2}};

    for (const auto& m : models) {
        const State defaults = fresh(m.choice);
        const auto sample = test::sampleState(m.choice);
        putProject(std::string("new-") + m.name + ".chg", encoded(defaults), m.index);
        for (int32_t version : {90, 100, 101, 110, 120, 130, 200})
            putProject(std::string("v") + std::to_string(version) + "-" + m.name + ".chg",
                       test::writeVersion(*sample, version), m.index);

        const std::string json = cli::stateToJson(*sample).dump(1);
        put("state_json", std::string("sample-") + m.name + ".json", json);
        put("state_json", std::string("new-") + m.name + ".json", cli::stateToJson(defaults).dump());
        put("state_json", std::string("cut-") + m.name + ".json", json.substr(0, json.size() / 2));
    }

    // Damaged project files: cut short, an unknown class, counts out of range.
    const std::string valid = encoded(*test::sampleState(ModelChoice::Kv610qt));
    putProject("damaged-version-only.chg", valid.substr(0, 4), 0);
    putProject("damaged-cut-in-fieldbus.chg", valid.substr(0, 40), 0);
    putProject("damaged-cut-in-half.chg", valid.substr(0, valid.size() / 2), 0);
    std::string renamed = valid;
    renamed.replace(renamed.find("FIELDBUS"), 8, "FIELDBUZ");
    putProject("damaged-unknown-class.chg", renamed, 0);
    for (const auto& [name, count] : {std::pair<const char*, int32_t>{"minus-one", -1}, {"129", 129}}) {
        std::string bytes = valid;
        const size_t at = bytes.find("p0s61") + 5;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] =
                static_cast<char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
        putProject(std::string("damaged-node-count-") + name + ".chg", bytes, 0);
    }

    // Images of every layout, of the defaults and of a filled store, and one cut short.
    const struct {
        ImageLayout layout;
        ModelChoice choice;
        const char* target;
    } images[] = {{ImageLayout::Fixed, ModelChoice::Kv610qt, "fixed_image"},
                  {ImageLayout::Fixed, ModelChoice::Kvs600qt, "fixed_image"},
                  {ImageLayout::Compact, ModelChoice::Kv610qt, "compact_image"},
                  {ImageLayout::EtherNetIp, ModelChoice::Kvs600en, "eip_image"}};
    for (const auto& i : images) {
        const std::string model = i.choice == ModelChoice::Kv610qt    ? "kv610qt"
                                  : i.choice == ModelChoice::Kvs600qt ? "kvs600qt"
                                                                      : "kvs600en";
        const auto image = encodeImage(fresh(i.choice).store(), i.layout);
        put(i.target, "new-" + model + ".bin", image);
        put(i.target, "sample-" + model + ".bin",
            encodeImage(test::sampleState(i.choice)->store(), i.layout));
        put(i.target, "cut-" + model + ".bin",
            std::vector<uint8_t>(image.begin(),
                                 image.begin() + static_cast<std::ptrdiff_t>(image.size() / 3)));
    }

    // Frame headers: a read answer with its length right and wrong, another code, a short one.
    put("frame_header", "read-answer.bin", header(5, 4) + "abcd");
    put("frame_header", "read-answer-long.bin", header(5, 2) + "abcd");
    put("frame_header", "other-code.bin", header(3, 0));
    put("frame_header", "short.bin", header(5, 0).substr(0, 6));
    return 0;
}
