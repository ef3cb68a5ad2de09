// node_check.h - the checks of what START_ZEPH needs from the host and the
// node home, in order (zephctl node check; also the likely cause after a
// failed start).
#pragma once

#include <string>
#include <vector>

struct NodeCheck {
    std::string what;    // what was checked
    bool ok;             // passed
    std::string subject; // the file, directory or program involved
    std::string reason;  // the operating system's reason when it failed
};

std::vector<NodeCheck> RunNodeChecks();
