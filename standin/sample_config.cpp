// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The sample default configuration of a new node home.
#include "standin/sample_config.h"

// Holds a ready-made configuration text as a table of lines without line ends, which
// GetSampleConfig joins into one string. It ends every line, the last included, with CR LF and
// puts the caller's name where @NAME@ stands. The table itself is never changed, so each call
// starts from the same text.
static const char *const sampleLines[] = {
    "* Default configuration of the zeph stand-in node.",
    "*",
    "* START_ZEPH reads this file and writes ZEPH.RSP beside it, with the",
    "* control point's name and alias, the default routing preference and",
    "* a KORVEL section put in; this file itself is left as it is.",
    "",
    "QVUSERCFG = @NAME@",
    "",
    "LOCAL_CP = (",
    "      NAME = ZEPHNET.STANDIN",
    "      CP_ALIAS = STANDIN",
    "      ; an end node, served by its network node",
    "      NODE_TYPE = END_NODE",
    ")",
    "",
    "SNA_DEFAULTS = (",
    "      DEFAULT_ROUTING_PREFERENCE = 0",
    "      MAX_MC_LL_SEND_SIZE = 32767",
    ")",
    "",
    "DLC = (",
    "      DLC_NAME = LOOPBACK",
    "      PORT = (",
    "            PORT_NAME = LOOP0",
    "            MAX_LINKS = 4",
    "      )",
    ")",
    "",
    "MODE = (",
    "      MODE_NAME = #INTER",
    "      MAX_RU_SIZE = 4096",
    ")",
};

std::string GetSampleConfig(const char *configName) {
    std::string text;
    for (const char *line : sampleLines) {
        std::string s(line);
        size_t at = s.find("@NAME@");
        // Replaces the 6 characters of the mark: with NODE1 the line becomes "QVUSERCFG = NODE1".
        // configName must not be null.
        if (at != std::string::npos) s.replace(at, 6, configName);
        text += s;
        text += "\r\n";
    }
    return text;
}
