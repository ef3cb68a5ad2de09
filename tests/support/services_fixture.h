// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Test support: install a services record of the test's own for the length
// of a scope. Start from the default record and replace the members the test
// fakes; the default comes back when the scope ends.
#pragma once

#include <stdlib.h>

#include "services/services.h"

struct ScopedServices {
    ZEPH_SERVICES record;
    ScopedServices() : record(*GetDefaultServices()) {}
    ~ScopedServices() { SetServices(nullptr); }
    // Installs the record as it stands now; call after changing members.
    // A record the library refuses would leave the test on the real
    // services: stop at once instead.
    void Install() {
        if (SetServices(&record) != 0) abort();
    }
    ScopedServices(const ScopedServices &) = delete;
    ScopedServices &operator=(const ScopedServices &) = delete;
};
