#include "config.h"
uint32_t GetINIValue(const char *, char *) { return INI_NO_PROFILE; }
