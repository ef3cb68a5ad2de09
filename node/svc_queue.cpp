// Host child sessions and their termination queue.
#include "services.h"

int PosixCreateQueue(const char *, uint32_t, uintptr_t *) {
    return 1;
}
int PosixCloseQueue(uintptr_t) {
    return 1;
}
int PosixStartSession(const char *, char *const[], const char *, uint32_t *, uint32_t *) {
    return 1;
}
int PosixEndSession(uint32_t) {
    return 1;
}
int PosixReadQueue(uintptr_t, uint32_t, void **, uint32_t *) {
    return 1;
}
void PosixReleaseElement(void *) {}
