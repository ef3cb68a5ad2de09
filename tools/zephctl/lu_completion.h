// lu_completion.h - an LU verb's name completion without the node: the
// library's own DEFINE_LOCAL_LU_ZEPH / DEFINE_PARTNER_LU processing (name
// check, wildcards filled from the local or the partner's address, alias
// defaulted) with the node's APPC entry left out, so that zephctl can tell
// which name a verb would define before, or instead of, issuing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephctl {

struct LuCompletion {
    uint16_t primaryRc = 0; // the library's codes; 0/0 when completed
    uint32_t secondaryRc = 0;
    std::string name;  // the completed name, ASCII, trailing blanks removed
    std::string alias; // the alias the node would get
};

// block holds a DEFINE_LOCAL_LU_ZEPH or a DEFINE_PARTNER_LU (ZEPH form)
// block as it would be issued; it receives the completed fields, exactly
// as the verb writes them before it calls the node.
LuCompletion CompleteLocalLu(std::vector<unsigned char> &block);
LuCompletion CompletePartnerLu(std::vector<unsigned char> &block);

} // namespace zephctl
