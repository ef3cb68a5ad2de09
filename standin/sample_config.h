// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
/*
 * sample_config.h - the sample default configuration that a new node home
 * gets. Internal to the stand-in node.
 */
#ifndef ZEPH_STANDIN_SAMPLE_CONFIG_H
#define ZEPH_STANDIN_SAMPLE_CONFIG_H

#include <string>

/* The response file's text, CR LF lines. It has LOCAL_CP (NAME, CP_ALIAS),
   SNA_DEFAULTS (DEFAULT_ROUTING_PREFERENCE) and other sections, but no
   KORVEL section: START_ZEPH adds that one. */
std::string GetSampleConfig(const char *configName);

#endif /* ZEPH_STANDIN_SAMPLE_CONFIG_H */
