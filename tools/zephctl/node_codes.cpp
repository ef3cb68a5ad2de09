// The node's definition-verb codes by name, from the one list of return
// codes (return_codes.def). They are the node's choice (APPCCFG.h); the
// library passes them on untouched.
#include "tools/zephctl/node_codes.h"

#include "node/APPCCFG.h"

namespace zephctl {

namespace {

const NodeCode nodeCodes[] = {
#define NODE_RESULT(p, s, exitCode, meaning) {p, s, #p, #s, meaning, Exit##exitCode},
#include "api/return_codes.def"
};

} // namespace

const NodeCode *FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc) {
    for (const NodeCode &c : nodeCodes)
        if (c.primary == primaryRc && c.secondary == secondaryRc) return &c;
    return nullptr;
}

} // namespace zephctl
