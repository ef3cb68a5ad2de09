// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Host resolver: the local host's name and a name's IPv4 addresses.
// getaddrinfo restricted to IPv4 is thread-safe, where gethostbyname is not.
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "services/services.h"

int PosixGetHostName(char *name, size_t size) {
    if (size == 0) return 1;
    if (gethostname(name, size) != 0) return 1;
    // gethostname may leave a cut name unterminated.
    if (memchr(name, '\0', size) == nullptr) return 1;
    return 0;
}

int PosixResolveIpv4(const char *name, uint32_t *addrs, size_t maxAddrs, size_t *count) {
    if (!name || !addrs || !count || maxAddrs == 0) return 1;
    *count = 0;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *list = nullptr;
    // errno stays the system's only where the lookup itself failed
    // (EAI_SYSTEM: EMFILE, ...); a name without an address leaves it 0.
    int rc = getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        if (rc == EAI_MEMORY) errno = ENOMEM;
        if (rc != EAI_SYSTEM && rc != EAI_MEMORY) errno = 0;
        return 1;
    }
    for (struct addrinfo *ai = list; ai && *count < maxAddrs; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(struct sockaddr_in)) {
            const struct sockaddr_in *sin = (const struct sockaddr_in *)ai->ai_addr;
            memcpy(&addrs[*count], &sin->sin_addr.s_addr, 4);
            ++*count;
        }
    }
    freeaddrinfo(list);
    if (*count == 0) errno = 0;
    return *count > 0 ? 0 : 1;
}
