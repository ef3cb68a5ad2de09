// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// report.h - a command's report is one record with one renderer for each
// form: r.Json(out) the one JSON object of --json, r.Text(out) the lines
// people read. The command fills the record; PrintReport shows it in the
// form asked for, so the two forms cannot tell different stories.
#pragma once

#include <iostream>

namespace zephctl {

template <typename Report> void PrintReport(const Report &r, bool json) {
    if (json)
        r.Json(std::cout);
    else
        r.Text(std::cout);
}

} // namespace zephctl
