#pragma once
// Running programs from tests: a command to completion with its output captured, or a
// background process (a fixture server) that is stopped when the object goes away.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct CommandOptions {
  // Environment changes on top of the test's own environment: a value sets, nullopt unsets.
  std::map<std::string, std::optional<std::string>> env;
  std::string cwd;  // empty: the test's working directory
  int timeoutSeconds = 120;
};

struct CommandResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
};

CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options = {});

// The built orvane-fetch with the given arguments (argv[0] is the binary's path).
CommandResult RunTool(const std::vector<std::string>& args, const CommandOptions& options = {});
const char* ToolPath();

// Writes at `path` an executable stand-in (for `tar`, say) that records the descriptors it holds
// when it starts, one line "FD TARGET" each, in the file "descriptors" inside the folder that
// its last argument names (tar's -C folder).
void WriteDescriptorListingProgram(const std::string& path);

class BackgroundProcess {
 public:
  // Starts argv with its standard output on a pipe and standard error appended to errLog.
  BackgroundProcess(const std::vector<std::string>& argv, const std::string& errLog,
                    const CommandOptions& options = {});
  ~BackgroundProcess();  // SIGTERM, then SIGKILL after a grace period
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of its standard output, without the newline; nullopt on end or time-out.
  std::optional<std::string> ReadLine(int timeoutSeconds = 30);
  pid_t pid() const { return pid_; }
  void Stop();

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  std::string pending_;
};

}  // namespace orvane::test
