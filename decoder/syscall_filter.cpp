#include "decoder/syscall_filter.h"

#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "engine/base/sanitizer_build.h"

#if defined(MORAVEL_UNDER_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace moravel::decoder {
namespace {

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

bool allow(scmp_filter_ctx filter, int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; }

template <typename... Conditions>
bool allowIf(scmp_filter_ctx filter, int call, Conditions... conditions) {
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...) == 0;
}

}  // namespace

bool enterSandbox(bool threads) {
#if defined(MORAVEL_UNDER_SANITIZER)
  // The sanitizer reads what it needs for a report (the memory map, the symbolizer) now,
  // while it still may.
  __sanitizer_sandbox_arguments arguments{};
  __sanitizer_sandbox_on_notify(&arguments);
#endif
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  const std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_KILL_PROCESS));
  if (!filter) return false;
  scmp_filter_ctx f = filter.get();
  // Every thread of the process, a sanitizer's own among them, is under the same filter.
  bool ok = seccomp_attr_set(f, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
  // The input, the result, messages.
  ok = ok && allowIf(f, SCMP_SYS(read), SCMP_A0(SCMP_CMP_EQ, 0));
  ok = ok && allowIf(f, SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, 1));
  ok = ok && allowIf(f, SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, 2));
  ok = ok && allowIf(f, SCMP_SYS(writev), SCMP_A0(SCMP_CMP_EQ, 2));
  // Memory, never executable: nothing the decoder is tricked into writing can be run.
  ok = ok && allowIf(f, SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  ok = ok && allowIf(f, SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  for (const int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)}) {
    ok = ok && allow(f, call);
  }
  // Clocks, waits, locks, the end.
  for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                         SCMP_SYS(time), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(futex),
                         SCMP_SYS(sched_yield), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn)}) {
    ok = ok && allow(f, call);
  }
  // The standard library asks for a few harmless facts of its own process: randomness for
  // hash seeds, its signal mask (abort()), its ids.
  for (const int call : {SCMP_SYS(getrandom), SCMP_SYS(rt_sigprocmask), SCMP_SYS(getpid), SCMP_SYS(gettid)}) {
    ok = ok && allow(f, call);
  }
  // abort() raising SIGABRT on itself; no other process, no other signal.
  ok = ok && allowIf(f, SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())),
                     SCMP_A2(SCMP_CMP_EQ, SIGABRT));
  if (threads) {
    // Threads, never processes: CLONE_THREAD needs the memory and signal handlers shared.
    ok = ok && allowIf(f, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    ok = ok && seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // What a new thread does first in the C library (its robust futex list, its restartable
    // sequences area), and the codecs asking how many processors they may use.
    for (const int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity)}) {
      ok = ok && allow(f, call);
    }
    // A thread naming itself (dav1d's workers).
    ok = ok && allowIf(f, SCMP_SYS(prctl), SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
  }
#if defined(MORAVEL_UNDER_SANITIZER)
  // The sanitizers' runtime, on its way out and in its reports: its own signal stack.
  ok = ok && allow(f, SCMP_SYS(sigaltstack));
  // AddressSanitizer, making a thread, probes whether memory can be read by writing it into
  // a pipe of its own.
  if (threads) {
    for (const int call : {SCMP_SYS(pipe2), SCMP_SYS(write), SCMP_SYS(close)}) ok = ok && allow(f, call);
  }
#endif
  return ok && seccomp_load(f) == 0;
}

}  // namespace moravel::decoder
