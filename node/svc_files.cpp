// Host file services: path search, whole-file read, text streams,
// temporary files and atomic replace.
#include "services.h"

int PosixFindOnPath(const char *, const char *, char *, size_t) {
    return 1;
}
int PosixReadWholeFile(const char *, char **, size_t *) {
    return 1;
}
void PosixReleaseBuffer(char *) {}
FILE *PosixOpenRead(const char *) {
    return nullptr;
}
char *PosixReadLine(char *, int, FILE *) {
    return nullptr;
}
int PosixStreamEof(FILE *f) {
    return feof(f);
}
int PosixStreamError(FILE *f) {
    return ferror(f);
}
FILE *PosixCreateTemp(const char *, const char *, char *, size_t) {
    return nullptr;
}
int PosixWriteText(const char *, FILE *) {
    return -1;
}
int PosixFlushToDisk(FILE *) {
    return -1;
}
int PosixCloseStream(FILE *f) {
    return fclose(f);
}
int PosixReplaceFile(const char *, const char *) {
    return -1;
}
int PosixRemoveFile(const char *) {
    return -1;
}
