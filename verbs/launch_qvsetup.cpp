#include "launch.h"
uint16_t LaunchQVSETUP(void) { return 2; }
