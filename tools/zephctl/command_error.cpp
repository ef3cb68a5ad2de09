// Failure and warning reports.
#include "tools/zephctl/command_error.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "tools/zephctl/json_out.h"

namespace zephctl {

// With json the message goes out twice, as a line on stderr and as an object on stdout. Returns
// status unchanged.
int ReportError(bool json, int status, const std::string &message) {
    // Puts pending output ahead of the error line.
    std::cout.flush();
    std::cerr << "zephctl: " << message << "\n";
    if (json) PrintJson({{"error", {{"message", message}, {"exit_status", status}}}});
    return status;
}

void Warn(const std::string &message) {
    std::cerr << "zephctl: warning: " << message << "\n";
}

} // namespace zephctl
