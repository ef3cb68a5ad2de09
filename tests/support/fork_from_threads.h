// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: whether a child forked while other threads allocate can
// allocate itself. With glibc's malloc it can (glibc takes the arenas'
// locks around fork). AddressSanitizer's allocator, as GCC 12 ships it,
// takes none: a child forked while another thread was refilling a size
// class finds that class's lock held for good, by a thread it does not
// have, and its first malloc of that size never returns. Tests that fork
// during other threads' work run only where the allocator allows it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZEPH_ALLOCATOR_FORK_SAFE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPH_ALLOCATOR_FORK_SAFE 0
#endif
#endif
#ifndef ZEPH_ALLOCATOR_FORK_SAFE
#define ZEPH_ALLOCATOR_FORK_SAFE 1
#endif

#define ZEPH_SKIP_UNLESS_ALLOCATOR_FORK_SAFE()                                                     \
    do {                                                                                           \
        if (!ZEPH_ALLOCATOR_FORK_SAFE)                                                             \
            GTEST_SKIP() << "this build's allocator (AddressSanitizer's) is not safe to fork "     \
                            "from while other threads allocate";                                   \
    } while (0)
