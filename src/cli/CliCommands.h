#pragma once
// The entry points and usage lines of the commands, one group per source file. CommandTable.cpp
// lists them; a new command adds its declarations here and one line there.

#include "Cli.h"

#include "compare/ConfigCompare.h"
#include "import/ConfigImport.h"

#include <set>
#include <string>
#include <vector>

namespace tk880::cli {

// FileCommands.cpp
extern const char* const kNewUsage;
extern const char* const kToJsonUsage;
extern const char* const kFromJsonUsage;
int runNew(const Args& args);
int runToJson(const Args& args);
int runFromJson(const Args& args);

// ImageCommands.cpp
extern const char* const kImageUsage;
extern const char* const kDecodeUsage;
int runImage(const Args& args);
int runDecodeImage(const Args& args);

// LayoutCommands.cpp
extern const char* const kLayoutUsage;
extern const char* const kConflictsUsage;
int runLayout(const Args& args);
int runConflicts(const Args& args);

// CheckCommand.cpp
extern const char* const kCheckUsage;
int runCheck(const Args& args);

// ExportCommands.cpp
extern const char* const kExportUsage;
extern const char* const kExportCellsUsage;
int runExport(const Args& args);
int runExportCells(const Args& args);

// ImportCommand.cpp
extern const char* const kImportUsage;
int runImport(const Args& args);
// The import of a workbook or CSV, through the export module where it is built
// (ExportCommands.cpp), as the export loads it.
ImportResult importWorkbookOrCsv(const ConfigSnapshot& base, const std::string& path);

// SerialCommands.cpp
extern const char* const kSerialPortsUsage;
extern const char* const kSerialDownloadUsage;
extern const char* const kSerialUploadUsage;
int runSerialPorts(const Args& args);
class CommandLog;
int runSerialDownload(const Args& args, CommandLog& log);
int runSerialUpload(const Args& args, CommandLog& log);

// LinkCommands.cpp: search, download, upload and monitor.
std::vector<Command> linkCommands();
// The Ethernet link's settings options, as every link command takes them.
extern const char* const kEthernetSettingOptions;
std::set<std::string> withEthernetSettings(std::set<std::string> own);
// Uploads what the gateway at --ip holds into a scratch run in the project's mode and compares
// it with the project: 0 when the upload worked (the differences in `diffs`), else the exit code.
int readBackEthernet(const State& project, const Args& args, std::vector<Difference>& diffs);

// SerialCommands.cpp: the same over the serial line at `device`.
int readBackSerial(const State& project, const Args& args, const std::string& device,
                   std::vector<Difference>& diffs);

// CompareCommands.cpp
extern const char* const kDiffUsage;
extern const std::string kVerifyUsage;
int runDiff(const Args& args);
int runVerify(const Args& args);
// One line per difference, or one JSON object a line.
void printDifferences(const std::vector<Difference>& diffs, bool json);
// After a download the gateway accepted: "下载校验通过", or the differences; 0 or 1.
int reportReadBack(const std::vector<Difference>& diffs);

}  // namespace tk880::cli
