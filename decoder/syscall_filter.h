// The system-call filter a decoder runs under: once it is on, the process may read its input
// (descriptor 0), write its result and messages (1 and 2), manage its memory, read clocks,
// wait on futexes and end. Any other call kills it with SIGSYS: no file can be opened or
// made, no socket, program or process started, no other process signalled or traced.
#pragma once

namespace moravel::decoder {

// Sets no-new-privileges and loads the filter; false when the kernel refused either (then
// the caller must not go on to decode).
bool enterSandbox();

}  // namespace moravel::decoder
