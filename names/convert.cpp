#include "names.h"
const unsigned char asc2BcdTable[256] = {0};
const unsigned char bcd2AscTable[256] = {0};
uint32_t Asc2Bcd(unsigned char *, const unsigned char *, uint32_t n) { return n; }
uint32_t Bcd2Asc(unsigned char *, const unsigned char *, uint32_t n) { return n; }
