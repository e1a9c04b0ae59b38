// Checks made before a batch recording starts, so that it does not fail after minutes of
// work on a file that was never there.
#pragma once

#include "job/run/recording_job.h"

namespace moravel::run {

// Every picture and the soundtrack must be a readable regular file, the target must not be
// one of them, and the target's folder must be one we can write into. Throws RecordingError naming the first file that fails and the reason.
void checkInputFiles(const RecordingJob& job);

}  // namespace moravel::run
