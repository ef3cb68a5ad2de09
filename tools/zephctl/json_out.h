// json_out.h - printing the one JSON object of a --json run.
#pragma once

#include <nlohmann/json.hpp>

namespace zephctl {

// Prints j on stdout, indented, with a final newline. Text that is not
// UTF-8 (a path, say) is printed with replacement characters, never lost.
void PrintJson(const nlohmann::ordered_json &j);

} // namespace zephctl
