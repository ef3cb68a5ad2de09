// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// lu_dry_run.h - what an LU definition verb would do, found out without
// the node: the library's own part of the verb (api/tool_door.h: name
// check, wildcards from the address, alias default) completes the block;
// then the completed definition is compared with the node's.
#pragma once

#include "api/ZEPHAPI.h"
#include "tools/zephctl/admin/node_view.h"
#include "tools/zephctl/report/verb_events.h"

namespace zephctl {

// Completes the block in place as the verb would; its return codes are the
// library's own when it refused (0 and 0 otherwise). The node is not called.
// Returns the library's account of it (the failure, when it refused).
VerbEvents CompleteLocalLuBlock(DEFINE_LOCAL_LU_ZEPH *block);
VerbEvents CompletePartnerLuBlock(DEFINE_PARTNER_LU *block);

// The definition the node would keep for a completed block.
NODE_LOCAL_LU LocalLuOfBlock(const DEFINE_LOCAL_LU_ZEPH &block);
NodePartnerLu PartnerLuOfBlock(const DEFINE_PARTNER_LU *block);

} // namespace zephctl
