// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Field helpers of the definition verbs: trimmed names and aliases, and
// the verbs' codes for the results of the definition store.
#include <string.h>

#include "base/block_fields.h"
#include "node/APPCCFG.h"
#include "standin/appc_verbs.h"
#include "standin/node_home.h"
#include "names/names.h"

// Only the trailing run is cut, so a blank inside an alias stays: "AB C" padded to eight bytes
// gives "AB C". On failure text is left unwritten.
int TakeAlias(const unsigned char *field, size_t width, char *text, int mayBeEmpty) {
    size_t len = TrimmedFieldLength(field, width);
    if (len == 0 && !mayBeEmpty) return -1;
    // A NUL in the middle of the field fails here as well, being below 0x20, so text read as a C
    // string keeps its full length.
    for (size_t i = 0; i < len; ++i)
        if (field[i] < 0x20 || field[i] > 0x7E) return -1;
    memcpy(text, field, len);
    text[len] = '\0';
    return 0;
}

// The verbs also pass FindNodeHome's failures through here, so the codes cover finding the node
// home as well as writing the definition.
APPC_RESULT GetStoreResult(int rc) {
    switch (rc) {
    case NODE_HOME_OK:
        return {QVN_PRC_OK, QVN_SRC_OK};
    case NODE_HOME_ALIAS_IN_USE:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_ALIAS_IN_USE};
    case NODE_HOME_NAME_DEFINED:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_NAME_DEFINED};
    case NODE_HOME_ALT_ALIAS_IS_ALIAS:
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_ALT_ALIAS_IS_ALIAS};
    case NODE_HOME_ALT_ALIAS_IN_USE:
        return {QVN_PRC_STATE_CHECK, QVN_SRC_ALT_ALIAS_IN_USE};
    case NODE_HOME_NOT_FOUND:
        return {QVN_PRC_NODE_FAILURE, QVN_SRC_NO_NODE_HOME};
    // Busy, corrupt, I/O and bad-argument results all end here; the caller of the verb cannot tell
    // them apart by its codes.
    default:
        return {QVN_PRC_NODE_FAILURE, QVN_SRC_STATE_ERROR};
    }
}

namespace {

// Printable ASCII of at most width bytes, and not empty unless it may be.
bool IsAliasText(const char *text, size_t width, bool mayBeEmpty) {
    // Looking one byte past width tells a text that just fits from one too long: at width 8, a
    // length of 9 means refused.
    size_t len = strnlen(text, width + 1);
    if (len > width || (len == 0 && !mayBeEmpty)) return false;
    for (size_t i = 0; i < len; ++i)
        if ((unsigned char)text[i] < 0x20 || (unsigned char)text[i] > 0x7E) return false;
    return true;
}

// text blank-padded into field (width bytes): false when it does not fit.
bool Padded(unsigned char *field, size_t width, const char *text) {
    size_t len = strnlen(text, width + 1);
    if (len > width) return false;
    // The field gets no terminator: "ABC" in a field of 8 becomes ABC and five blanks.
    memset(field, ' ', width);
    memcpy(field, text, len);
    return true;
}

} // namespace

// Turns the text back into the blank-padded form ValidateLuName takes, so that a step meets the
// same name check as DefineLocalLuVerb. The name is judged before the alias, and the first failure
// decides the code.
APPC_RESULT CheckLocalLuFields(const NODE_LOCAL_LU &lu) {
    unsigned char name[8];
    size_t nameLen = strnlen(lu.lu_name, sizeof lu.lu_name);
    // Padded has to succeed before the later tests: it fills name and proves that nameLen lies
    // within its 8 bytes.
    if (nameLen == 0 || !Padded(name, sizeof name, lu.lu_name) || ValidateLuName(name) != 0 ||
        memchr(name, '*', nameLen))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_LU_NAME};
    // With the array's last byte kept for the terminator, an alias that fills the array without a
    // NUL is refused.
    if (!IsAliasText(lu.lu_alias, sizeof lu.lu_alias - 1, false))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
    return {QVN_PRC_OK, QVN_SRC_OK};
}

APPC_RESULT CheckPartnerLuFields(const NodePartnerLu &lu) {
    unsigned char name[17], netId[8], luName[8];
    size_t nameLen = strnlen(lu.fqplu_name, sizeof lu.fqplu_name);
    if (nameLen == 0 || !Padded(name, sizeof name, lu.fqplu_name) ||
        ParseFqName(name, netId, luName) != 0 || memchr(name, '*', nameLen))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_FQ_NAME};
    if (!IsAliasText(lu.plu_alias, sizeof lu.plu_alias - 1, false))
        return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
    // An empty alternate passes, as in DefinePartnerLuVerb; one bad alternate refuses the whole
    // definition.
    for (const std::string &alt : lu.alt_aliases)
        if (alt.size() > DEFINE_PARTNER_LU_ALIAS_LEN ||
            !IsAliasText(alt.c_str(), DEFINE_PARTNER_LU_ALIAS_LEN, true))
            return {QVN_PRC_PARAMETER_CHECK, QVN_SRC_INVALID_ALIAS};
    return {QVN_PRC_OK, QVN_SRC_OK};
}
