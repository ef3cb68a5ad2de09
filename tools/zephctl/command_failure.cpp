// Reporting a command's failure as text or as JSON.
#include "tools/zephctl/command_failure.h"

#include <iostream>

#include "tools/zephctl/json_out.h"

namespace zephctl {

int ReportFailure(bool json, int exitStatus, const std::string &message) {
    if (json)
        PrintJson({{"error", {{"message", message}, {"exit_status", exitStatus}}}});
    else
        std::cerr << "zephctl: " << message << "\n";
    return exitStatus;
}

} // namespace zephctl
