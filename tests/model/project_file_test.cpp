/*
 * Checks the project file format from both sides: the exact bytes a save produces, what a load
 * takes from current and older versions, and how damaged input is turned away. A typical test
 * fills a State with sampleState, turns it into bytes with encode or, for a chosen version, with
 * writeVersion, perhaps patches those bytes at a known offset, and hands them to loadProject on a
 * second State that plays the running program. What that second State held before matters, because
 * values a file does not carry are cleared in some cases and kept in others. Failure tests take a
 * Snapshot first and compare it after the refused load. The on-disk tests repeat the round trip
 * through saveProjectFile and loadProjectFile in a scratch folder, adding permissions, links and
 * unwritable targets.
 */
#include "model/ProjectFile.h"
#include "model/State.h"
#include "model/TextCodec.h"

#include "support/ProjectFileFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tk880 {
namespace {

using test::Archive;
using test::sampleState;
using test::writeVersion;

namespace fs = std::filesystem;

// A failed encode is reported but does not stop the caller, since the fatal ASSERT macros cannot
// be used in a function that returns a value. The caller then goes on with an empty string,
// because encodeProject leaves its output alone when it refuses.
std::string encode(const State& s)
{
    std::string bytes, error;
    EXPECT_TRUE(encodeProject(s, bytes, error)) << error;
    return bytes;
}

// Gives two digits per byte with single spaces between, so n bytes become 3n - 1 characters. Tests
// invert this with (size + 1) / 3 to learn how many bytes an expected string covers: "FF FF 00"
// has 8 characters, hence 3 bytes.
std::string hex(std::string_view bytes)
{
    std::string out;
    // Room for two digits, the space and the terminating NUL.
    char buf[4];
    for (char c : bytes) {
        // Without the cast a negative char would be sign-extended, and on a platform with signed
        // char C8 would print as FFFFFFC8.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
        out += buf;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// The whole observable state, for "nothing changed" checks.
struct Snapshot {
    // Copies everything, the store included, so later changes to the State cannot reach the values
    // kept for comparison.
    explicit Snapshot(const State& s)
        : model(s.model),
          flags(s.flags),
          store(std::make_unique<ConfigStore>(s.store())),
          formatVersion(s.formatVersion)
    {}
    // Uses non-fatal checks so that one run lists every compared field that changed, not just the
    // first.
    void expectEqual(const State& s) const
    {
        EXPECT_EQ(s.model.deviceType, model.deviceType);
        EXPECT_EQ(s.model.modelVariant, model.modelVariant);
        EXPECT_EQ(s.model.modelFlag, model.modelFlag);
        EXPECT_EQ(s.flags.conflictPresent, flags.conflictPresent);
        EXPECT_EQ(s.flags.storeFilled, flags.storeFilled);
        EXPECT_EQ(s.flags.modified, flags.modified);
        EXPECT_EQ(s.formatVersion, formatVersion);
        EXPECT_TRUE(s.store() == *store);
    }
    ModelState model;
    SharedFlags flags;
    std::unique_ptr<ConfigStore> store;
    int32_t formatVersion;
};

TEST(ProjectFileWrite, NewKvs600enConfigurationBytes)
{
    State s;
    chooseModel(s.model, s.flags, ModelChoice::Kvs600en);
    s.store().reset(s.model, s.flags);
    const std::string bytes = encode(s);
    // The first eight bytes are FormatVersion 200 (C8) and DeviceType 5 as little-endian 32-bit
    // values. A new class is then announced by FF FF, a 16-bit schema of 1, a 16-bit name length
    // and the name, which makes 14 bytes for FIELDBUS. Each text follows as a length byte and its
    // GBK bytes, for example 04 BF AA C6 F4 for 开启.
    const std::string expected =
        "C8 00 00 00 05 00 00 00 "
        "FF FF 01 00 08 00 46 49 45 4C 44 42 55 53 "
        "08 50 72 6F 66 69 62 75 73 01 30 04 31 32 35 4B 03 32 32 34 03 32 32 34 04 BF AA C6 F4 "
        "FF FF 01 00 06 00 43 4F 4E 46 49 47 "
        "0F 45 74 68 65 72 4E 65 74 2F 49 50 B4 D3 D5 BE 05 31 39 32 30 30";
    EXPECT_EQ(hex(bytes.substr(0, (expected.size() + 1) / 3)), expected);
    // ModelVariant closes a file that is not KV-610QT.
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "00 00 00 00");
}

TEST(ProjectFileWrite, MatchesTheFormatForEveryModel)
{
    // The comparison with writeVersion at 200 pins the layout, while the second encode shows that
    // saving leaves nothing behind that would alter the next save.
    for (ModelChoice m : {ModelChoice::Kv610qt, ModelChoice::Kvs600en, ModelChoice::Kvs600qt}) {
        SCOPED_TRACE(std::string(modelName(m)));
        auto s = sampleState(m);
        const std::string bytes = encode(*s);
        EXPECT_EQ(hex(bytes), hex(writeVersion(*s, 200)));
        EXPECT_EQ(bytes, encode(*s)) << "two saves of one store differ";
    }
}

TEST(ProjectFileWrite, LaterObjectsOfAClassCarryItsIndex)
{
    auto s = sampleState(ModelChoice::Kvs600qt);
    const std::string bytes = encode(*s);
    // Each later CONFIG object begins with 03 80, right after the previous port's EtherNet/IP
    // block; three of them, and no further new-class tag.
    size_t tags = 0;
    // The two bytes are the little-endian word 0x8003: class index 3 with the top bit set to mark
    // a class. The first port's CONFIG is introduced by name instead, so four ports give three
    // such tags.
    for (size_t at = bytes.find("\x03\x80"); at != std::string::npos; at = bytes.find("\x03\x80", at + 1))
        ++tags;
    EXPECT_EQ(tags, 3u);
    // Finding the same position from both ends means the name occurs once.
    EXPECT_EQ(bytes.find("CONFIG"), bytes.rfind("CONFIG"));
}

TEST(ProjectFileWrite, ShortestLengthPrefix)
{
    struct Case {
        size_t length;
        std::string prefix;
    };
    // The lengths sit on both sides of each change of form. Up to 254 one byte is enough; from 255
    // an FF escape is followed by a 16-bit length. 65534 would be FF FE FF in that form, which is
    // the marker for Unicode text, so the 32-bit form after FF FF FF starts there and not at
    // 65535. 70000 is 0x11170, stored as 70 11 01 00.
    const Case cases[] = {
        {0, "00"},
        {254, "FE"},
        {255, "FF FF 00"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {70000, "FF FF FF 70 11 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        State s;
        // BusType is the first text after the FIELDBUS class tag, so its length prefix starts at a
        // fixed offset whatever the other fields hold.
        s.store().fieldbus[FieldbusField::BusType] = std::string(c.length, 'x');
        const std::string bytes = encode(s);
        const size_t at = 8 + 14;  // version, type, FIELDBUS class tag
        EXPECT_EQ(hex(bytes.substr(at, (c.prefix.size() + 1) / 3)), c.prefix);

        State back;
        std::string error;
        ASSERT_TRUE(loadProject(back, bytes, error)) << error;
        // Reading back shows that the loader accepts the same boundaries; a prefix misread by one
        // byte would also throw off every item after it.
        EXPECT_EQ(back.store().fieldbus[FieldbusField::BusType].size(), c.length);
    }
}

TEST(ProjectFileWrite, TextGbkCannotHoldIsRefused)
{
    State s;
    // The name is encoded only if the count covers its entry; with a count of 0 it would be
    // skipped and the save would succeed.
    s.store().ports[1].nodeCount = 1;
    s.store().ports[1].nodes[0].name = "泵😀";
    // The preset content shows that a refused encode does not touch the output, not even with a
    // partial result.
    std::string bytes = "untouched", error;
    EXPECT_FALSE(encodeProject(s, bytes, error));
    EXPECT_EQ(bytes, "untouched");
    EXPECT_NE(error.find("泵😀"), std::string::npos) << error;
}

TEST(ProjectFileRoundTrip, EveryModel)
{
    for (ModelChoice m : {ModelChoice::Kv610qt, ModelChoice::Kvs600en, ModelChoice::Kvs600qt}) {
        SCOPED_TRACE(std::string(modelName(m)));
        auto saved = sampleState(m);
        auto loaded = std::make_unique<State>();
        chooseModel(loaded->model, loaded->flags, m);
        std::string error;
        ASSERT_TRUE(loadProject(*loaded, encode(*saved), error)) << error;
        // Slot 1 is never stored; slots 62..64 only travel for KV-610QT (of port 0).
        for (int p = 0; p < kPortCount; ++p) {
            // Non-const on purpose: values that do not travel are copied from the loaded side into
            // the saved one, so the whole-store comparison below can fail only on values that
            // should have survived. The file bytes were made before this, so the copying cannot
            // influence what was loaded.
            CONFIG& a = saved->store().ports[static_cast<size_t>(p)];
            CONFIG& b = loaded->store().ports[static_cast<size_t>(p)];
            a[Slot::Reserved1] = b[Slot::Reserved1];
            a[Slot::Reserved19] = b[Slot::Reserved19];
            for (Slot sl : {Slot::ReadFunctionCode, Slot::ReadOnlyStart, Slot::ReadWriteStart})
                if (p != 0 || m != ModelChoice::Kv610qt)
                    a[sl] = b[sl];
            // Entries beyond the counts are not saved.
            for (int i = a.nodeCount; i < kMaxNodes; ++i)
                a.nodes[static_cast<size_t>(i)] = b.nodes[static_cast<size_t>(i)];
            for (int i = a.commandCount; i < kMaxCommands; ++i)
                a.commands[static_cast<size_t>(i)] = b.commands[static_cast<size_t>(i)];
        }
        EXPECT_TRUE(saved->store() == loaded->store());
        EXPECT_EQ(loaded->model.deviceType, saved->model.deviceType);
        EXPECT_EQ(loaded->model.modelVariant, saved->model.modelVariant);
        EXPECT_EQ(loaded->model.modelFlag, saved->model.modelFlag);
    }
}

TEST(ProjectFileRead, KeepsEntriesBeyondTheCountsAndNeverWritesThem)
{
    auto saved = sampleState(ModelChoice::Kvs600en);
    // Index 10 for nodes and 20 for commands lie past the counts sampleState sets, so these texts
    // are in memory but not part of the project. The search in the bytes below relies on both
    // being plain ASCII, which GBK leaves unchanged.
    saved->store().ports[0].nodes[10].name = "deleted node";
    saved->store().ports[0].commands[20].mapAddress = "DEAD";
    const std::string bytes = encode(*saved);
    EXPECT_EQ(bytes.find("deleted node"), std::string::npos);
    EXPECT_EQ(bytes.find("DEAD"), std::string::npos);

    State loaded;
    // Marks the entry so the test can tell "left alone" from "cleared" after loading.
    loaded.store().ports[0].nodes[10].name = "previous";
    std::string error;
    ASSERT_TRUE(loadProject(loaded, bytes, error)) << error;
    EXPECT_EQ(loaded.store().ports[0].nodes[10].name, "previous");
}

TEST(ProjectFileRead, FlagsAfterLoadAndSave)
{
    auto s = sampleState(ModelChoice::Kvs600qt);
    const std::string bytes = encode(*s);
    // Each flag starts opposite to what a load should set, except conflictChecked, which starts
    // true to show that loading leaves it as it is.
    s->flags.conflictPresent = true;
    s->flags.conflictChecked = true;
    s->flags.storeFilled = false;
    std::string error;
    ASSERT_TRUE(loadProject(*s, bytes, error)) << error;
    EXPECT_FALSE(s->flags.conflictPresent);
    EXPECT_TRUE(s->flags.conflictChecked);
    EXPECT_TRUE(s->flags.storeFilled);
}

// Every version of the table, read in a KVS-600EN run whose store holds other values.
TEST(ProjectFileRead, OlderVersions)
{
    struct Case {
        int32_t version;
        bool masterInterface, eip, variant;
    };
    // The versions bracket each point where the format grew: MasterInterface arrives with 101, the
    // EtherNet/IP slots with 120 and ModelVariant with 130. So 119 and 120 differ in the eip
    // column, and 129 and 130 in the variant column.
    const Case cases[] = {
        {100, false, false, false}, {90, false, false, false}, {101, true, false, false},
        {110, true, false, false},  {119, true, false, false}, {120, true, true, false},
        {129, true, true, false},   {130, true, true, true},   {199, true, true, true},
        {200, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto file = sampleState(ModelChoice::Kvs600qt);
        const std::string bytes = writeVersion(*file, c.version);

        auto run = sampleState(ModelChoice::Kvs600en);  // variant 0, store full of other texts
        // With 0 here, a 1 after loading can only have come from the file, whose variant is 1.
        run->model.modelVariant = 0;
        std::string error;
        ASSERT_TRUE(loadProject(*run, bytes, error)) << error;
        EXPECT_EQ(run->formatVersion, c.version);
        EXPECT_EQ(run->model.deviceType, 4);
        EXPECT_EQ(run->model.modelVariant, c.variant ? 1 : 0);
        for (int p = 0; p < kPortCount; ++p) {
            const CONFIG& got = run->store().ports[static_cast<size_t>(p)];
            const CONFIG& want = file->store().ports[static_cast<size_t>(p)];
            // A field the file's version lacks must end up empty. The run's store was full
            // beforehand, so a leftover text from the previous project would show here.
            EXPECT_EQ(got[Slot::MasterInterface], c.masterInterface ? want[Slot::MasterInterface] : "");
            for (int sl = 65; sl <= 78; ++sl)
                EXPECT_EQ(got.slots[static_cast<size_t>(sl)],
                          c.eip ? want.slots[static_cast<size_t>(sl)] : "");
            // These slots exist in every version of the table. Checking several positions, the
            // counts and a command shows that leaving out the newer fields did not shift what
            // follows them.
            EXPECT_EQ(got[Slot::MasterBaud], want[Slot::MasterBaud]);
            EXPECT_EQ(got[Slot::CustomStopBits], want[Slot::CustomStopBits]);
            EXPECT_EQ(got[Slot::GeneralBaud], want[Slot::GeneralBaud]);
            EXPECT_EQ(got[Slot::TcpSlaveNetStatus], want[Slot::TcpSlaveNetStatus]);
            EXPECT_EQ(got.nodeCount, want.nodeCount);
            EXPECT_EQ(got.commands[1], want.commands[1]);
        }
    }
}

TEST(ProjectFileRead, UnicodeTaggedTexts)
{
    auto s = sampleState(ModelChoice::Kvs600en);
    std::string bytes = writeVersion(*s, 200);
    // Replace the first fieldbus text ("fb0值", 5 bytes in GBK) with Unicode forms.
    const size_t at = 8 + 14;
    ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 5u);
    auto with = [&](std::string_view replacement) {
        std::string b = bytes;
        // Six bytes go: the length byte and the five GBK bytes of the text, three for "fb0" and
        // two for 值.
        b.replace(at, 6, replacement);
        return b;
    };
    struct Case {
        std::string text;
        const char* expected;
    };
    // Explicit sizes are needed because the texts contain zero bytes. In the third case the length
    // is 4 units: D83D DE00 is one emoji and gives a single "?", the lone D800 gives another, and
    // 0042 is "B".
    const Case cases[] = {
        // FF FE FF, then a byte length in UTF-16 units: "泵A"
        {std::string("\xFF\xFE\xFF\x02\xF5\x6C\x41\x00", 8), "泵A"},
        // word length form
        {std::string("\xFF\xFE\xFF\xFF\x01\x00\x41\x00", 8), "A"},
        // a character outside GBK and a lone surrogate become "?"
        {std::string("\xFF\xFE\xFF\x04\x3D\xD8\x00\xDE\x00\xD8\x42\x00", 12), "??B"},
        {std::string("\xFF\xFE\xFF\x00", 4), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        State run;
        std::string error;
        ASSERT_TRUE(loadProject(run, with(c.text), error)) << error;
        EXPECT_EQ(run.store().fieldbus[FieldbusField::BusType], c.expected);
        // The next text being intact proves that the reader consumed exactly the bytes of the
        // Unicode form.
        EXPECT_EQ(run.store().fieldbus[FieldbusField::BusAddress], "fb1值");
    }
}

// ModelFlag follows the file, so a project opens in the model it was made for.
TEST(ProjectFileRead, ModelFlagFollowsTheFile)
{
    struct Case {
        ModelChoice file, run;
        int32_t flagAfter;
        bool kvSlotsRead;
    };
    // flagAfter depends on the file except in the last row: a KVS-600EN file does not decide the
    // flag, so the KV-610QT run keeps its 1. kvSlotsRead is true just for KV-610QT files, as no
    // other model stores slots 62 to 64.
    const Case cases[] = {
        {ModelChoice::Kv610qt, ModelChoice::Kvs600qt, 1, true},
        {ModelChoice::Kvs600qt, ModelChoice::Kv610qt, 0, false},
        {ModelChoice::Kv610qt, ModelChoice::Kvs600en, 1, true},
        {ModelChoice::Kvs600en, ModelChoice::Kv610qt, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(modelName(c.file)) + " file in " + std::string(modelName(c.run)) + " run");
        auto file = sampleState(c.file);
        auto run = sampleState(c.run);
        std::string error;
        ASSERT_TRUE(loadProject(*run, encode(*file), error)) << error;
        EXPECT_EQ(run->model.deviceType, file->model.deviceType);
        EXPECT_EQ(run->model.modelVariant, file->model.modelVariant);
        EXPECT_EQ(run->model.modelFlag, c.flagAfter);
        const CONFIG& p0 = run->store().ports[0];
        if (c.kvSlotsRead) {
            EXPECT_EQ(p0[Slot::ReadOnlyStart], file->store().ports[0][Slot::ReadOnlyStart]);
            EXPECT_EQ(p0[Slot::Reserved1], "");
            // The three values are stored for port 0 alone, so another port must not receive them
            // or keep an old text.
            EXPECT_EQ(run->store().ports[2][Slot::ReadOnlyStart], "");
        } else {
            // Left as the run had them.
            EXPECT_EQ(p0[Slot::ReadOnlyStart], "p0s63");
        }
    }
}

TEST(ProjectFileRead, OlderFileKeepsTheRunsModelFlag)
{
    auto file = sampleState(ModelChoice::Kvs600qt);
    auto run = sampleState(ModelChoice::Kv610qt);
    std::string error;
    // Version 125 lies between the EtherNet/IP slots (120) and ModelVariant (130), so DeviceType
    // comes from the file but nothing in it tells which DeviceType 4 model it was.
    ASSERT_TRUE(loadProject(*run, writeVersion(*file, 125), error)) << error;
    EXPECT_EQ(run->model.deviceType, 4);
    EXPECT_EQ(run->model.modelVariant, 0);  // not in a 125 file
    EXPECT_EQ(run->model.modelFlag, 1);
    // Still KV-610QT: the three values are taken from the file, which predates them.
    EXPECT_EQ(run->store().ports[0][Slot::ReadOnlyStart], "");
}

// An older DeviceType 4 file opened in a KVS-600EN run leaves variant 0 with flag 0, a state no
// model has. Saving it must still give a file that opens.
TEST(ProjectFileRead, SavedMixedStateOpensAsKv610qt)
{
    auto file = sampleState(ModelChoice::Kvs600qt);
    auto run = sampleState(ModelChoice::Kvs600en);
    std::string error;
    ASSERT_TRUE(loadProject(*run, writeVersion(*file, 125), error)) << error;
    ASSERT_EQ(run->model.deviceType, 4);
    ASSERT_EQ(run->model.modelVariant, 0);
    ASSERT_EQ(run->model.modelFlag, 0);
    // Without a value here the test could not tell a stored slot from an empty default. The reader
    // takes DeviceType 4 with variant 0 for KV-610QT and expects the three values, so the writer
    // has to emit them although ModelFlag is 0.
    run->store().ports[0][Slot::ReadOnlyStart] = "12";

    State again;
    ASSERT_TRUE(loadProject(again, encode(*run), error)) << error;
    EXPECT_EQ(again.model.modelFlag, 1);
    EXPECT_EQ(again.store().ports[0][Slot::ReadOnlyStart], "12");
}

TEST(ProjectFileRead, BytesAfterTheLastItemAreIgnored)
{
    // A KV-610QT file read in a KVS-600EN file's mode: items 9-11 stay unread.
    auto file = sampleState(ModelChoice::Kvs600en);
    // The added bytes look like one more well-formed text, length 5 and "junk!", so a reader that
    // went on past its last item would swallow them without an error.
    std::string bytes = encode(*file) + std::string("\x05junk!", 6);
    State run;
    std::string error;
    ASSERT_TRUE(loadProject(run, bytes, error)) << error;
    EXPECT_EQ(run.model.deviceType, 5);
}

// Damaged files: each fails with one message and changes nothing at all.
class DamagedFile : public ::testing::TestWithParam<std::pair<const char*, std::string (*)()>> {};

std::string validFile()
{
    return encode(*sampleState(ModelChoice::Kv610qt));
}

// Overwrites one of port 0's two counts in an otherwise valid file. The node count comes first and
// the command count 4 bytes later, both little-endian, so 129 is written as 81 00 00 00 and -1 as
// four FF bytes.
std::string withCount(int32_t count, bool commands)
{
    auto s = sampleState(ModelChoice::Kvs600en);
    std::string bytes = encode(*s);
    // Port 0's counts sit right after its slot 61, "p0s61".
    const size_t at = bytes.find("p0s61") + 5 + (commands ? 4 : 0);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] =
            static_cast<char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
    return bytes;
}

const std::pair<const char*, std::string (*)()> kDamaged[] = {
    {"empty", [] { return std::string(); }},
    {"only the version", [] { return validFile().substr(0, 4); }},
    {"unknown class",
     [] {
         // The replacement has the same length, so the name length stays right and only the
         // unknown name can cause the refusal.
         std::string b = validFile();
         b.replace(b.find("FIELDBUS"), 8, "FIELDBUZ");
         return b;
     }},
    {"schema 2",
     [] {
         std::string b = validFile();
         // Offsets 0 to 7 hold version and type, 8 and 9 the FF FF tag, so the low byte of the
         // schema is at 10.
         b[10] = 2;
         return b;
     }},
    {"CONFIG where FIELDBUS belongs",
     [] {
         std::string b = validFile();
         // Starts two bytes early to replace the 16-bit name length together with the name. The
         // literal is split because C is a hex digit and would otherwise be read as part of the
         // \x00 escape; the size 8 keeps the zero byte.
         b.replace(b.find("FIELDBUS") - 2, 10,
                   std::string("\x06\x00"
                               "CONFIG",
                               8));
         return b;
     }},
    {"class index that names no class",
     [] {
         std::string b = validFile();
         // Turns the tag 0x8003 into 0x8009, still marked as a class but with an index that has
         // not been assigned.
         b[b.find("\x03\x80")] = 0x09;
         return b;
     }},
    {"object reference instead of a new object",
     [] {
         std::string b = validFile();
         // Clears the top bit, so 0x8003 becomes 0x0003 and no longer announces a class.
         b[b.find("\x03\x80") + 1] = 0x00;
         return b;
     }},
    {"node count -1", [] { return withCount(-1, false); }},
    {"node count 129", [] { return withCount(129, false); }},
    {"command count 129", [] { return withCount(129, true); }},
    {"command count 2^31-1", [] { return withCount(0x7FFFFFFF, true); }},
    {"length prefix past the end",
     [] {
         // Keeps everything up to the first fieldbus text and gives that text a 32-bit length of
         // 0xFFFFFFF0. The text would begin at offset 29, and 29 + 0xFFFFFFF0 wraps to 13 in 32
         // bits, so the bound has to be checked without such an addition.
         std::string b = validFile().substr(0, 8 + 14);
         return b + std::string("\xFF\xFF\xFF\xF0\xFF\xFF\xFF"
                                "abc",
                                10);
     }},
    {"unicode length past the end",
     [] {
         // The length counts two-byte units here, so the size to compare with the remaining bytes
         // is twice the number read.
         std::string b = validFile().substr(0, 8 + 14);
         return b + std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\x7F"
                                "ab",
                                11);
     }},
    {"DeviceType 4 variant 0 file without items 9-11",
     [] {
         // Variant 0 means KV-610QT, so the reader expects the three values.
         auto s = sampleState(ModelChoice::Kvs600qt);
         s->model.modelVariant = 0;
         // encode would not do here: it writes the three values for variant 0, as
         // SavedMixedStateOpensAsKv610qt relies on.
         return writeVersion(*s, 200);
     }},
};

TEST_P(DamagedFile, FailsAndChangesNothing)
{
    auto run = sampleState(ModelChoice::Kvs600qt);
    run->flags.conflictPresent = true;
    // Neither 200, as in the damaged files, nor a default, so a version stored before the damage
    // is noticed would show. The conflict flag is set for the same reason, since a successful load
    // clears it.
    run->formatVersion = 150;
    const Snapshot before(*run);
    std::string error;
    EXPECT_FALSE(loadProject(*run, GetParam().second(), error));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind("项目文件已损坏：", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    before.expectEqual(*run);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(kDamaged), [](const auto& test) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "node count -1"
    // becomes node_count__1. Labels must stay distinct after this replacement.
    std::string n;
    for (const char* c = test.param.first; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
});

// A model value no program writes is refused with the field named, so to-json never prints
// what from-json (and the program) cannot take back.
TEST(ProjectFileRead, ModelValuesNoProgramWritesAreDamage)
{
    // Overwrites a little-endian 32-bit value at a given offset, where npos stands for the last
    // four bytes. That works because a KVS-600EN file ends with ModelVariant; a KV-610QT file does
    // not.
    const auto patched = [](size_t at, int32_t value) {
        std::string b = encode(*sampleState(ModelChoice::Kvs600en));  // ends with ModelVariant
        if (at == std::string::npos)
            at = b.size() - 4;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] =
                static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return b;
    };
    const struct {
        size_t at;
        int32_t value;
        const char* field;
    } cases[] = {
        {0, -1, "FormatVersion"},
        {0, 0, "FormatVersion"},
        {0, 201, "FormatVersion"},
        {4, 6, "DeviceType"},
        {4, -1, "DeviceType"},
        {std::string::npos, 2, "ModelVariant"},
        {std::string::npos, -1, "ModelVariant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        auto run = sampleState(ModelChoice::Kvs600qt);
        const Snapshot before(*run);
        std::string error;
        EXPECT_FALSE(loadProject(*run, patched(c.at, c.value), error));
        // The message must carry both the field name and the refused number, in the form
        // "DeviceType）为 6".
        EXPECT_NE(error.find(std::string(c.field) + "）为 " + std::to_string(c.value)), std::string::npos)
            << error;
        before.expectEqual(*run);
    }
    // The edges themselves still load.
    for (const auto& [at, value] : {std::pair<size_t, int32_t>{4, 0}, {4, 5}, {std::string::npos, 1}}) {
        auto run = sampleState(ModelChoice::Kvs600qt);
        std::string error;
        EXPECT_TRUE(loadProject(*run, patched(at, value), error)) << error;
    }
}

TEST(ProjectFileRead, TruncatedAtEveryPointFailsAndChangesNothing)
{
    // KV-610QT is used because its file goes on past ModelVariant with slots 62 to 64, so cuts
    // inside those last values are covered too.
    const std::string bytes = validFile();
    auto run = sampleState(ModelChoice::Kvs600en);
    const Snapshot before(*run);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        ASSERT_FALSE(loadProject(*run, std::string_view(bytes).substr(0, n), error)) << "cut at " << n;
    }
    before.expectEqual(*run);
    std::string error;
    // Loading the full bytes shows that the failures above came from the cuts alone.
    EXPECT_TRUE(loadProject(*run, bytes, error)) << error;
}

class ProjectFileOnDisk : public ::testing::Test {
protected:
    // Tests make the folder read-only; the scratch folder is removed after this.
    void TearDown() override
    {
        // The error_code overload keeps a failure here from throwing out of the teardown.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Must be declared before dir, which is initialised from its path; members are constructed in
    // order of declaration.
    test::ScratchDir scratch{"tk880-project"};
    fs::path dir = scratch.path();
};

TEST_F(ProjectFileOnDisk, SaveWritesTheFileAndClearsFlags)
{
    auto s = sampleState(ModelChoice::Kv610qt);
    s->flags.modified = true;
    s->flags.conflictPresent = true;
    // An older version than the one written, so the check for 200 below shows that saving also
    // updates the State in memory.
    s->formatVersion = 110;
    const fs::path file = dir / "项目.chg";
    std::string error;
    ASSERT_TRUE(saveProjectFile(*s, file.string(), error)) << error;
    EXPECT_EQ(read(file), encode(*s));
    EXPECT_FALSE(s->flags.modified);
    EXPECT_FALSE(s->flags.conflictPresent);
    EXPECT_EQ(s->formatVersion, 200);
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    State back;
    chooseModel(back.model, back.flags, ModelChoice::Kv610qt);
    ASSERT_TRUE(loadProjectFile(back, file.string(), error)) << error;
    EXPECT_EQ(back.store().ports[3].commands[2], s->store().ports[3].commands[2]);
}

TEST_F(ProjectFileOnDisk, ReplacingKeepsPermissions)
{
    const fs::path file = dir / "a.chg";
    {
        std::ofstream(file) << "old";
    }
    // Mode 0640 is unlike what a newly created file usually gets, so a save that swaps in a new
    // file without carrying the mode over would be noticed.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    State s;
    std::string error;
    ASSERT_TRUE(saveProjectFile(s, file.string(), error)) << error;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read(file), encode(s));
}

TEST_F(ProjectFileOnDisk, FailedSaveLeavesOldFileAndFlags)
{
    const fs::path file = dir / "keep.chg";
    {
        std::ofstream(file) << "previous project";
    }
    auto s = sampleState(ModelChoice::Kvs600en);
    s->flags.modified = true;
    s->flags.conflictPresent = true;
    std::string error;

    // A text that cannot be saved.
    s->store().fieldbus[FieldbusField::BusAddress] = "😀";
    EXPECT_FALSE(saveProjectFile(*s, file.string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(file), "previous project");
    EXPECT_TRUE(s->flags.modified);
    EXPECT_TRUE(s->flags.conflictPresent);

    // A folder that does not exist.
    s->store().fieldbus[FieldbusField::BusAddress] = "1";
    // Clears the message of the first failure, so the check below cannot be met by old text.
    error.clear();
    EXPECT_FALSE(saveProjectFile(*s, (dir / "missing" / "x.chg").string(), error));
    EXPECT_NE(error.find("x.chg"), std::string::npos) << error;
    EXPECT_TRUE(s->flags.modified);

    // A folder that cannot be written (root bypasses permissions, so only checked otherwise).
    if (geteuid() != 0) {
        // The existing file keeps its own permissions; only creating or renaming entries in the
        // folder is forbidden. The expected failure therefore depends on the save needing a new
        // entry beside the target.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(saveProjectFile(*s, file.string(), error));
        EXPECT_EQ(read(file), "previous project");
        EXPECT_TRUE(s->flags.modified);
    }
}

TEST_F(ProjectFileOnDisk, SaveThroughALinkReplacesTheLinkedFile)
{
    const fs::path real = dir / "real.chg";
    const fs::path link = dir / "link.chg";
    {
        std::ofstream(real) << "old";
    }
    fs::create_symlink(real, link);
    State s;
    std::string error;
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave real.chg with its old content, so the save has to work on the link's target.
    ASSERT_TRUE(saveProjectFile(s, link.string(), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), encode(s));
}

TEST_F(ProjectFileOnDisk, MissingFileIsReportedAndChangesNothing)
{
    auto run = sampleState(ModelChoice::Kvs600en);
    const Snapshot before(*run);
    std::string error;
    EXPECT_FALSE(loadProjectFile(*run, (dir / "nope.chg").string(), error));
    EXPECT_NE(error.find("nope.chg"), std::string::npos) << error;
    before.expectEqual(*run);
}

// A folder opens and reads as nothing; it is an unreadable file, not a damaged one.
TEST_F(ProjectFileOnDisk, FolderIsAReadErrorNotADamagedFile)
{
    auto run = sampleState(ModelChoice::Kvs600en);
    const Snapshot before(*run);
    std::string error;
    EXPECT_FALSE(loadProjectFile(*run, dir.string(), error));
    // Zero bytes passed to loadProject would give the "damaged" message, as the "empty" case above
    // shows, so the read failure has to be caught before any decoding.
    EXPECT_EQ(error.rfind("无法读取文件“" + dir.string() + "”：", 0), 0u) << error;
    EXPECT_EQ(error.find("已损坏"), std::string::npos) << error;
    before.expectEqual(*run);
}

}  // namespace
}  // namespace tk880
