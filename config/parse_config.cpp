#include "config.h"
int foundQvUserCfg, foundLocalCp, foundSnaDefaults, foundKorvel;
char outputFileName[261];
void ParseConfig(START_ZEPH *, const char *, const char *, const char *) {}
