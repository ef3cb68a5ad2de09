#include "names.h"
void SxMap(unsigned char *, const unsigned char *, uint32_t, uint32_t, uint32_t) {}
uint32_t ExtractHostBits(uint32_t, uint32_t) { return 0; }
