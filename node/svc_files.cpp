// Host file services: path search, whole-file read, text streams,
// temporary files and atomic replace.
//
// Text streams follow the node's files: lines end in CR LF on disk and in
// a single '\n' in memory.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "services.h"

// Directories of a ':'-separated list, in order; empty entries name no
// directory (the current directory counts only when listed, as ".").
int PosixFindOnPath(const char *envVar, const char *fileName, char *path, size_t pathSize) {
    if (!envVar || !fileName || !path || pathSize == 0) return 1;
    path[0] = '\0';
    const char *list = getenv(envVar);
    if (!list) return 1;
    size_t nameLen = strlen(fileName);
    for (const char *dir = list; *dir;) {
        size_t dirLen = strcspn(dir, ":");
        int slash = dirLen > 0 && dir[dirLen - 1] != '/';
        size_t len = dirLen + (size_t)slash + nameLen;
        if (dirLen > 0 && len < pathSize) {
            memcpy(path, dir, dirLen);
            if (slash) path[dirLen] = '/';
            memcpy(path + dirLen + slash, fileName, nameLen);
            path[len] = '\0';
            struct stat st;
            // Unreachable or unreadable directories are passed over.
            if (stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) return 0;
        }
        dir += dirLen;
        if (*dir == ':') ++dir;
    }
    path[0] = '\0';
    return 1;
}

int PosixReadWholeFile(const char *path, char **data, size_t *size) {
    if (!path || !data || !size) return 1;
    int fd = open(path, O_RDONLY | O_CLOEXEC); // never creates
    if (fd < 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || (uintmax_t)st.st_size >= SIZE_MAX) {
        close(fd);
        return 1;
    }
    size_t want = (size_t)st.st_size;
    char *buf = (char *)calloc(want + 1, 1);
    if (!buf) {
        close(fd);
        return 1;
    }
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, buf + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            free(buf);
            close(fd);
            return 1;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    close(fd);
    *data = buf;
    *size = got;
    return 0;
}

void PosixReleaseBuffer(char *data) {
    free(data);
}

FILE *PosixOpenRead(const char *path) {
    return path ? fopen(path, "re") : nullptr;
}

// fgets, with a CR LF at the end turned into '\n'. A line whose CR falls on
// the buffer's last place still gets its LF: it is peeked at and consumed.
char *PosixReadLine(char *buf, int size, FILE *f) {
    if (!buf || size < 2 || !f) return nullptr;
    if (!fgets_unlocked(buf, size, f)) return nullptr;
    size_t n = strlen(buf);
    if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
        buf[n - 2] = '\n';
        buf[n - 1] = '\0';
    } else if (n == (size_t)size - 1 && buf[n - 1] == '\r') {
        int c = getc_unlocked(f);
        if (c == '\n')
            buf[n - 1] = '\n';
        else if (c != EOF)
            ungetc(c, f);
    }
    return buf;
}

int PosixStreamEof(FILE *f) {
    return feof(f);
}

int PosixStreamError(FILE *f) {
    return ferror(f);
}

// Six characters from the kernel's random source; the clock and a counter
// stand in should it fail.
static void FillRandomSuffix(char *out) {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned counter;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned long long x = (unsigned long long)ts.tv_nsec ^
                               ((unsigned long long)getpid() << 20) ^
                               ((unsigned long long)++counter << 40);
        for (unsigned char &b : bytes) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = (unsigned char)(x >> 56);
        }
    }
    for (int i = 0; i < 6; ++i)
        out[i] = chars[bytes[i] % (sizeof chars - 1)];
}

// Like mkstemp, but with the mode of a plain create (0666 less the umask):
// O_EXCL makes naming and creating one step.
FILE *PosixCreateTemp(const char *dir, const char *prefix, char *path, size_t pathSize) {
    if (!dir || !prefix || !path || pathSize == 0) return nullptr;
    size_t dirLen = strlen(dir), prefixLen = strlen(prefix);
    int slash = dirLen > 0 && dir[dirLen - 1] != '/';
    size_t len = dirLen + (size_t)slash + prefixLen + 6;
    path[0] = '\0';
    if (dirLen == 0 || len >= pathSize) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    memcpy(path, dir, dirLen);
    if (slash) path[dirLen] = '/';
    memcpy(path + dirLen + slash, prefix, prefixLen);
    char *suffix = path + dirLen + slash + prefixLen;
    suffix[6] = '\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        FillRandomSuffix(suffix);
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        FILE *f = fdopen(fd, "w");
        if (f) return f;
        close(fd);
        unlink(path);
        break;
    }
    path[0] = '\0';
    return nullptr;
}

int PosixWriteText(const char *s, FILE *f) {
    if (!s || !f) return -1;
    for (;;) {
        const char *nl = strchr(s, '\n');
        size_t n = nl ? (size_t)(nl - s) : strlen(s);
        if (n > 0 && fwrite_unlocked(s, 1, n, f) != n) return -1;
        if (!nl) return 0;
        if (fwrite_unlocked("\r\n", 1, 2, f) != 2) return -1;
        s = nl + 1;
    }
}

int PosixFlushToDisk(FILE *f) {
    if (!f || fflush(f) != 0) return -1;
    return fsync(fileno(f)) == 0 ? 0 : -1;
}

int PosixCloseStream(FILE *f) {
    return f ? fclose(f) : -1;
}

// rename() within one directory, then an fsync of the directory so that
// the new entry survives a crash. The rename decides the result: once it
// is done the new file is in place, and a directory that cannot be synced
// leaves after a crash the old file whole, never a torn one.
int PosixReplaceFile(const char *src, const char *dst) {
    if (!src || !dst || rename(src, dst) != 0) return -1;
    char dir[4096];
    const char *slash = strrchr(dst, '/');
    size_t len = slash ? (size_t)(slash - dst) : 0;
    if (slash && len == 0) len = 1; // the root directory
    if (len < sizeof dir) {
        if (slash)
            memcpy(dir, dst, len);
        else
            dir[len++] = '.';
        dir[len] = '\0';
        int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return 0;
}

int PosixRemoveFile(const char *path) {
    return (path && unlink(path) == 0) ? 0 : -1;
}
