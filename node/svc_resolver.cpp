// Host resolver: the local host's name and a name's first IPv4 address.
#include "services.h"

int PosixGetHostName(char *, size_t) {
    return 1;
}
int PosixResolveIpv4(const char *, uint32_t *) {
    return 1;
}
