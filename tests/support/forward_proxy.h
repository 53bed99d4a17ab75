#pragma once
// A real forward proxy (Debian's tinyproxy) on a loopback port, for CONNECT tunnels and plain
// http proxying. It runs in a private mount namespace with its own /etc/hosts, in which the
// test names (releases.test, proxied.test) resolve to 127.0.0.1. Needs root: check
// CanUseMountNamespaces() first.

#include <memory>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

namespace orvane::test {

class ForwardProxy {
 public:
  ForwardProxy();  // throws when tinyproxy does not come up
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A hosts file mapping the test names to 127.0.0.1 (for RunInMountNamespace too).
  const std::string& hostsFile() const { return hostsFile_; }
  // The proxy's log, naming each host it connected to.
  std::string Log() const;

 private:
  ScratchDir scratch_;
  std::string hostsFile_;
  std::unique_ptr<BackgroundProcess> process_;
  int port_ = 0;
};

// A port that was free a moment ago on 127.0.0.1, for programs that cannot pick their own.
int FreeLoopbackPort();

}  // namespace orvane::test
