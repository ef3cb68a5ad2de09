// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * define_plan.h - the library's own part of the two LU definition verbs,
 * everything before the node is called: the name checked, its wildcards
 * filled from an address, the alias defaulted (and, for a partner, the
 * routing preference forced). The verbs run it and then hand the block to
 * the node; a look without acting (zephctl's dry run) runs it alone.
 */
#ifndef ZEPH_DEFINE_PLAN_H
#define ZEPH_DEFINE_PLAN_H

#include "api/ZEPHAPI.h"
#include "verbs/verb_status.h"

/* Completes the block in place. VERB_FAILED with the library's codes in
   the block, which is otherwise as the caller wrote it; the codes are not
   touched on success. The node is not called. */
VERB_STATUS PlanDefineLocalLu(DEFINE_LOCAL_LU_ZEPH *block);
VERB_STATUS PlanDefinePartnerLu(DEFINE_PARTNER_LU *block);

#endif /* ZEPH_DEFINE_PLAN_H */
