#include "names.h"
uint16_t ValidateLuName(const unsigned char *) { return 1; }
