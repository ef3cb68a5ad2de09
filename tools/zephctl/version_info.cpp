// Version report. The library path comes from the loader, so that it names
// the library this process really uses, not the one it was built against.
#include "tools/zephctl/version_info.h"

#include <dlfcn.h>

#include "api/ZEPHAPI.h"

namespace zephctl {

VersionInfo GetVersionInfo() {
    VersionInfo v{ZEPHCTL_VERSION, "libzeph.so." ZEPH_SOVERSION, ""};
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&ZEPHAPI), &info) != 0 && info.dli_fname)
        v.libraryPath = info.dli_fname;
    return v;
}

} // namespace zephctl
