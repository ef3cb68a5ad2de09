// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// GetIpAddr: the first IPv4 address of a host that is not a loopback
// address, or of the local host when the name is empty (its name is then
// written into the caller's buffer). Resolution goes through the services
// record.
//
// A loopback answer (127.0.0.0/8) is passed over: a stock host maps its own
// name to 127.0.1.1, and names filled from it would be the same on every
// workstation, the very collision the wildcards exist to avoid.
#include "services/services.h"
#include "names/names.h"
#include "trace/trace.h"

#include <errno.h>

// Answers of the resolver looked at; a host has seldom more than a few.
#define RESOLVE_MAX_ANSWERS 32

// The first octet of every loopback address (127.0.0.0/8).
#define LOOPBACK_FIRST_OCTET 127

// In network byte order the first byte in memory is the first octet.
static bool IsLoopback(uint32_t addr) {
    return ((const unsigned char *)&addr)[0] == LOOPBACK_FIRST_OCTET;
}

uint16_t GetIpAddr(uint32_t *ipAddrP, char *hostName) {
    const ZEPH_SERVICES *svc = GetServices();
    if (hostName[0] == '\0') {
        errno = 0;
        if (svc->get_host_name(svc->context, hostName, ZEPH_LOCAL_HOSTNAME_MAX) != 0) {
            TraceFailure("the local host's name cannot be had", errno);
            return NAME_NO_ADDRESS;
        }
    }
    uint32_t addrs[RESOLVE_MAX_ANSWERS];
    size_t count = 0;
    errno = 0;
    if (svc->resolve_ipv4(svc->context, hostName, addrs, RESOLVE_MAX_ANSWERS, &count) != 0) {
        // The lookup itself failed (no descriptor left, ...): its errno,
        // never the claim that the name has no address.
        int err = errno;
        TraceFailureAbout(err != 0 ? "the host name could not be looked up"
                                   : "the host name has no IPv4 address (it does not resolve)",
                          "host", hostName, err);
        return NAME_NO_ADDRESS;
    }
    if (count > RESOLVE_MAX_ANSWERS) count = RESOLVE_MAX_ANSWERS;
    for (size_t i = 0; i < count; ++i) {
        if (!IsLoopback(addrs[i])) {
            *ipAddrP = addrs[i];
            return NAME_OK;
        }
    }
    // Only loopback answers: as for a name that does not resolve.
    TraceFailureAbout("the host name resolves only to loopback addresses (127.0.0.0/8); names made "
                      "from them would be the same on every host",
                      "host", hostName, 0);
    return NAME_NO_ADDRESS;
}
