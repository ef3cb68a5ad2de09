// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * config_status.h - the result of each step of the configuration code that
 * can fail. The profile lookup keeps the node's own results (INI_*) and
 * the parse reports in its block's return codes; the steps between use
 * this.
 */
#ifndef ZEPH_CONFIG_STATUS_H
#define ZEPH_CONFIG_STATUS_H

typedef enum config_status {
    CONFIG_OK = 0,
    CONFIG_FAILED = 1,
} CONFIG_STATUS;

#endif /* ZEPH_CONFIG_STATUS_H */
