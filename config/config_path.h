// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * config_path.h - paths of the files in the configuration directory.
 */
#ifndef ZEPH_CONFIG_PATH_H
#define ZEPH_CONFIG_PATH_H

#include <stddef.h>

#include "config/config_status.h"

/* Forms dir + '/' + name + ext into out (size bytes). CONFIG_OK, or
   CONFIG_FAILED when the path does not fit, in which case out is left as
   it was: no path is ever cut. */
CONFIG_STATUS FormConfigPath(char *out, size_t size, const char *dir, const char *name,
                             const char *ext);

#endif /* ZEPH_CONFIG_PATH_H */
