#include "api/verbs.h"

void ProcessDefineLocalLuZEPH(DEFINE_LOCAL_LU_ZEPH *) {}
