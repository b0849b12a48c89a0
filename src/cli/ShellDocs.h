#pragma once
// The manual page and the bash completion of tk880-cli, both written from the command table.

#include "Cli.h"

#include <ostream>
#include <string>

namespace tk880::cli {

// The tk880-cli(1) page in roff: every command with its usage and description, each option.
void writeManPage(std::ostream& out, const std::string& version);
// A bash completion script: commands, each command's options, model names, files of the kind a
// place expects and serial devices.
void writeBashCompletion(std::ostream& out);

}  // namespace tk880::cli
