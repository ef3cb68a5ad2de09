// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// The leaf's file routines: the regular-file open that never waits and
// follows a link only when asked, and the atomic replacement with its
// calling sequence (begin, write, commit or roll back).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/atomic_file.h"
#include "base/regular_file.h"

namespace {

// Exercises the regular-file open and the atomic replacement on real files. A test makes its own
// temporary directory, which goes with all its contents when the object leaves scope, also when an
// ASSERT returns early. The replacement tests judge the outcome from outside: Read shows what
// another reader would see at the name, and EntryCount shows whether a temporary file was left
// beside it.
struct TempDir {
    std::string path;
    TempDir() {
        char dir[] = "/tmp/zeph-base-XXXXXX";
        path = mkdtemp(dir);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened reads as an empty string.
std::string Read(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Counts direct entries of whatever kind, a dangling link included, without "." and "..".
size_t EntryCount(const std::string &dir) {
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileAtOnce) {
    TempDir d;
    const std::string file = d.path + "/file", link = d.path + "/link", fifo = d.path + "/fifo";
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // opens below.
    std::ofstream(file) << "text";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct {
        std::string path;
        int flags;
        REGULAR_FILE_LINKS links;
        int err; // 0: opens
    } cases[] = {
        {file, O_RDONLY, REGULAR_FILE_NO_LINK, 0},
        {link, O_RDONLY, REGULAR_FILE_FOLLOW_LINK, 0},
        {link, O_RDONLY, REGULAR_FILE_NO_LINK, ELOOP},
        {link, O_RDWR | O_CREAT, REGULAR_FILE_NO_LINK, ELOOP},
        {fifo, O_RDONLY, REGULAR_FILE_FOLLOW_LINK, EINVAL}, // no writer: would block
        {d.path, O_RDONLY, REGULAR_FILE_NO_LINK, EINVAL},
        {d.path + "/missing", O_RDONLY, REGULAR_FILE_NO_LINK, ENOENT},
    };
    for (const auto &c : cases) {
        // Clears what an earlier case left, so the error compared below comes from this open.
        errno = 0;
        // The mode matters only with O_CREAT, which one case passes to show that a link is refused
        // for creating as well.
        int fd = OpenRegularFile(c.path.c_str(), c.flags, 0644, c.links);
        if (c.err == 0) {
            ASSERT_GE(fd, 0) << c.path << ": " << strerror(errno);
            // Blocking again once open, and closed on exec.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.path;
            EXPECT_EQ(errno, c.err) << c.path;
        }
    }
}

TEST(AtomicFile, CommitReplacesAndRollbackLeavesWhatWasThere) {
    TempDir d;
    const std::string path = d.path + "/state";
    std::ofstream(path) << "old";
    ATOMIC_FILE f;
    ASSERT_EQ(AtomicFileBegin(&f, path.c_str(), 0644), 0);
    ASSERT_EQ(AtomicFileWrite(&f, "ne", 2), 0);
    // The second write must add to the first: "ne" and "w" give "new".
    ASSERT_EQ(AtomicFileWrite(&f, "w", 1), 0);
    EXPECT_EQ(Read(path), "old"); // nothing seen before the commit
    ASSERT_EQ(AtomicFileCommit(&f), 0);
    EXPECT_EQ(Read(path), "new");
    AtomicFileRollback(&f); // after a commit: nothing
    EXPECT_EQ(Read(path), "new");
    // One entry means the temporary file has taken the name and no second file remains.
    EXPECT_EQ(EntryCount(d.path), 1u);

    // The same ATOMIC_FILE is begun again after its commit, so it must be reusable.
    ASSERT_EQ(AtomicFileBegin(&f, path.c_str(), 0644), 0);
    ASSERT_EQ(AtomicFileWrite(&f, "half", 4), 0);
    AtomicFileRollback(&f);
    AtomicFileRollback(&f); // twice is fine
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(EntryCount(d.path), 1u) << "the temporary file stayed";
    // A commit after a rollback fails and changes nothing.
    EXPECT_NE(AtomicFileCommit(&f), 0);
    EXPECT_EQ(Read(path), "new");
}

TEST(AtomicFile, NewFileGetsTheModeUnderTheUmask) {
    TempDir d;
    const std::string path = d.path + "/new";
    // The umask belongs to the whole process, so it is put back after the commit. 0666 without the
    // bits of 027 leaves 0640.
    mode_t old = umask(027);
    ATOMIC_FILE f;
    ASSERT_EQ(AtomicFileBegin(&f, path.c_str(), 0666), 0);
    ASSERT_EQ(AtomicFileCommit(&f), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A commit without a write is valid and gives an empty file.
    EXPECT_EQ(st.st_size, 0);
}

TEST(AtomicFile, RefusesALinkAtTheNameAndWhatCannotBeNamed) {
    TempDir d;
    const std::string target = d.path + "/target", link = d.path + "/link";
    // The target is never created, so the link dangles. If begin or a later step followed it, the
    // target would appear, which the checks below rule out.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ATOMIC_FILE f;
    EXPECT_EQ(AtomicFileBegin(&f, link.c_str(), 0644), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The link is the one entry: a refused begin leaves no temporary file.
    EXPECT_EQ(EntryCount(d.path), 1u);

    // The name alone has ATOMIC_FILE_PATH_MAX characters, so with the directory in front the path
    // is too long whatever that limit is.
    const std::string tooLong = d.path + "/" + std::string(ATOMIC_FILE_PATH_MAX, 'n');
    EXPECT_EQ(AtomicFileBegin(&f, tooLong.c_str(), 0644), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    // A missing parent directory is an error; begin does not create it.
    EXPECT_EQ(AtomicFileBegin(&f, (d.path + "/missing/file").c_str(), 0644), -1);
    EXPECT_EQ(errno, ENOENT);
    // Every begin on f has failed, and each must leave it in a state that a write refuses.
    EXPECT_EQ(AtomicFileWrite(&f, "x", 1), -1); // never begun
}

} // namespace
