// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// scratch_dir.h - a temporary directory of zephctl's own that goes away
// with the command, also when SIGINT, SIGTERM or SIGHUP ends it: a dry run
// of a large configuration must not leave its copy in TMPDIR. A process
// killed outright (SIGKILL) leaves its directory; its name carries the
// process id, so that the next one removes it.
#pragma once

#include <string>

namespace zephctl {

class ScratchDir {
  public:
    // Makes a directory PREFIX-PID-XXXXXX in TMPDIR (else /tmp), after
    // removing the PREFIX-PID-* directories of this user whose process is
    // gone; Path() is empty, and errno tells why, when it could not be made.
    explicit ScratchDir(const char *prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &Path() const { return path_; }
    // The directory it was made in (for messages).
    const std::string &Parent() const { return parent_; }

  private:
    std::string path_, parent_;
};

} // namespace zephctl
