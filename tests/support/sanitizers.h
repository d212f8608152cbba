// Whether the test runs under AddressSanitizer (scripts/fuzz.sh builds the
// suite so): its allocator refuses an absurd request by ending the run, and
// its shadow memory takes more address space than any limit a test sets.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUIRVAN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRVAN_UNDER_ASAN 1
#endif
#endif
