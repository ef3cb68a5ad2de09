// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// START_ZEPH's phases seen from outside: the library rewrites ZEPH.RSP, the
// setup tool accepts it (the node's prepared configuration), the node starts
// and then reports itself active, after which the library waits 10 s more.
#include "tools/zephctl/start/start_phase.h"

#include <sys/stat.h>

namespace zephctl {

StartPhaseWatch::StartPhaseWatch()
    : home_(NodeHome::Find()), start_(std::chrono::system_clock::now()) {
    NODE_STATUS st;
    if (home_.Status(&st) == NODE_HOME_OK) wasRunning_ = st.active_config[0] != '\0';
}

std::string StartPhaseWatch::Phase() const {
    if (!home_.Found()) return "START_ZEPH";
    if (wasRunning_) return "comparing with the running configuration";
    NODE_STATUS st;
    if (home_.Status(&st) != NODE_HOME_OK) return "START_ZEPH";
    if (st.phase == NODE_PHASE_ACTIVE) return "node active, START_ZEPH ends after its fixed waits";
    if (st.phase == NODE_PHASE_STARTING) return "node starting";
    struct stat s;
    std::string rsp = std::string(st.config_dir) + "/ZEPH.RSP";
    if (stat(rsp.c_str(), &s) == 0 &&
        std::chrono::system_clock::from_time_t(s.st_mtime) >=
            std::chrono::time_point_cast<std::chrono::seconds>(start_))
        return "ZEPH.RSP written, setting up and starting the node";
    return "writing ZEPH.RSP";
}

} // namespace zephctl
