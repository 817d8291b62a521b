#include "e2e.h"

#include <sstream>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace e2e {

#ifndef NUTRSCAN_BIN
#define NUTRSCAN_BIN ""
#endif
#ifndef TABULIX_BIN
#define TABULIX_BIN ""
#endif
#ifndef NUTRIMPORT_BIN
#define NUTRIMPORT_BIN ""
#endif
#ifndef NUTRDB_BIN
#define NUTRDB_BIN ""
#endif

std::string nutrscan() { return NUTRSCAN_BIN; }
std::string tabulix() { return TABULIX_BIN; }
std::string nutrimport() { return NUTRIMPORT_BIN; }
std::string nutrdb() { return NUTRDB_BIN; }
std::string source_dir() { return NUTR_SOURCE_DIR; }
std::string shared_dir()
{
    const char *s = getenv("NUTR_SHARED_DIR");
    return s && *s ? s : NUTR_SHARED_DIR;
}

static void remove_tree(const std::string &path)
{
    DIR *d = opendir(path.c_str());
    if (d) {
        while (struct dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string p = path + "/" + name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                chmod(p.c_str(), 0700);
                remove_tree(p);
            } else {
                unlink(p.c_str());
            }
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

TempDir::TempDir()
{
    const char *tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nutr-e2e-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    chmod(path_.c_str(), 0700);
    remove_tree(path_);
}

void TempDir::write(const std::string &name, const std::string &contents) const
{
    std::string p = file(name);
    FILE *f = fopen(p.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + p);
    bool ok = fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    ok = fclose(f) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + p);
}

void TempDir::write(const Files &files) const
{
    for (const auto &f : files)
        write(f.first, f.second);
}

std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

int start(const std::string &binary, const std::vector<std::string> &args, const std::string &cwd,
          const std::vector<std::string> &env)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(binary.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        if (chdir(cwd.c_str()) == 0)
            execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(int pid)
{
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::set<std::string> entries(const std::string &dir)
{
    std::set<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                out.insert(n);
        }
        closedir(d);
    }
    return out;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string TempDir::read(const std::string &name) const { return slurp(file(name)); }

bool TempDir::exists(const std::string &name) const
{
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

Files TempDir::files() const
{
    Files out;
    DIR *d = opendir(path_.c_str());
    if (!d)
        return out;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        struct stat st;
        if (lstat(file(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out[name] = read(name);
    }
    closedir(d);
    return out;
}

SmallFileSystem::SmallFileSystem(const std::string &dir) : dir_(dir)
{
    mounted_ = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallFileSystem::make_read_only()
{
    return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool SmallFileSystem::fill(const std::string &filler)
{
    FILE *f = fopen(filler.c_str(), "w");
    if (!f)
        return false;
    std::string block(1024, 'x');
    size_t written = 0;
    while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0)
        written += block.size();
    fclose(f);
    return written > 0;
}

static std::vector<std::string> build_env(const std::vector<std::string> &changes)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string s = *e;
        bool callers = false;
        for (const char *name : {"COLUMNS=", "RDA=", "NO_COLOR=", "PAGER=", "NUTRDB_PAGER="})
            callers = callers || s.rfind(name, 0) == 0;
        if (callers)
            continue;
        env.push_back(s);
    }
    for (const std::string &c : changes) {
        size_t eq = c.find('=');
        std::string name = c.substr(0, eq);
        for (size_t i = 0; i < env.size();) {
            if (env[i].compare(0, name.size() + 1, name + "=") == 0)
                env.erase(env.begin() + static_cast<long>(i));
            else
                i++;
        }
        if (eq != std::string::npos)
            env.push_back(c);
    }
    return env;
}

static long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

static bool same_termios(const struct termios &a, const struct termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

Run run(const std::string &binary, const std::vector<std::string> &args,
        const std::string &cwd, const Options &o)
{
    Run r;
    if (binary.empty())
        throw std::runtime_error("program not built");

    int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
    if (pipe(out_pipe) || pipe(err_pipe))
        throw std::runtime_error("pipe failed");
    int gone_pipe[2] = {-1, -1};
    if (o.stdout_reader_gone) {
        if (pipe(gone_pipe))
            throw std::runtime_error("pipe failed");
        close(gone_pipe[0]);
    }
    int master = -1, slave = -1;
    struct termios before {};
    if (o.pty) {
        struct winsize size {};
        size.ws_col = static_cast<unsigned short>(o.pty_columns);
        size.ws_row = static_cast<unsigned short>(o.pty_rows);
        bool sized = o.pty_columns > 0 || o.pty_rows > 0;
        if (openpty(&master, &slave, nullptr, nullptr, sized ? &size : nullptr))
            throw std::runtime_error("openpty failed");
        tcgetattr(slave, &before);
    } else if (pipe(in_pipe)) {
        throw std::runtime_error("pipe failed");
    }

    std::vector<std::string> env = build_env(o.env);
    std::vector<char *> envp;
    for (std::string &s : env)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argv_s;
    argv_s.push_back(o.argv0.empty() ? binary : o.argv0);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argv_s)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();
        if (o.pty) {
            dup2(slave, 0);
            close(master);
            close(slave);
        } else {
            dup2(in_pipe[0], 0);
            close(in_pipe[0]);
            close(in_pipe[1]);
        }
        if (o.pty && o.output_to_pty) {
            dup2(0, 1);
        } else if (o.stdout_reader_gone) {
            dup2(gone_pipe[1], 1);
            close(gone_pipe[1]);
        } else if (o.close_stdout) {
            close(1);
        } else if (!o.stdout_path.empty()) {
            int fd = open(o.stdout_path.c_str(), O_WRONLY);
            if (fd < 0)
                _exit(126);
            dup2(fd, 1);
            close(fd);
        } else {
            dup2(out_pipe[1], 1);
        }
        dup2(o.pty && o.output_to_pty ? 0 : err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        signal(SIGPIPE, SIG_DFL);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    close(out_pipe[1]);
    close(err_pipe[1]);
    if (gone_pipe[1] >= 0)
        close(gone_pipe[1]);
    if (!o.pty) {
        close(in_pipe[0]);
        // Small inputs fit the pipe; larger ones are written as the program reads.
        fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    }

    size_t input_done = 0;
    size_t next_key = 0;
    bool signalled = false, hung_up = false;
    size_t prompts_seen = 0;
    long deadline = now_ms() + o.timeout_ms;
    bool out_open = true, err_open = true;
    int status = 0;
    bool reaped = false;

    auto count_prompts = [&]() {
        size_t n = 0;
        for (size_t pos = r.err.find("? "); pos != std::string::npos; pos = r.err.find("? ", pos + 2))
            n++;
        return n;
    };

    while (out_open || err_open || !reaped) {
        if (!o.pty && in_pipe[1] >= 0) {
            if (input_done < o.input.size()) {
                ssize_t n = write(in_pipe[1], o.input.data() + input_done, o.input.size() - input_done);
                if (n > 0)
                    input_done += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN)
                    input_done = o.input.size();
            }
            if (input_done >= o.input.size()) {
                close(in_pipe[1]);
                in_pipe[1] = -1;
            }
        }
        if (o.pty && r.err.size() >= 2 && r.err.compare(r.err.size() - 2, 2, "? ") == 0) {
            size_t prompts = count_prompts();
            if (prompts > prompts_seen) {
                prompts_seen = prompts;
                // Give the program a moment to switch the terminal mode.
                usleep(20000);
                if (next_key < o.keys.size()) {
                    const std::string &k = o.keys[next_key++];
                    if (write(master, k.data(), k.size()) < 0) {
                    }
                } else if (o.signal_at_prompt && !signalled) {
                    kill(pid, o.signal_at_prompt);
                    signalled = true;
                } else if (!hung_up) {
                    // No key can be typed any more.
                    close(master);
                    master = -1;
                    hung_up = true;
                }
            }
        }

        struct pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, tty_i = -1;
        if (out_open) {
            fds[n] = {out_pipe[0], POLLIN, 0};
            out_i = n++;
        }
        if (err_open) {
            fds[n] = {err_pipe[0], POLLIN, 0};
            err_i = n++;
        }
        if (master >= 0) {
            fds[n] = {master, POLLIN, 0};
            tty_i = n++;
        }
        poll(fds, static_cast<nfds_t>(n), 20);
        char buf[65536];
        if (out_i >= 0 && (fds[out_i].revents & (POLLIN | POLLHUP))) {
            ssize_t k = read(out_pipe[0], buf, sizeof buf);
            if (k > 0)
                r.out.append(buf, static_cast<size_t>(k));
            else
                out_open = false;
        }
        if (err_i >= 0 && (fds[err_i].revents & (POLLIN | POLLHUP))) {
            ssize_t k = read(err_pipe[0], buf, sizeof buf);
            if (k > 0)
                r.err.append(buf, static_cast<size_t>(k));
            else
                err_open = false;
        }
        if (tty_i >= 0 && (fds[tty_i].revents & POLLIN)) {
            ssize_t k = read(master, buf, sizeof buf);
            if (k > 0)
                r.tty.append(buf, static_cast<size_t>(k));
        }
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid)
            reaped = true;
        if (now_ms() > deadline) {
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                reaped = true;
            }
            r.timed_out = true;
            break;
        }
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (in_pipe[1] >= 0)
        close(in_pipe[1]);
    if (o.pty) {
        struct termios after {};
        if (tcgetattr(slave, &after) == 0)
            r.tty_restored = same_termios(before, after);
        else
            r.tty_restored = false;
        if (master >= 0) {
            char buf[4096];
            fcntl(master, F_SETFL, O_NONBLOCK);
            ssize_t k;
            while ((k = read(master, buf, sizeof buf)) > 0)
                r.tty.append(buf, static_cast<size_t>(k));
            close(master);
        }
        close(slave);
    }
    if (WIFEXITED(status))
        r.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.code = 128 + WTERMSIG(status);
    return r;
}

// Splits CSV text (RFC 4180, CRLF line ends) into records of fields.
std::vector<std::vector<std::string>> read_csv(const std::string &text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', i++;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field), field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field), field.clear();
            records.push_back(record), record.clear();
            i++;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && record.empty()) << "CSV does not end with CRLF";
    for (const auto &r : records)
        EXPECT_EQ(r.size(), records[0].size()) << "a record of another length";
    return records;
}

}  // namespace e2e
