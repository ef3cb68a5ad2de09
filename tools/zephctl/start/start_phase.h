// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// start_phase.h - what START_ZEPH is doing while it runs, as far as the
// node's state shows it: the phase named on the progress line.
#pragma once

#include <chrono>
#include <string>

#include "tools/zephctl/admin/node_view.h"

namespace zephctl {

class StartPhaseWatch {
  public:
    // Notes the node's state before the verb is issued.
    StartPhaseWatch();
    // The phase now, in a few words.
    std::string Phase() const;

  private:
    NodeHome home_;           // not found when no node home is along DPATH
    bool wasRunning_ = false; // the node ran already: the comparison branch
    std::chrono::system_clock::time_point start_;
};

} // namespace zephctl
