// Replacing a file: the old file survives every failure, the new one
// keeps the old one's permissions, links are followed only when they are
// ours, and parallel updates under the lock lose nothing.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "replace.h"
#include "text.h"

namespace {

// Each test works in a fresh directory of its own, so entries() can count exactly what a
// replacement leaves behind. A test puts an old file in place, writes the new text to the stream
// between begin_replacement and commit or abandon, then looks at the result through the path with
// get().
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char name[] = "/tmp/fooddb_replace_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir_).c_str()), 0); }
    std::string path(const char *name) const { return dir_ + "/" + name; }
    void put(const char *name, const std::string &text) const
    {
        FILE *f = fopen(path(name).c_str(), "w");
        // A failed assertion here ends only put(), not the test that called it.
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    std::string get(const char *name) const
    {
        FILE *f = fopen(path(name).c_str(), "r");
        if (!f)
            return "<none>";
        std::string text;
        int c;
        while ((c = getc(f)) != EOF)
            text += static_cast<char>(c);
        fclose(f);
        return text;
    }
    int entries() const
    {
        DIR *d = opendir(dir_.c_str());
        int n = 0;
        // Every name that begins with a dot is left out, not just . and .., so the count covers
        // visible names only.
        while (struct dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
    std::string dir_;
};

using Replace = ScratchDir;

TEST_F(Replace, NewFileTakesThePlaceOfTheOldOnlyAtCommit)
{
    put("f", "old\n");
    // 06640 is 0640 with set-user-ID (04000) and set-group-ID (02000) on top, so the check of the
    // mode after the commit has both bits to miss.
    ASSERT_EQ(chmod(path("f").c_str(), 06640), 0);
    Replacement r;
    ASSERT_TRUE(begin_replacement(r, path("f").c_str()));
    fputs("new\n", r.stream);
    EXPECT_EQ(get("f"), "old\n");
    ASSERT_TRUE(commit_replacement(r));
    EXPECT_EQ(get("f"), "new\n");
    struct stat st;
    ASSERT_EQ(stat(path("f").c_str(), &st), 0);
    // The permission bits stay; set-user-ID and set-group-ID do not.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1);

    // The same Replacement serves again after a commit, so begin_replacement has to set up every
    // field afresh.
    ASSERT_TRUE(begin_replacement(r, path("f").c_str()));
    fputs("given up\n", r.stream);
    abandon_replacement(r);
    EXPECT_EQ(get("f"), "new\n");
    EXPECT_EQ(entries(), 1);

    ASSERT_TRUE(begin_replacement(r, path("created").c_str()));
    fputs("made\n", r.stream);
    ASSERT_TRUE(commit_replacement(r));
    EXPECT_EQ(get("created"), "made\n");
    EXPECT_EQ(entries(), 2);
}

TEST_F(Replace, RefusesWhatIsNoRegularFile)
{
    ASSERT_EQ(mkdir(path("d").c_str(), 0700), 0);
    // Nobody holds the other end of this FIFO, so an open that waited for one would hang the test.
    ASSERT_EQ(mkfifo(path("p").c_str(), 0600), 0);
    Replacement r;
    EXPECT_FALSE(begin_replacement(r, path("d").c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(begin_replacement(r, path("p").c_str()));
    EXPECT_EQ(errno, E_NOT_REGULAR);
    EXPECT_EQ(entries(), 2);
}

TEST_F(Replace, FailedWriteLeavesTheOldFile)
{
    put("f", "old\n");
    Replacement r;
    ASSERT_TRUE(begin_replacement(r, path("f").c_str()));
    fputs("new\n", r.stream);
    // A stream that can no longer write, as on a full disk.
    close(r.fd);
    // The four bytes still sit in the stream's buffer, so fputs saw no error; the failure first
    // shows when the commit writes them out.
    EXPECT_FALSE(commit_replacement(r));
    EXPECT_EQ(get("f"), "old\n");
    // No abandon follows a failed commit, so the commit itself has to clear away its working file.
    EXPECT_EQ(entries(), 1);
}

TEST_F(Replace, OwnLinksAreFollowedAndKeptOthersRefused)
{
    put("real", "old\n");
    // The target is relative and counts from the link's directory, not from the directory the test
    // runs in.
    ASSERT_EQ(symlink("real", path("link").c_str()), 0);
    Replacement r;
    ASSERT_TRUE(begin_replacement(r, path("link").c_str()));
    fputs("new\n", r.stream);
    ASSERT_TRUE(commit_replacement(r));
    EXPECT_EQ(get("real"), "new\n");
    struct stat st;
    // lstat looks at the link itself; had the new file taken the link's own place, this would show
    // a regular file.
    ASSERT_EQ(lstat(path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link that leads nowhere yet makes the file it names.
    ASSERT_EQ(symlink("later", path("dangling").c_str()), 0);
    ASSERT_TRUE(begin_replacement(r, path("dangling").c_str()));
    fputs("made\n", r.stream);
    ASSERT_TRUE(commit_replacement(r));
    EXPECT_EQ(get("later"), "made\n");

    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to make";
    ASSERT_EQ(symlink("real", path("planted").c_str()), 0);
    // lchown changes the link's owner; chown would follow it and change real instead.
    ASSERT_EQ(lchown(path("planted").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(begin_replacement(r, path("planted").c_str()));
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(open_for_append(path("planted").c_str()), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(get("real"), "new\n");
}

TEST_F(Replace, AppendOpensOnlyRegularFiles)
{
    ASSERT_EQ(mkfifo(path("p").c_str(), 0600), 0);
    EXPECT_EQ(open_for_append(path("p").c_str()), -1);
    EXPECT_EQ(errno, E_NOT_REGULAR);
    int fd = open_for_append(path("new").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "x\n", 2), 2);
    close(fd);
    EXPECT_EQ(get("new"), "x\n");
}

TEST_F(Replace, ParallelUpdatesUnderTheLockLoseNothing)
{
    put("count", "0\n");
    const int runs = 16, rounds = 10;
    for (int i = 0; i < runs; i++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // A child must leave through _exit: returning would run the rest of the test and TearDown,
        // which deletes the directory under the others. The codes 2 to 5 tell which step failed.
        if (pid == 0) {
            for (int k = 0; k < rounds; k++) {
                // The lock spans the read as well as the commit. If two processes both read 7
                // before either wrote, both would write 8 and one update would be lost.
                int lock = take_update_lock(path("count").c_str());
                if (lock < 0)
                    _exit(2);
                FILE *f = fopen(path("count").c_str(), "r");
                long n = 0;
                if (!f || fscanf(f, "%ld", &n) != 1)
                    _exit(3);
                fclose(f);
                Replacement r;
                if (!begin_replacement(r, path("count").c_str()))
                    _exit(4);
                fprintf(r.stream, "%ld\n", n + 1);
                if (!commit_replacement(r))
                    _exit(5);
                release_update_lock(lock);
            }
            _exit(0);
        }
    }
    for (int i = 0; i < runs; i++) {
        int status;
        ASSERT_GT(wait(&status), 0);
        // The raw status is printed, with the exit code in its second byte: _exit(3) shows as 768.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // 16 processes adding 1 ten times each must give 160; any lost update leaves less.
    EXPECT_EQ(get("count"), std::to_string(runs * rounds) + "\n");
    EXPECT_EQ(entries(), 1);
}

}  // namespace
