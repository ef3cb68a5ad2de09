// Stand-in for the node checks until the checks module lands: no check.
#include "tools/zephctl/node_check.h"

namespace zephctl {

std::vector<NodeCheck> RunNodeChecks() {
    return {};
}

} // namespace zephctl
