// LU name completion through the library's own verb processing, with a
// services record whose APPC entry does nothing: the static copy of the
// library that zephctl links is the only one that sees that record.
#include "tools/zephctl/lu_completion.h"

#include <cstring>

#include "api/ZEPHAPI.h"
#include "verbs/verbs.h"
#include "tools/zephctl/block_fields.h"
#include "node/services.h"

namespace zephctl {

namespace {

void LeaveNodeOut(void *, void *) {}

// Runs process on block with the node's entry left out.
template <typename Block> void WithoutNode(void (*process)(Block *), Block *block) {
    const ZEPH_SERVICES *previous = GetServices();
    ZEPH_SERVICES quiet = *previous;
    quiet.appc = LeaveNodeOut;
    SetServices(&quiet);
    process(block);
    SetServices(previous == GetDefaultServices() ? nullptr : previous);
}

} // namespace

LuCompletion CompleteLocalLu(std::vector<unsigned char> &block) {
    LuCompletion c;
    if (block.size() < sizeof(DEFINE_LOCAL_LU_ZEPH)) return c;
    DEFINE_LOCAL_LU_ZEPH *b = reinterpret_cast<DEFINE_LOCAL_LU_ZEPH *>(block.data());
    WithoutNode(ProcessDefineLocalLuZEPH, b);
    c.primaryRc = b->primary_rc;
    c.secondaryRc = b->secondary_rc;
    c.name = GetEbcdic(b->lu_name, sizeof b->lu_name);
    c.alias = GetAscii(b->lu_alias, sizeof b->lu_alias);
    return c;
}

LuCompletion CompletePartnerLu(std::vector<unsigned char> &block) {
    LuCompletion c;
    if (block.size() < DEFINE_PARTNER_LU_SIZE(0)) return c;
    DEFINE_PARTNER_LU *b = reinterpret_cast<DEFINE_PARTNER_LU *>(block.data());
    if (block.size() < DEFINE_PARTNER_LU_SIZE(b->num_of_alt_aliases)) return c;
    WithoutNode(ProcessDefinePartnerLuZEPH, b);
    c.primaryRc = b->primary_rc;
    c.secondaryRc = b->secondary_rc;
    c.name = GetEbcdic(b->fqplu_name, sizeof b->fqplu_name);
    c.alias = GetAscii(b->plu_alias, sizeof b->plu_alias);
    return c;
}

} // namespace zephctl
