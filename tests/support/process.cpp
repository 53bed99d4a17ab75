/*
 * Runs programs for tests, either to completion with their output captured or in the background
 * with output read line by line. Both ways go through Spawn, which puts the child in a process
 * group of its own, so signalling the negative pid also reaches descendants that stayed in that
 * group. The parent closes its copies of the write ends right after spawning, because end of file
 * comes only once the last copy is closed. The read ends are non-blocking and polled against a
 * steady-clock deadline.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/scratch.h"

extern char** environ;

namespace orvane::test {
namespace {

// The map keeps one entry per name, so a change replaces the inherited value instead of adding a
// second one. Names end at the first "=": "A=b=c" is A with the value "b=c".
std::vector<std::string> MergedEnvironment(const CommandOptions& options) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t eq = text.find('=');
    if (eq != std::string::npos) merged[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value) {
      merged[name] = *value;
    } else {
      merged.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : merged) out.push_back(name + "=" + value);
  return out;
}

// The result points into the strings of `texts`, which must outlive it and stay unchanged. The
// closing null marks the end of the array for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Spawns argv; stdoutFd/stderrFd are dup'ed onto 1 and 2, stdin is /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const CommandOptions& options, int stdoutFd,
            int stderrFd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copies, so the child keeps 1 and 2 while the O_CLOEXEC
  // originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  // Changes the folder in the child only; the test keeps its own.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that stopping it also stops what it started.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // 0 makes the child's pid the group id, which kill(-pid) relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = Spawn(argv, options, outPipe[1], errPipe[1]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  SetNonBlocking(outPipe[0]);
  SetNonBlocking(errPipe[0]);

  CommandResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // Both pipes are drained in one loop. Reading one to its end first could deadlock, with the
  // child blocked on the other, full pipe.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Output read so far is kept. A command killed here reports timedOut, signal SIGKILL and an
    // exitStatus still at -1.
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      // After an interrupted poll revents may be stale; the read then fails with EAGAIN instead of
      // blocking, and the loop goes on.
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so this retires the pipe while the other one is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  // Also reaps the child after a kill, so no zombie is left behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

const char* ToolPath() {
  return ORVANE_BINARY;
}

CommandResult RunTool(const std::vector<std::string>& args, const CommandOptions& options) {
  std::vector<std::string> argv{ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, options);
}

void WriteDescriptorListingProgram(const std::string& path) {
  // fstat and readlink open nothing, so the list holds only what the program started with.
  const std::string script =
      std::string("#!") + ORVANE_PYTHON +
      "\n"
      "import os, sys\n"
      "held = []\n"
      "for fd in range(4096):\n"
      "    try:\n"
      "        os.fstat(fd)\n"
      "    except OSError:\n"
      "        continue\n"
      "    held.append('%d %s\\n' % (fd, os.readlink('/proc/self/fd/%d' % fd)))\n"
      "with open(os.path.join(sys.argv[-1], 'descriptors'), 'w') as f:\n"
      "    f.write(''.join(held))\n";
  WriteFile(path, script);
  ::chmod(path.c_str(), 0755);
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::string& errLog, const CommandOptions& options) {
  int outPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int errFd = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (errFd < 0) throw std::runtime_error("cannot open " + errLog);
  pid_ = Spawn(argv, options, outPipe[1], errFd);
  ::close(outPipe[1]);
  ::close(errFd);
  outFd_ = outPipe[0];
  SetNonBlocking(outFd_);
}

BackgroundProcess::~BackgroundProcess() {
  Stop();
}

void BackgroundProcess::Stop() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    int status = 0;
    // 50 tries 20 ms apart give the process about one second to end after SIGTERM.
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Marks the child as reaped. A second Stop(), such as the destructor's, then sends no
        // signal to a pid that may have been reused.
        pid_ = -1;
        break;
      }
      ::usleep(20000);
    }
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
}

std::optional<std::string> BackgroundProcess::ReadLine(int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // Buffered text is used first, so lines that arrive together are handed out one per call.
    // After "READY 8443\nHUNG" the call returns "READY 8443" and "HUNG" waits for its rest.
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || outFd_ < 0) return std::nullopt;
    pollfd fd{outFd_, POLLIN, 0};
    // A time-out or an interrupting signal goes back to the top, where the deadline check decides.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(outFd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      // At end of output, text without a final newline stays in pending_ and is not returned.
      return std::nullopt;
    }
  }
}

}  // namespace orvane::test
