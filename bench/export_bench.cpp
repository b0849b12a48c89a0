// Workbook export of the largest KVS-600QT configuration (two ports of 36 nodes and 128 commands)
// beside its baseline: the same template copied and the same cells written into its sheets with
// libzip and pugixml directly, with no lookup, ordering or formats. The goal is CPU time within
// 1.2x of the baseline's (the atomic write's wait on the disk is the same for both). The baseline
// leaves libzip its deflate level; a second one deflates at the export's level, which shows the
// export's own work beside the bare copy's with zlib's share the same.

#include "export/ExportLayout.h"
#include "export/WorkbookExport.h"
#include "model/DataPaths.h"
#include "model/FileIo.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using namespace tk880;
namespace fs = std::filesystem;

// Fills both ports to the sizes named above, on top of the defaults that reset leaves, so fields
// not set here keep their default values.
State largestState()
{
    State s;
    chooseModel(s.model, s.flags, ModelChoice::Kvs600qt);
    s.store().reset(s.model, s.flags);
    for (int p = 0; p < 2; ++p) {
        CONFIG& port = s.store().ports[static_cast<size_t>(p)];
        port.nodeCount = 36;
        for (int i = 0; i < 36; ++i) {
            NodeEntry& n = port.nodes[static_cast<size_t>(i)];
            n.address = std::to_string(i + 1);
            n.serverIp = "192.168.1." + std::to_string(i + 1);
            n.statusEnabled = "开启";
            n.statusAddress = std::to_string(100 + i);
            n.statusBit = std::to_string(i % 8);
        }
        port.commandCount = 128;
        for (int j = 0; j < 128; ++j) {
            CommandEntry& c = port.commands[static_cast<size_t>(j)];
            // Spreads the commands over the nodes in turn: 128 is 3 x 36 + 20, so nodes 1 to 20
            // get four commands and the others three. The address and IP below repeat the values
            // of that node.
            c.nodeNumber = j % 36 + 1;
            c.nodeAddress = std::to_string(c.nodeNumber);
            c.nodeIp = "192.168.1." + std::to_string(c.nodeNumber);
            c.functionCode = "3";
            c.registerStart = std::to_string(j * 10);
            c.dataCount = "2";
            c.byteCount = "4";
            // Steps by the byte count of 4, so the last command of a port is at 508.
            c.mapAddress = std::to_string(j * 4);
            c.mapBit = "0";
            c.byteSwap = "不交换";
            c.checkType = "CRC";
            c.scanMode = "快速扫描";
        }
    }
    return s;
}

// Resolves the running binary through /proc, so the template is looked up from the program's
// folder whatever the working directory is. This works on Linux only.
std::string programDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// mkdtemp replaces the X characters in place, so afterwards tmpl holds the name of the new folder.
// The caller removes it.
std::string outFolder()
{
    std::string tmpl = (fs::temp_directory_path() / "tk880-export-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

void BM_ExportLargestKvs600qt(benchmark::State& st)
{
    const State s = largestState();
    const std::string dir = outFolder();
    const TemplateFolders folders{{}, programDir()};
    // Counted ahead of the loop, so this extra listing of the cells is not timed.
    const size_t cells = exportCells(s).size();
    for (auto _ : st) {
        std::string error;
        if (!exportWorkbook(s, folders, dir + "/out.xlsx", error)) {
            st.SkipWithError(error.c_str());
            // Leaves just the loop, so the folder is still removed below.
            break;
        }
    }
    st.counters["cells"] = static_cast<double>(cells);
    fs::remove_all(dir);
}
BENCHMARK(BM_ExportLargestKvs600qt)->Unit(benchmark::kMillisecond);

// Collects what pugixml saves. The document may arrive in several pieces, so write appends and
// does not assign.
struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// The same template read, its sheets parsed, the same cells appended as inline text rows and the
// workbook written through the same atomic file write. `level` 0 leaves libzip its own deflate
// level (9); the export deflates at 6, as the second baseline does.
void copyAndWriteCells(benchmark::State& st, zip_uint32_t level)
{
    const State s = largestState();
    const std::vector<ExportCell> cells = exportCells(s);  // given, not timed
    const std::string dir = outFolder();
    const std::string templatePath = *findDataFile(programDir(), "KVS-600QT.xlsx");
    for (auto _ : st) {
        std::ifstream in(templatePath, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        const std::string bytes = buffer.str();

        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
        zip_source_keep(src);
        zip_t* za = zip_open_from_source(src, 0, &ze);
        std::list<std::string> parts;
        const std::vector<std::string_view> sheets = layoutSheets(ExportLayout::Kvs600qt);
        for (size_t i = 0; i < sheets.size(); ++i) {
            const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
            const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
            zip_stat_t zs;
            zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &zs);
            std::string xml(static_cast<size_t>(zs.size), '\0');
            zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
            zip_fread(f, xml.data(), zs.size);
            zip_fclose(f);
            pugi::xml_document doc;
            doc.load_buffer(xml.data(), xml.size());
            pugi::xml_node data = doc.document_element().child("sheetData");
            pugi::xml_node row;
            int rowNumber = 0;
            for (const ExportCell& c : cells) {
                if (c.sheet != sheets[i])
                    continue;
                if (c.row != rowNumber) {
                    row = data.append_child("row");
                    row.append_attribute("r") = c.row;
                    rowNumber = c.row;
                }
                pugi::xml_node cell = row.append_child("c");
                char ref[16];
                std::snprintf(ref, sizeof ref, "%c%d", 'A' + c.column - 1, c.row);
                cell.append_attribute("r") = ref;
                cell.append_attribute("t") = "inlineStr";
                cell.append_child("is").append_child("t").text().set(c.text.c_str());
            }
            Writer w;
            doc.save(w, "", pugi::format_raw);
            parts.push_back(std::move(w.text));
            zip_source_t* part = zip_source_buffer(za, parts.back().data(), parts.back().size(), 0);
            zip_file_replace(za, static_cast<zip_uint64_t>(index), part, 0);
            if (level != 0)
                zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFAULT, level);
        }
        zip_close(za);
        std::string out;
        zip_source_open(src);
        char chunk[65536];
        zip_int64_t n = 0;
        while ((n = zip_source_read(src, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<size_t>(n));
        zip_source_close(src);
        zip_source_free(src);
        std::string error;
        if (!writeFileAtomically(dir + "/out.xlsx", out, error)) {
            st.SkipWithError(error.c_str());
            break;
        }
    }
    st.counters["cells"] = static_cast<double>(cells.size());
    fs::remove_all(dir);
}

void BM_BaselineCopyAndWriteCells(benchmark::State& st)
{
    copyAndWriteCells(st, 0);
}
BENCHMARK(BM_BaselineCopyAndWriteCells)->Unit(benchmark::kMillisecond);

// The export's own work beside the bare copy's, with zlib doing the same for both.
void BM_BaselineCopyAndWriteCellsLevel6(benchmark::State& st)
{
    copyAndWriteCells(st, 6);
}
BENCHMARK(BM_BaselineCopyAndWriteCellsLevel6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tk880::bench::runWithRatios(
        argc, argv,
        {{"BM_ExportLargestKvs600qt", "BM_BaselineCopyAndWriteCells", 1.2, true},
         {"BM_ExportLargestKvs600qt", "BM_BaselineCopyAndWriteCellsLevel6", 1.2, true}});
}
