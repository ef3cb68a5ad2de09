#include "api/verbs.h"

void ProcessStartZEPH(START_ZEPH *) {}
