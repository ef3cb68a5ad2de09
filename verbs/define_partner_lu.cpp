#include "api/verbs.h"

void ProcessDefinePartnerLuZEPH(DEFINE_PARTNER_LU *) {}
