// Stand-in for the node checks until the checks module lands: no check.
#include "node_check.h"

std::vector<NodeCheck> RunNodeChecks() {
    return {};
}
