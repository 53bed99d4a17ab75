/*
 * Holds a UDP socket on port 53 of a random loopback address without ever reading it, and writes
 * the resolver files that lead there. The constructor binds first, since resolv.conf needs the
 * address, then records in mounts_ which scratch file covers which system file. WhyUnusable is
 * static, so it can be asked before anything is built.
 */
#include "support/silent_resolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <random>

namespace orvane::test {
namespace {

// Another test, or another run on the machine, may hold one address: a few are tried.
int BindPort53(std::string* address) {
  std::mt19937 pick(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = "127." + std::to_string(100 + pick() % 100) + "." +
                                  std::to_string(pick() % 256) + "." +
                                  std::to_string(1 + pick() % 254);
    sockaddr_in socketAddress = {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(53);
    inet_pton(AF_INET, candidate.c_str(), &socketAddress.sin_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) == 0) {
      *address = candidate;
      return fd;
    }
    // Each failed try gives its socket back; only the bound one passes to the caller.
    close(fd);
  }
  return -1;
}

std::string MachineName() {
  // gethostname gets one byte less than the zeroed buffer, so the name stays terminated even if
  // cut.
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace

SilentResolver::SilentResolver() {
  fd_ = BindPort53(&address_);
  WriteFile(scratch_ / "resolv.conf",
            "nameserver " + address_ + "\noptions timeout:30 attempts:5\n");
  const std::string machine = MachineName();
  WriteFile(scratch_ / "hosts",
            "127.0.0.1 localhost\n" + (machine.empty() ? "" : "127.0.1.1 " + machine + "\n"));
  // These paths lie in scratch_, so the mounts are good only while this object lives.
  mounts_.hostsFile = scratch_ / "hosts";
  mounts_.boundFiles = {{scratch_ / "resolv.conf", "/etc/resolv.conf"}};
  // A bind mount needs an existing target.
  if (Exists("/etc/nsswitch.conf")) {
    WriteFile(scratch_ / "nsswitch.conf", "hosts: files dns\n");
    mounts_.boundFiles.emplace_back(scratch_ / "nsswitch.conf", "/etc/nsswitch.conf");
  }
}

SilentResolver::~SilentResolver() {
  if (fd_ >= 0) close(fd_);
}

std::string SilentResolver::WhyUnusable() {
  if (!CanUseMountNamespaces()) {
    return "needs root and a private mount namespace (unshare -m) for its own /etc/resolv.conf "
           "and /etc/hosts";
  }
  if (!Exists("/etc/resolv.conf")) return "there is no /etc/resolv.conf here to cover";
  return "";
}

}  // namespace orvane::test
