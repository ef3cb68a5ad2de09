#include "names.h"
uint16_t GetIpAddr(uint32_t *, char *) { return 1; }
