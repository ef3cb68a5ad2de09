// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * verbs.h - the four verb handlers that ZEPHAPI dispatches to. Each takes
 * its block with the return codes already cleared and reports only in it.
 */
#ifndef ZEPH_VERBS_H
#define ZEPH_VERBS_H

#include "api/ZEPHAPI.h"

/* Longest wait for the node's stop command; past it the command is ended.
   The stand-in's QVSTOP needs at most about 8 s (SIGTERM, then SIGKILL). */
#define QVSTOP_WAIT_LIMIT_MS (60u * 1000u)

void ProcessStartZEPH(START_ZEPH *vcbP);
void ProcessStopZEPH(STOP_ZEPH *vcbP);
void ProcessDefineLocalLuZEPH(DEFINE_LOCAL_LU_ZEPH *vcbP);
void ProcessDefinePartnerLuZEPH(DEFINE_PARTNER_LU *vcbP);

#endif /* ZEPH_VERBS_H */
