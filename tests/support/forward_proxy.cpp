/*
 * Starts tinyproxy on a loopback port and waits until it accepts connections. Each round picks a
 * free port, writes a configuration for it into the scratch folder, launches the proxy with a
 * private /etc/hosts and polls the port. port_ stays 0 until a round succeeds, and that value
 * decides both whether to retry and whether the constructor throws.
 */
#include "support/forward_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace orvane::test {
namespace {

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // sin_port is still 0 here, which asks the kernel to choose a free port; getsockname then writes
  // the chosen one back into addr.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

ForwardProxy::ForwardProxy() {
  hostsFile_ = scratch_ / "hosts";
  WriteFile(hostsFile_, "127.0.0.1 localhost releases.test proxied.test\n");
  // tinyproxy cannot report a port of its own choosing; another program may take the one we
  // picked before tinyproxy binds it, so try a few.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const int port = FreeLoopbackPort();
    const std::string conf = scratch_ / "tinyproxy.conf";
    WriteFile(conf, "Port " + std::to_string(port) +
                        "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nLogLevel Connect\n"
                        "MaxClients 50\nLogFile \"" +
                        (scratch_ / "tinyproxy.log") + "\"\n");
    // The second "sh" fills $0, so the two paths become $1 and $2 and are never parsed as script
    // text. With && a failed mount keeps tinyproxy from starting with the machine's own hosts
    // file.
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"unshare", "-m", "--propagation", "private", "sh", "-c",
                                 "mount --bind -- \"$1\" /etc/hosts && exec tinyproxy -d -c \"$2\"",
                                 "sh", hostsFile_, conf},
        scratch_ / "tinyproxy.err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Accepts(port)) {
        port_ = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stops the process of the failed round before the next one rewrites the configuration file
    // they share.
    if (port_ == 0) process_.reset();
  }
  if (port_ == 0)
    throw std::runtime_error("tinyproxy did not start: " + ReadFile(scratch_ / "tinyproxy.err"));
}

std::string ForwardProxy::Log() const {
  return ReadFile(scratch_ / "tinyproxy.log");
}

}  // namespace orvane::test
