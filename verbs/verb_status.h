// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * verb_status.h - the result of each step of a verb that can fail. The
 * verbs themselves report only in their block; a step's failure is already
 * in the block's return codes when the step has the block.
 */
#ifndef ZEPH_VERB_STATUS_H
#define ZEPH_VERB_STATUS_H

typedef enum verb_status {
    VERB_OK = 0,
    VERB_FAILED = 1,
} VERB_STATUS;

#endif /* ZEPH_VERB_STATUS_H */
