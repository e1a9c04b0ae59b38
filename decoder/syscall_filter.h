// The system-call filter a decoder runs under: once it is on, the process may read its input
// (descriptor 0), write its result and messages (1 and 2), manage its memory, read clocks,
// wait on futexes and end. Any other call kills it with SIGSYS: no file can be opened or
// made, no socket, program or process started, no other process signalled or traced. A
// decoder on threads may also make threads: clone with CLONE_THREAD (which shares the memory
// and signal handlers, so it is never a new process); clone3, whose flags lie in memory the
// filter cannot read, fails as unknown to the kernel, and the C library falls back to clone.
#pragma once

namespace moravel::decoder {

// Sets no-new-privileges and loads the filter, letting threads be made when threads is true;
// false when the kernel refused either (then the caller must not go on to decode).
bool enterSandbox(bool threads);

}  // namespace moravel::decoder
