// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// key_credential.h - the blocks' key as a systemd credential: a service
// that loads it (LoadCredential=zeph-key:FILE) hands zephctl the directory
// CREDENTIALS_DIRECTORY holding it, readable by the service alone, so the
// key is in no environment file and no unit.
#pragma once

#include <string>

namespace zephctl {

// The credential's name in CREDENTIALS_DIRECTORY.
inline constexpr const char keyCredentialName[] = "zeph-key";

// Puts the key credential into ZEPH_KEY for the command line to take, when
// ZEPH_KEY is not set and the credential is there (one line end taken
// off; an empty file is no key). False, with why, when it is there and
// cannot be read or is no key (longer than a key's 8 bytes, a NUL, more
// than one line): a service must not run its verbs without the key it was
// given.
bool TakeKeyCredential(std::string *why);

} // namespace zephctl
