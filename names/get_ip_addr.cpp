// GetIpAddr: the first IPv4 address of a host, or of the local host when
// the name is empty (its name is then written into the caller's buffer).
// Resolution goes through the services record.
#include "node/services.h"
#include "names.h"

uint16_t GetIpAddr(uint32_t *ipAddrP, char *hostName) {
    const ZEPH_SERVICES *svc = GetServices();
    if (hostName[0] == '\0') {
        if (svc->get_host_name(hostName, ZEPH_LOCAL_HOSTNAME_MAX) != 0) return 1;
    }
    uint32_t addr = 0;
    if (svc->resolve_ipv4(hostName, &addr) != 0) return 1;
    *ipAddrP = addr;
    return 0;
}
