// MORAVEL_UNDER_SANITIZER is defined in builds under AddressSanitizer or ThreadSanitizer
// (GCC and Clang), where a few things run differently: the full teardown at exit, the
// sanitizer's own system calls in a filtered child.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORAVEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORAVEL_UNDER_SANITIZER 1
#endif
#endif
