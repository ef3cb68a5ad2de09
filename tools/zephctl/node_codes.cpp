// The node's definition-verb codes by name. They are the node's choice
// (APPCCFG.h); the library passes them on untouched.
#include "tools/zephctl/node_codes.h"

#include "node/APPCCFG.h"

namespace zephctl {

namespace {
#define CODE(p, s, meaning, exitCode)                                                              \
    { p, s, #p, #s, meaning, exitCode }

const NodeCode nodeCodes[] = {
    CODE(QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_LU_NAME,
         "the node cannot define this LU name (blank, a wildcard left, or a bad character)",
         ExitParameterCheck),
    CODE(QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_FQ_NAME,
         "the node cannot define this fully qualified name (not NETID.NAME, or a wildcard left)",
         ExitParameterCheck),
    CODE(QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS,
         "the alias is empty or an alias holds a byte that is not printable ASCII",
         ExitParameterCheck),
    CODE(QVN_PRC_PARAMETER_CHECK, QVN_SRC_ALT_ALIAS_IS_ALIAS,
         "an alternate alias is the partner LU's own alias", ExitParameterCheck),
    CODE(QVN_PRC_STATE_CHECK, QVN_SRC_ALT_ALIAS_IN_USE,
         "an alternate alias is already an alias or alternate alias of another partner LU; "
         "nothing changed",
         ExitFailure),
    CODE(QVN_PRC_STATE_CHECK, QVN_SRC_ALIAS_IN_USE,
         "the alias is already the alias or an alternate alias of another name; nothing changed",
         ExitFailure),
    CODE(QVN_PRC_STATE_CHECK, QVN_SRC_NAME_DEFINED,
         "the name is already defined with another alias; nothing changed", ExitFailure),
    CODE(QVN_PRC_NODE_FAILURE, QVN_SRC_NO_NODE_HOME,
         "the node has no home: no QV.INI in the directories of DPATH", ExitFailure),
    CODE(QVN_PRC_NODE_FAILURE, QVN_SRC_STATE_ERROR,
         "the node's state files could not be read or written, or stayed locked", ExitFailure),
    CODE(QVN_PRC_INVALID_VERB, QVN_SRC_UNKNOWN_OPCODE, "the node does not know the opcode",
         ExitFailure),
};

#undef CODE
} // namespace

const NodeCode *FindNodeCode(uint16_t primaryRc, uint32_t secondaryRc) {
    for (const NodeCode &c : nodeCodes)
        if (c.primary == primaryRc && c.secondary == secondaryRc) return &c;
    return nullptr;
}

} // namespace zephctl
