#pragma once
// The entry points and usage lines of the commands, one group per source file. CommandTable.cpp
// lists them; a new command adds its declarations here and one line there.

#include "Cli.h"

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

}  // namespace tk880::cli
