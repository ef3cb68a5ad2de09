// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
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

#include "base/path_list.h"
#include "base/regular_file.h"
#include "services/services.h"

// Directories of a ':'-separated list, in order, by the leaf's one rule
// (base/path_list.h): an entry too long to be joined with the name ends the
// search instead of being passed over.
int PosixFindOnPath(const char *envVar, const char *fileName, char *path, size_t pathSize) {
    if (!envVar || !fileName || !path || pathSize == 0) return SVC_PATH_NOT_FOUND;
    path[0] = '\0';
    switch (FindFileOnList(getenv(envVar), fileName, path, pathSize)) {
    case PATH_LIST_FOUND:
        return SVC_PATH_FOUND;
    case PATH_LIST_TOO_LONG:
        return SVC_PATH_TOO_LONG;
    default:
        return SVC_PATH_NOT_FOUND;
    }
}

// Opens an existing regular file for reading (base/regular_file.h).
static int OpenRegularFile(const char *path, REGULAR_FILE_LINKS links) {
    return OpenRegularFile(path, O_RDONLY, 0, links);
}

// The size is checked before anything is allocated or read, and no more
// than that size is read should the file grow meanwhile.
int PosixReadWholeFile(const char *path, size_t maxSize, char **data, size_t *size) {
    if (!path || !data || !size) return 1;
    int fd = OpenRegularFile(path, REGULAR_FILE_FOLLOW_LINK); // never creates
    if (fd < 0) return 1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || (uintmax_t)st.st_size >= SIZE_MAX ||
        (uintmax_t)st.st_size > maxSize) {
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

// Streams opened here read and write through a 64 KiB buffer of their own:
// a line is handed out where the buffer holds it (a memchr, no copy) and
// written with one memcpy, and the file costs one system call per 64 KiB,
// instead of stdio's per-call work for each short line. The FILE itself is
// unbuffered. A stream without such a buffer (no free slot, no memory, or
// a FILE from elsewhere) goes through plain stdio with the same results.
#define STREAM_BUFFER_SIZE (64 * 1024)
#define STREAM_BUFFER_SLOTS 16
#define STREAM_WRITEBACK_STEP (8u * 1024 * 1024)
#define NO_NUL SIZE_MAX

typedef struct stream_buffer {
    FILE *stream;
    char *data;
    size_t start; /* reading: the next byte not yet given out */
    size_t end;   /* reading: end of the bytes read; writing: bytes held */
    int writing;
    int failed;      /* writing: a write of the buffer failed */
    size_t unsynced; /* writing: bytes written since disk writes were started */
    int drained;     /* reading: the file gave all it had */
    size_t nulAt;    /* reading: the first NUL at or after start, or NO_NUL */
} STREAM_BUFFER;

static STREAM_BUFFER streamBuffers[STREAM_BUFFER_SLOTS];
// The slots last used for reading and for writing: a parse alternates
// between its two streams, line by line. An entry never points at a slot
// that was closed since (noSlot stands in), so a match is the stream's own
// buffer and the direction is right.
static STREAM_BUFFER noSlot;
static STREAM_BUFFER *recentSlots[2] = {&noSlot, &noSlot};

// The buffer of stream f (f NULL: a free slot), or NULL.
static STREAM_BUFFER *FindSlot(FILE *f) {
    for (STREAM_BUFFER &slot : streamBuffers)
        if (slot.stream == f) return &slot;
    return nullptr;
}

static STREAM_BUFFER *FindStreamBuffer(FILE *f) {
    if (!f) return nullptr;
    for (STREAM_BUFFER *recent : recentSlots)
        if (recent->stream == f) return recent;
    STREAM_BUFFER *b = FindSlot(f);
    if (b) recentSlots[b->writing ? 1 : 0] = b;
    return b;
}

static void AttachStreamBuffer(FILE *f, int writing) {
    STREAM_BUFFER *slot = FindSlot(nullptr);
    if (!slot) return;
    char *data = (char *)malloc(STREAM_BUFFER_SIZE);
    if (!data) return;
    if (setvbuf(f, nullptr, _IONBF, 0) != 0) {
        free(data);
        return;
    }
    *slot = STREAM_BUFFER{f, data, 0, 0, writing, 0, 0, 0, NO_NUL};
}

// Reading: the first NUL in data[from, end), or NO_NUL.
static size_t FindNul(const STREAM_BUFFER *b, size_t from) {
    const char *nul = (const char *)memchr(b->data + from, '\0', b->end - from);
    return nul ? (size_t)(nul - b->data) : NO_NUL;
}

// Reading: moves what is left to the front and reads as much as fits.
static void RefillReadBuffer(STREAM_BUFFER *b) {
    size_t left = b->end - b->start;
    if (b->start > 0) {
        memmove(b->data, b->data + b->start, left);
        if (b->nulAt != NO_NUL) b->nulAt -= b->start;
        b->start = 0;
        b->end = left;
    }
    size_t want = STREAM_BUFFER_SIZE - left;
    size_t got = fread_unlocked(b->data + left, 1, want, b->stream);
    if (got < want) b->drained = 1; // the end of the file, or an error
    b->end = left + got;
    if (b->nulAt == NO_NUL) b->nulAt = FindNul(b, left);
}

// Writing: hands the held bytes to the file. 0 ok; -1 and the error
// remembered when they could not all be written.
static int FlushWriteBuffer(STREAM_BUFFER *b) {
    if (b->failed) return -1;
    size_t held = b->end;
    b->end = 0;
    if (held > 0 && fwrite_unlocked(b->data, 1, held, b->stream) != held) b->failed = 1;
    if (b->failed) return -1;
#ifdef SYNC_FILE_RANGE_WRITE
    // Start the disk writes of what is written so far, without waiting:
    // the flush to disk at the end then finds most of a large file there.
    b->unsynced += held;
    if (b->unsynced >= STREAM_WRITEBACK_STEP) {
        sync_file_range(fileno(b->stream), 0, 0, SYNC_FILE_RANGE_WRITE);
        b->unsynced = 0;
    }
#endif
    return 0;
}

static int PutBytes(STREAM_BUFFER *b, const char *s, size_t n) {
    while (n > 0) {
        if (b->end == STREAM_BUFFER_SIZE && FlushWriteBuffer(b) != 0) return -1;
        size_t take = STREAM_BUFFER_SIZE - b->end;
        if (take > n) take = n;
        memcpy(b->data + b->end, s, take);
        b->end += take;
        s += take;
        n -= take;
    }
    return 0;
}

// A response file is never read through a symbolic link: in a directory
// others can write, a link would have a privileged caller copy any file it
// can read into ZEPH.RSP.
FILE *PosixOpenRead(const char *path) {
    int fd = path ? OpenRegularFile(path, REGULAR_FILE_NO_LINK) : -1;
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "r");
    if (!f) {
        close(fd);
        return nullptr;
    }
    AttachStreamBuffer(f, 0);
    return f;
}

// Plain stdio: fgets, with a CR LF at the end turned into '\n'.
static char *StdioReadLine(char *buf, int size, FILE *f) {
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

// Up to and including the first '\n', at most maxLength characters; a
// CR LF is handed out as one '\n' (the CR's place becomes the '\n'). A line
// whose CR falls on the last place still gets its LF: the byte after it is
// looked at and consumed. A NUL ends the text handed out and is consumed
// with it.
static const char *ReadLineSlow(FILE *f, size_t maxLength, size_t *length);

const char *PosixReadLineInPlace(FILE *f, size_t maxLength, size_t *length) {
    STREAM_BUFFER *b = recentSlots[0];
    if (b->stream == f && f && length && b->end - b->start > maxLength) {
        // The usual case: a whole line's worth is held, and the line ends
        // well inside it.
        char *src = b->data + b->start;
        char *nl = (char *)memchr(src, '\n', maxLength);
        if (nl && b->nulAt > b->start + (size_t)(nl - src)) {
            size_t n = (size_t)(nl - src) + 1;
            b->start += n;
            if (n >= 2 && nl[-1] == '\r') {
                nl[-1] = '\n';
                --n;
            }
            *length = n;
            return src;
        }
    }
    return ReadLineSlow(f, maxLength, length);
}

// Everything but the usual case: refills, the end of the file, a CR on
// the last place, a NUL, and streams without a buffer of their own.
__attribute__((noinline)) static const char *ReadLineSlow(FILE *f, size_t maxLength,
                                                          size_t *length) {
    if (!f || !length || maxLength == 0) return nullptr;
    *length = 0;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (!b || b->writing) {
        // Streams without a buffer of their own share this one.
        static char plainLine[4096];
        int size = maxLength < sizeof plainLine ? (int)maxLength + 1 : (int)sizeof plainLine;
        if (!StdioReadLine(plainLine, size, f)) return nullptr;
        *length = strlen(plainLine);
        return plainLine;
    }
    if (maxLength > STREAM_BUFFER_SIZE - 1) maxLength = STREAM_BUFFER_SIZE - 1;
    if (b->end - b->start <= maxLength && !b->drained) RefillReadBuffer(b);
    size_t avail = b->end - b->start;
    if (avail == 0) return nullptr; // end of file or a read error
    char *src = b->data + b->start;
    char *nl = (char *)memchr(src, '\n', avail <= maxLength ? avail : maxLength + 1);
    size_t take, n;
    if (nl && (size_t)(nl - src) < maxLength) {
        take = n = (size_t)(nl - src) + 1;
    } else if (nl && nl[-1] == '\r') {
        take = maxLength + 1; // the CR on the last place and its LF
        n = take;
    } else {
        nl = nullptr;
        take = n = avail < maxLength ? avail : maxLength;
    }
    if (b->nulAt < b->start + take) {
        n = b->nulAt - b->start;
        b->start = b->nulAt + 1;
        b->nulAt = FindNul(b, b->start);
        *length = n;
        return src;
    }
    if (nl && n >= 2 && nl[-1] == '\r') {
        nl[-1] = '\n';
        --n;
    }
    b->start += take;
    *length = n;
    return src;
}

char *PosixReadLine(char *buf, int size, FILE *f) {
    if (!buf || size < 2 || !f) return nullptr;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (!b || b->writing) return StdioReadLine(buf, size, f);
    size_t n = 0;
    const char *text = PosixReadLineInPlace(f, (size_t)size - 1, &n);
    if (!text) return nullptr;
    memcpy(buf, text, n);
    buf[n] = '\0';
    return buf;
}

int PosixStreamEof(FILE *f) {
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (b && !b->writing && b->start < b->end) return 0;
    return feof(f);
}

int PosixStreamError(FILE *f) {
    STREAM_BUFFER *b = FindStreamBuffer(f);
    return ferror(f) || (b && b->failed);
}

int PosixStreamMode(FILE *f, uint32_t *mode) {
    struct stat st;
    if (!f || !mode || fstat(fileno(f), &st) != 0) return -1;
    *mode = (uint32_t)(st.st_mode & 07777);
    return 0;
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

// Like mkstemp, but with the mode of a plain create (mode less the umask):
// O_EXCL makes naming and creating one step.
FILE *PosixCreateTemp(const char *dir, const char *prefix, uint32_t mode, char *path,
                      size_t pathSize) {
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
        int fd =
            open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, (mode_t)(mode & 0777));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        FILE *f = fdopen(fd, "w");
        if (f) {
            AttachStreamBuffer(f, 1);
            return f;
        }
        close(fd);
        unlink(path);
        break;
    }
    path[0] = '\0';
    return nullptr;
}

static int WriteLineSlow(const char *text, size_t length, FILE *f);

int PosixWriteLine(const char *text, size_t length, FILE *f) {
    STREAM_BUFFER *b = recentSlots[1];
    if (b->stream == f && f && text && !b->failed && STREAM_BUFFER_SIZE - b->end >= length + 2) {
        // The usual case: the line and its end fit what the buffer has left.
        char *dst = b->data + b->end;
        memcpy(dst, text, length);
        dst[length] = '\r';
        dst[length + 1] = '\n';
        b->end += length + 2;
        return 0;
    }
    return WriteLineSlow(text, length, f);
}

__attribute__((noinline)) static int WriteLineSlow(const char *text, size_t length, FILE *f) {
    if (!text || !f) return -1;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (b && !b->writing) return -1;
    if (!b) {
        if (length > 0 && fwrite_unlocked(text, 1, length, f) != length) return -1;
        return fwrite_unlocked("\r\n", 1, 2, f) == 2 ? 0 : -1;
    }
    return (PutBytes(b, text, length) != 0 || PutBytes(b, "\r\n", 2) != 0) ? -1 : 0;
}

// Each '\n' becomes CR LF.
int PosixWriteText(const char *s, FILE *f) {
    if (!s || !f) return -1;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (b && !b->writing) return -1;
    for (const char *nl = strchr(s, '\n');; nl = strchr(s, '\n')) {
        if (nl) {
            if (PosixWriteLine(s, (size_t)(nl - s), f) != 0) return -1;
            s = nl + 1;
            continue;
        }
        size_t n = strlen(s);
        if (n == 0) return 0;
        if (b) return PutBytes(b, s, n);
        return fwrite_unlocked(s, 1, n, f) == n ? 0 : -1;
    }
}

int PosixFlushToDisk(FILE *f) {
    if (!f) return -1;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    if (b && b->writing && FlushWriteBuffer(b) != 0) return -1;
    if (fflush(f) != 0) return -1;
    return fsync(fileno(f)) == 0 ? 0 : -1;
}

int PosixCloseStream(FILE *f) {
    if (!f) return -1;
    STREAM_BUFFER *b = FindStreamBuffer(f);
    int flushed = (b && b->writing) ? FlushWriteBuffer(b) : 0;
    int rc = fclose(f);
    if (b) {
        free(b->data);
        *b = STREAM_BUFFER{};
        for (STREAM_BUFFER *&recent : recentSlots)
            if (recent == b) recent = &noSlot;
    }
    return (flushed != 0 || rc != 0) ? EOF : 0;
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
