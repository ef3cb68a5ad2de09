// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The LU store's connection kept from one verb to the next in a process,
// and the checks that it is still the store of the home asked for.
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "standin/lu_db.h"
#include "standin/node_state.h"

namespace {

struct KeptStore {
    std::mutex inUse;
    std::string dir;
    LU_DB store;
    pid_t owner = 0;
    struct stat seen = {};
};

// Never destroyed: the connection stays open until the process ends (a
// close at exit could run after the library's users are gone).
KeptStore &Kept() {
    static KeptStore *kept = new KeptStore;
    return *kept;
}

bool StatStore(const std::string &dir, struct stat *st) {
    char path[NODE_PATH_LEN];
    return FormStatePath(path, sizeof path, dir.c_str(), NODE_LU_STORE_FILE) == NODE_HOME_OK &&
           lstat(path, st) == 0 && S_ISREG(st->st_mode);
}

// The file the kept connection opened, not changed behind its back (a
// file written or replaced outside SQLite; SQLite's own changes from other
// processes it sees itself).
bool StillTheSame(const KeptStore &k) {
    struct stat st;
    return StatStore(k.dir, &st) && st.st_dev == k.seen.st_dev && st.st_ino == k.seen.st_ino &&
           st.st_size == k.seen.st_size && st.st_mtim.tv_sec == k.seen.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == k.seen.st_mtim.tv_nsec;
}

} // namespace

LuStoreLease::LuStoreLease(const char *dir, int use) {
    if (!dir) {
        status_ = NODE_HOME_BAD_ARGUMENT;
        return;
    }
    KeptStore &k = Kept();
    if (!k.inUse.try_lock()) {
        status_ = OpenLuStore(dir, &own_, use);
        store_ = own_.db ? &own_ : nullptr;
        return;
    }
    kept_ = true;
    // A parent's connection, inherited at a fork (never in the middle of a
    // call: node_entry_gate.h). Its file locks are the parent's, which a
    // close here cannot release (POSIX locks belong to a process); left
    // open, SQLite would count them as this process's own. Closed, and
    // never checkpointed at its close, so the parent's store is untouched.
    if (k.store.db && k.owner != getpid()) CloseLuStore(&k.store);
    // A reader's connection to a store it could not bring up to date
    // serves readers only.
    if (k.store.db && k.dir == dir && StillTheSame(k) &&
        (use == LU_STORE_READ || HasPartnerAddresses(&k.store))) {
        status_ = CheckNodeHome(dir);
        store_ = status_ == NODE_HOME_OK ? &k.store : nullptr;
        return;
    }
    CloseLuStore(&k.store);
    status_ = OpenLuStore(dir, &k.store, use);
    if (status_ == NODE_HOME_OK && k.store.db) {
        k.dir = dir;
        k.owner = getpid();
        store_ = &k.store;
    }
}

LuStoreLease::~LuStoreLease() {
    if (!kept_) {
        CloseLuStore(&own_);
        return;
    }
    KeptStore &k = Kept();
    if (k.store.db && k.store.inTransaction) RollbackLuWrite(&k.store);
    // A copy in memory sees nothing of later commits: never kept.
    if (k.store.db &&
        (status_ != NODE_HOME_OK || result_ == NODE_HOME_IO_ERROR || result_ == NODE_HOME_CORRUPT ||
         k.store.snapshot || !StatStore(k.dir, &k.seen)))
        CloseLuStore(&k.store);
    k.inUse.unlock();
}
