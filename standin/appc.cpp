// The stand-in node's APPC verb entry.
#include "APPCCFG.h"

extern "C" void APPC(void *) {}
