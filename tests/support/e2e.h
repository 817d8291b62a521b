// End-to-end harness: runs the real programs in a scratch directory and
// hands back everything they did, so tests compare it byte for byte.
#ifndef NUTR_TESTS_E2E_H
#define NUTR_TESTS_E2E_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// File name -> contents, for the files of one directory (not recursive).
using Files = std::map<std::string, std::string>;

// Paths of the programs under test (empty when not built).
std::string nutrscan();
std::string tabulix();
std::string nutrimport();
std::string nutrdb();
// Top of the source tree, and the shared material beside it.
std::string source_dir();
std::string shared_dir();

// A fresh directory under $TMPDIR, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &contents) const;
    void write(const Files &files) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // Every regular file directly in the directory.
    Files files() const;

private:
    std::string path_;
};

struct Options {
    // "NAME=value" sets a variable, "NAME" alone removes it.  COLUMNS,
    // RDA, NO_COLOR, PAGER and NUTRDB_PAGER are removed before these
    // apply, so runs do not depend on the caller's environment.
    std::vector<std::string> env;
    // Standard input through a pipe (ignored with pty).
    std::string input;
    // Standard input is a pseudo-terminal; stdout and stderr stay pipes.
    bool pty = false;
    // With pty: one key is typed each time the standard error stream ends
    // with "? " (the interactive question).  When the keys run out, the
    // terminal is hung up, unless signal_at_prompt is set, in which case
    // that signal is sent to the program at the next question instead.
    std::vector<std::string> keys;
    int signal_at_prompt = 0;
    // Standard output closed, or redirected to this path (e.g. /dev/full).
    bool close_stdout = false;
    std::string stdout_path;
    // Standard output a pipe that nobody reads any more.
    bool stdout_reader_gone = false;
    // With pty: standard output and standard error are the terminal too,
    // so that everything written lands in Run::tty.
    bool output_to_pty = false;
    // With pty: the terminal's size in characters (0: as openpty leaves it).
    int pty_columns = 0;
    int pty_rows = 0;
    // argv[0]; the binary path when empty.
    std::string argv0;
    int timeout_ms = 30000;
};

struct Run {
    std::string out;  // standard output
    std::string err;  // standard error
    std::string tty;  // what the program wrote to the terminal (echo), with pty
    int code = -1;    // exit code; 128 + N when ended by signal N
    bool timed_out = false;
    // With pty: the terminal settings after the run equal those before.
    bool tty_restored = true;
};

// Runs binary with args in directory cwd.
Run run(const std::string &binary, const std::vector<std::string> &args,
        const std::string &cwd, const Options &options = Options());

// A small tmpfs (64 KiB) mounted over a directory for the length of a
// test, for full-disk and read-only cases; only root may mount one, and
// mounted() says whether it worked.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string &dir);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool mounted() const { return mounted_; }
    bool make_read_only();
    // Writes filler until no block is left.
    bool fill(const std::string &filler);

private:
    std::string dir_;
    bool mounted_;
};

// Starts binary with args in cwd and the variables of env ("NAME=value")
// set, its output thrown away, and returns at once: the process id.
int start(const std::string &binary, const std::vector<std::string> &args,
          const std::string &cwd, const std::vector<std::string> &env = {});
// How a started process ended: its exit code, or 128 + the signal.
int wait_for(int pid);

// Every entry of a directory, "." and ".." left out; none when it cannot
// be read.
std::set<std::string> entries(const std::string &dir);

// Reads a whole file; empty when it cannot be read.
std::string slurp(const std::string &path);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text);

// Splits CSV text (RFC 4180, CRLF line ends) into records of fields;
// a text that does not end with CRLF, or records of unequal length, fail
// the test.
std::vector<std::vector<std::string>> read_csv(const std::string &text);

}  // namespace e2e

#endif
