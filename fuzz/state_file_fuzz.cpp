// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the check of a state file (zephctl apply), outside input.
// The first byte picks the form (odd: a ".json" name, so JSON's own parser
// looks first; even: ".yml"); the rest is the file's text. The check must
// neither crash nor hang, and its answer must hold together: accepted
// exactly when it names no problem, at most its cap of problems (and the
// line that says so), each with a message and a line inside the text; an
// accepted file's blocks each of its verb's size, with its opcode.
#include <algorithm>
#include <string>
#include <vector>

#include "api/ZEPHAPI.h"
#include "fuzz/fuzz_support.h"
#include "tools/zephctl/apply/apply_state.h"

namespace {

void CheckItem(const zephctl::ApplyItem &item, uint16_t opcode) {
    FUZZ_CHECK(item.fields != nullptr);
    const std::vector<unsigned char> block = item.Block();
    FUZZ_CHECK(block.size() >= sizeof(ZEPH_HDR));
    const ZEPH_HDR *h = reinterpret_cast<const ZEPH_HDR *>(block.data());
    FUZZ_CHECK(h->opcode == opcode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const std::string name = data[0] & 1 ? "state.json" : "state.yml";
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    zephctl::ApplyState state;
    std::vector<zephctl::ApplyProblem> problems;
    const bool ok = zephctl::CheckApplyText(name, text, "", &state, &problems);
    FUZZ_CHECK(ok == problems.empty());
    FUZZ_CHECK(problems.size() <= 101);
    const int lines = 1 + (int)std::count(text.begin(), text.end(), '\n');
    for (const zephctl::ApplyProblem &p : problems) {
        FUZZ_CHECK(!p.message.empty());
        FUZZ_CHECK(p.line >= 0 && p.line <= lines + 1);
        FUZZ_CHECK(p.file == name);
    }
    if (!ok) return 0;
    if (state.hasNode) CheckItem(state.node, OP_START_ZEPH);
    for (const zephctl::ApplyItem &item : state.locals) {
        CheckItem(item, OP_DEFINE_LOCAL_LU_ZEPH);
        FUZZ_CHECK(item.Block().size() == sizeof(DEFINE_LOCAL_LU_ZEPH));
    }
    for (const zephctl::ApplyItem &item : state.partners) {
        CheckItem(item, OP_DEFINE_PARTNER_LU);
        const std::vector<unsigned char> block = item.Block();
        const auto *b = reinterpret_cast<const DEFINE_PARTNER_LU *>(block.data());
        FUZZ_CHECK(block.size() == DEFINE_PARTNER_LU_SIZE(b->num_of_alt_aliases));
    }
    return 0;
}
