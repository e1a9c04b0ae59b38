// Ctrl+C (SIGINT) and SIGTERM ask the recording to stop: the handler only sets a flag that
// the recording polls. The handler is reset by its first signal, so a second Ctrl+C ends the
// program at once.
#pragma once

namespace moravel::cli {

void installStopHandlers();
bool stopRequested();

}  // namespace moravel::cli
