// The recorder's work for one command line: plan, check, record, report. Returns the exit
// status; messages go to standard error, the compressor list to standard output.
#pragma once

#include "cli/command_line.h"

namespace moravel::cli {

enum ExitStatus { kDone = 0, kFailed = 1, kUsage = 2, kStopped = 130 };

int record(const CommandLine& line);

}  // namespace moravel::cli
