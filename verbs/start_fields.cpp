// The start verb's return codes.
#include <string.h>

#include "verbs/start_zeph.h"

void SetStartCodes(START_ZEPH *vcbP, uint16_t primaryRc, uint32_t secondaryRc) {
    vcbP->primary_rc = primaryRc;
    vcbP->secondary_rc = secondaryRc;
}
