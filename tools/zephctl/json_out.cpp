// JSON output.
#include "tools/zephctl/json_out.h"

#include <iostream>

namespace zephctl {

// The replace handler matters: dump's default throws on invalid UTF-8.
void PrintJson(const nlohmann::ordered_json &j) {
    std::cout << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

} // namespace zephctl
