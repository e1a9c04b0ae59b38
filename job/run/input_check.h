// Checks made before a recording starts, so that it does not fail after minutes of work on a
// file that was never there.
#pragma once

#include <cstddef>

#include "job/run/recording_job.h"

namespace moravel::run {

// Every picture and the soundtrack must be a readable regular file of a kind we read whose
// first bytes (for compressed sound: its stream and decoder) show nothing wrong, the target
// must not be one of them, and the target's folder must be one we can write into. Throws RecordingError
// with one line per file that fails (the file and the reason), at most maxLines of them and
// then a line saying how many more there are.
void checkInputFiles(const RecordingJob& job, std::size_t maxLines = 20);

}  // namespace moravel::run
