#include "names.h"
uint16_t ParseFqName(const unsigned char *, unsigned char *, unsigned char *) { return 1; }
