/*
 * Runs `tar` with posix_spawn and turns its outcome into an Error. RunTar supplies PATH, and
 * RunTarOnSearchPath finds the program, prepares the child's descriptors and signals, starts it
 * and blocks until it ends. Two small RAII classes own the spawn structures, which have to stay
 * alive until posix_spawn returns.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/program_lookup.h"
#include "archive/tar.h"
#include "base/ascii_case.h"

extern char** environ;

namespace orvane::archive {

namespace {

// stat follows links, so a link to a program counts. Any one of the three execute bits is enough,
// so the start may still be refused for this user, which then comes out as a "fork/exec" error.
bool IsExecutableFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode) && (info.st_mode & 0111) != 0;
}

class SpawnActions {
 public:
  SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  // Standard input, output and error on the null device, and nothing else: descriptors that
  // libraries opened without close-on-exec (libcurl's sockets) would otherwise reach `tar`.
  int OnlyNullStreams() {
    // The failed init in the constructor is reported here as an error number, the same form that
    // the posix_spawn calls return.
    if (!ok_) return ENOMEM;
    for (int fd = 0; fd <= 2; ++fd) {
      const int rc = ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                                        fd == 0 ? O_RDONLY : O_WRONLY, 0);
      if (rc != 0) return rc;
    }
    // File actions run in the child in the order they were added, so this closes everything from 3
    // up after the three streams are in place.
    return ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// The tool ignores SIGPIPE for itself; `tar` and the compressors it runs get the default back.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    if (!ok_) return;
    // An ignored signal stays ignored across exec, unlike a handler, so the default has to be
    // asked for explicitly.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  // posix_spawn takes null as default attributes, so a failed init does not stop the start.
  const posix_spawnattr_t* get() const { return ok_ ? &attr_ : nullptr; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

// SIGKILL, described by the system as "Killed", gives "signal: killed".
std::string SignalText(int signal) {
  const char* text = ::strsignal(signal);
  std::string message = text != nullptr ? text : "signal " + std::to_string(signal);
  if (!message.empty()) {
    message[0] = AsciiLower(message[0]);
  }
  return "signal: " + message;
}

}  // namespace

Error RunTar(const std::string& filePath, const std::string& outputDir) {
  // An unset PATH becomes an empty string, for which SearchCandidates yields nothing, so the
  // result is the "not found" error.
  const char* searchPath = std::getenv("PATH");
  return RunTarOnSearchPath(searchPath != nullptr ? searchPath : "", filePath, outputDir);
}

Error RunTarOnSearchPath(const std::string& searchPath, const std::string& filePath,
                         const std::string& outputDir) {
  const std::optional<std::string> program =
      FindProgram("tar", searchPath, SearchRules{}, IsExecutableFile);
  if (!program) return Error::Text("exec: \"tar\": executable file not found in $PATH");

  SpawnActions actions;
  int rc = actions.OnlyNullStreams();
  if (rc == 0) {
    // argv needs writable char pointers, so the arguments are copied into local strings that
    // outlive the call.
    std::string arg0 = "tar", arg1 = "-xf", arg3 = "-C";
    std::string archive = filePath, directory = outputDir;
    char* argv[] = {arg0.data(), arg1.data(),      archive.data(),
                    arg3.data(), directory.data(), nullptr};
    pid_t pid = -1;
    const SpawnAttributes attributes;
    // The search is already done, so the path is passed as it is, while argv[0] stays the bare
    // "tar". The result is an error number, and errno is not used.
    rc = ::posix_spawn(&pid, program->c_str(), actions.get(), attributes.get(), argv, environ);
    if (rc == 0) {
      int status = 0;
      // A signal handled by this process can interrupt the wait. Giving up then would leave the
      // child running and unreaped.
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Error::Text("wait: " + std::string(std::strerror(errno)));
      }
      if (WIFEXITED(status)) {
        const auto code = static_cast<unsigned>(WEXITSTATUS(status));
        if (code == 0) return Error();
        return Error::Text("exit status " + std::to_string(code));
      }
      if (WIFSIGNALED(status)) return Error::Text(SignalText(WTERMSIG(status)));
      return Error::Text("exit status " + std::to_string(static_cast<unsigned>(status)));
    }
  }
  // Reached only with a nonzero rc, from preparing the file actions or from the spawn itself.
  return Error::Text("fork/exec " + *program + ": " + SystemMessage(rc));
}

}  // namespace orvane::archive
