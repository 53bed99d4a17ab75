#include "support/namespace.h"

#include <unistd.h>

#include <stdexcept>

#include "support/scratch.h"

namespace orvane::test {
namespace {

// Every path and name reaches the script as a positional argument, never as script text.
// Arguments: hosts file ("" for none), "1"/"0" for the tmpfs, the number of files to copy,
// that many (source, name) pairs, the number of other files to bind, that many (source,
// covered path) pairs, then the command.
constexpr const char* kScript = R"(
fail() { echo "mount namespace setup: $*" >&2; exit 125; }
hosts=$1; certdir=$2; count=$3; shift 3
if [ -n "$hosts" ]; then
  [ -e /etc/hosts ] || fail "/etc/hosts does not exist"
  mount --bind -- "$hosts" /etc/hosts || fail "cannot bind-mount $hosts over /etc/hosts"
fi
if [ "$certdir" = 1 ]; then
  [ -d /etc/ssl/certs ] || fail "/etc/ssl/certs is not a directory"
  mount -t tmpfs -o mode=0755 tmpfs /etc/ssl/certs || fail "cannot mount a tmpfs on /etc/ssl/certs"
fi
while [ "$count" -gt 0 ]; do
  cp -- "$1" "/etc/ssl/certs/$2" || fail "cannot copy $1"
  shift 2
  count=$((count - 1))
done
count=$1; shift
while [ "$count" -gt 0 ]; do
  [ -f "$2" ] || fail "$2 is not a file"
  mount --bind -- "$1" "$2" || fail "cannot bind-mount $1 over $2"
  shift 2
  count=$((count - 1))
done
exec "$@"
)";

std::vector<std::string> UnshareCommand() {
  return {"unshare", "-m", "--propagation", "private", "sh", "-c", kScript, "sh"};
}

bool ProbeMountNamespaces() {
  if (::geteuid() != 0) return false;
  ScratchDir scratch;
  // A tmpfs on a scratch folder: proves that unshare and mount both work, touching nothing.
  std::vector<std::string> argv = {"unshare",
                                   "-m",
                                   "--propagation",
                                   "private",
                                   "sh",
                                   "-c",
                                   R"(mount -t tmpfs tmpfs "$1" && : > "$1/probe")",
                                   "sh",
                                   scratch.path()};
  CommandOptions options;
  options.timeoutSeconds = 30;
  try {
    const CommandResult result = RunCommand(argv, options);
    return result.exitStatus == 0 && !Exists(scratch / "probe");
  } catch (const std::exception&) {
    return false;  // unshare is not installed
  }
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool CanUseMountNamespaces() {
  static const bool usable = ProbeMountNamespaces();
  return usable;
}

CommandResult RunInMountNamespace(const MountSetup& setup, const std::vector<std::string>& argv,
                                  const CommandOptions& options) {
  if (argv.empty()) throw std::invalid_argument("RunInMountNamespace: no command");
  std::vector<std::string> command = UnshareCommand();
  command.push_back(setup.hostsFile);
  command.push_back(setup.privateCertDir || !setup.certFiles.empty() ? "1" : "0");
  command.push_back(std::to_string(setup.certFiles.size()));
  for (const auto& [name, source] : setup.certFiles) {
    if (!IsPlainName(name)) {
      throw std::invalid_argument("RunInMountNamespace: not a plain file name: " + name);
    }
    command.push_back(source);
    command.push_back(name);
  }
  command.push_back(std::to_string(setup.boundFiles.size()));
  for (const auto& [source, covered] : setup.boundFiles) {
    command.push_back(source);
    command.push_back(covered);
  }
  command.insert(command.end(), argv.begin(), argv.end());
  return RunCommand(command, options);
}

}  // namespace orvane::test
