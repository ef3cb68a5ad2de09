// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// json_out.h - printing the one JSON object of a --json run.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zephctl {

// Prints j on stdout, indented by two, with a final newline. Strings hold
// the exact bytes they were given: valid UTF-8 as it is, and each byte
// that is not part of valid UTF-8 as the lone surrogate U+DC80..U+DCFF
// (\udcXX, Python's surrogateescape), so that a consumer gets the bytes
// back (os.fsencode in Python).
void PrintJson(const nlohmann::ordered_json &j);

// j as PrintJson prints it, without the final newline.
// depth: the nesting the text stands at, for a value printed inside an
// object or a list of the caller's (its lines indented as PrintJson would).
std::string JsonText(const nlohmann::ordered_json &j, int depth = 0);

} // namespace zephctl
