// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The services record: the default and the one in use.
#include "services/services.h"

// A default member: drops the context (the default record has none) and
// calls the node or POSIX routine, which keeps its own signature.
template <auto Routine, typename R, typename... A> static R WithoutContext(void *, A... args) {
    // Routine is a template argument, so each routine gets a wrapper function of its own and the
    // record needs to store nothing but that wrapper's address.
    return Routine(args...);
}
// The unnamed parameter serves only to deduce R and A from the routine's type. PosixCloseFd, a
// void(int), yields a void(void *, int), which is the type of close_fd; a routine whose signature
// doesn't fit its member fails to compile in the record below.
template <auto Routine, typename R, typename... A> static constexpr auto Member(R (*)(A...)) {
    return &WithoutContext<Routine, R, A...>;
}
#define DEFAULT_MEMBER(routine) Member<routine>(routine)

// The initializers must keep the declaration order of ZEPH_SERVICES. A member left out here would
// be a null pointer, not a compile error, so a new member needs its line too.
static const ZEPH_SERVICES defaultServices = {
    .size = sizeof(ZEPH_SERVICES),
    .version = ZEPH_SERVICES_VERSION,
    .context = nullptr,
    .appc = DEFAULT_MEMBER(NodeAppc),
    .query_services = DEFAULT_MEMBER(NodeQueryServices),
    .query_status = DEFAULT_MEMBER(NodeQueryStatus),
    .find_on_path = DEFAULT_MEMBER(PosixFindOnPath),
    .read_whole_file = DEFAULT_MEMBER(PosixReadWholeFile),
    .release_buffer = DEFAULT_MEMBER(PosixReleaseBuffer),
    .open_read = DEFAULT_MEMBER(PosixOpenRead),
    .read_line = DEFAULT_MEMBER(PosixReadLineInPlace),
    .stream_eof = DEFAULT_MEMBER(PosixStreamEof),
    .stream_error = DEFAULT_MEMBER(PosixStreamError),
    .stream_mode = DEFAULT_MEMBER(PosixStreamMode),
    .create_temp = DEFAULT_MEMBER(PosixCreateTemp),
    .write_line = DEFAULT_MEMBER(PosixWriteLine),
    .flush_to_disk = DEFAULT_MEMBER(PosixFlushToDisk),
    .close_stream = DEFAULT_MEMBER(PosixCloseStream),
    .replace_file = DEFAULT_MEMBER(PosixReplaceFile),
    .remove_file = DEFAULT_MEMBER(PosixRemoveFile),
    .lock_directory = DEFAULT_MEMBER(PosixLockDirectory),
    .unlock_directory = DEFAULT_MEMBER(PosixUnlockDirectory),
    .run_program = DEFAULT_MEMBER(PosixRunProgram),
    .start_detached = DEFAULT_MEMBER(PosixStartDetached),
    .sleep_ms = DEFAULT_MEMBER(PosixSleepMs),
    .open_pidfd = DEFAULT_MEMBER(PosixOpenPidfd),
    .wait_pidfd = DEFAULT_MEMBER(PosixWaitPidfd),
    .create_queue = DEFAULT_MEMBER(PosixCreateQueue),
    .close_queue = DEFAULT_MEMBER(PosixCloseQueue),
    .start_session = DEFAULT_MEMBER(PosixStartSession),
    .end_session = DEFAULT_MEMBER(PosixEndSession),
    .read_queue = DEFAULT_MEMBER(PosixReadQueue),
    .release_element = DEFAULT_MEMBER(PosixReleaseElement),
    .get_host_name = DEFAULT_MEMBER(PosixGetHostName),
    .resolve_ipv4 = DEFAULT_MEMBER(PosixResolveIpv4),
    .read_env = DEFAULT_MEMBER(PosixReadEnv),
    .open_append = DEFAULT_MEMBER(PosixOpenAppend),
    .write_fd = DEFAULT_MEMBER(PosixWriteFd),
    .close_fd = DEFAULT_MEMBER(PosixCloseFd),
    .read_clock = DEFAULT_MEMBER(PosixReadClock),
    .get_pid = DEFAULT_MEMBER(PosixGetPid),
    .fd_writable = DEFAULT_MEMBER(PosixFdWritable),
    .await_detached = DEFAULT_MEMBER(PosixAwaitDetached),
    .leave_detached = DEFAULT_MEMBER(PosixLeaveDetached),
};

// Never null: it starts at the default, and SetServices turns NULL into the default. It is a plain
// pointer without a lock, so install a record while no other thread uses the services.
static const ZEPH_SERVICES *currentServices = &defaultServices;

const ZEPH_SERVICES *GetServices(void) {
    return currentServices;
}

int SetServices(const ZEPH_SERVICES *services) {
    if (!services) {
        currentServices = &defaultServices;
        return 0;
    }
    // Both must match exactly. The version catches what the size cannot, such as a member whose
    // arguments changed while the record stayed as large.
    if (services->size != sizeof(ZEPH_SERVICES) || services->version != ZEPH_SERVICES_VERSION)
        return SVC_RECORD_REFUSED;
    // Only the pointer is kept, so the caller's record must stay alive until another is installed.
    currentServices = services;
    return 0;
}

// Unaffected by SetServices. Its members ignore their context, so a record with a context of its
// own can reuse them.
const ZEPH_SERVICES *GetDefaultServices(void) {
    return &defaultServices;
}
