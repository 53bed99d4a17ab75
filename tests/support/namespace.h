#pragma once
// Running a command inside a private mount namespace (`unshare -m`), so that a test can show it
// another /etc/hosts, /etc/resolv.conf or /etc/ssl/certs without changing the machine. Only the
// mount namespace is new: the network stays the host's, so loopback servers remain reachable.

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace orvane::test {

struct MountSetup {
  std::string hostsFile;  // bind-mounted over /etc/hosts when not empty
  // An empty tmpfs over /etc/ssl/certs; implied by certFiles.
  bool privateCertDir = false;
  // Copied into that tmpfs: (name inside /etc/ssl/certs, source path). Names are plain file
  // names; anything with a "/" (or "." / "..") is refused.
  std::vector<std::pair<std::string, std::string>> certFiles;
  // Other files bind-mounted over existing ones: (file, the path it covers), such as a
  // resolver configuration over /etc/resolv.conf.
  std::vector<std::pair<std::string, std::string>> boundFiles;
};

// True when this process is root and a private mount namespace with a tmpfs can be made here;
// tests that need one skip otherwise. Probed once per process.
bool CanUseMountNamespaces();

// Runs argv inside a new private mount namespace prepared as `setup` says. When the preparation
// fails, the command does not run, exitStatus is 125 and err says why.
CommandResult RunInMountNamespace(const MountSetup& setup, const std::vector<std::string>& argv,
                                  const CommandOptions& options = {});

}  // namespace orvane::test
