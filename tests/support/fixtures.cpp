/*
 * Gives tests a local release server over loopback, with the certificates, route tables and
 * environment that go with it. A ReleaseServer owns a scratch folder through which it and the
 * Python script exchange files: routes go in as routes.json, and received requests come back in
 * record.log. The port and the hang-up notices arrive instead as lines on the script's standard
 * output, so reading one consumes it. The constructor returns only after the port line has come,
 * so a constructed server has a port to connect to.
 */
#include "support/fixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvane::test {

CommandResult MakeCertFolder(const std::string& dir) {
  return RunCommand({ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/make_certs.py", dir});
}

const TestCerts& TestCerts::Get() {
  // The initializer runs once, even with concurrent callers; if it throws, the next call tries
  // again.
  static const TestCerts certs = [] {
    TestCerts made;
    // An empty variable counts as unset, and the certificates are then made here.
    if (const char* shared = std::getenv("ORVANE_TEST_CERTS"); shared != nullptr && *shared) {
      made.dir = shared;  // made once for a whole suite by its set-up step
    } else {
      static ScratchDir scratch;  // lives for the whole test process
      made.dir = scratch.path();
      const CommandResult result = MakeCertFolder(made.dir);
      if (result.exitStatus != 0) throw std::runtime_error("make_certs.py failed: " + result.err);
    }
    made.ca = made.dir + "/ca.pem";
    made.otherCa = made.dir + "/other-ca.pem";
    return made;
  }();
  return certs;
}

std::string ReleaseConfigRoutes(const std::string& releaseConfig) {
  std::string escaped;
  for (char c : releaseConfig) {
    // The text ends up inside a JSON string, so {"a": 1} becomes {\"a\": 1}. Quotes, backslashes
    // and newlines are the only characters escaped, so the input must hold no other control
    // characters.
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return R"({"/downloads": {"body": ")" + escaped + R"("}})";
}

void TrustTestCaDirectly() {
  ::setenv("SSL_CERT_FILE", TestCerts::Get().ca.c_str(), 1);
  ::setenv("SSL_CERT_DIR", "/nonexistent", 1);
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("http_proxy");
}

int AwaitReadyPort(BackgroundProcess& process, const std::string& what) {
  const auto line = process.ReadLine(30);
  if (!line || line->rfind("READY ", 0) != 0) throw std::runtime_error(what + " did not start");
  // The prefix is six characters long, so "READY 8443" gives 8443.
  return std::stoi(line->substr(6));
}

ReleaseServer::ReleaseServer(ServerOptions options) : options_(std::move(options)) {
  // The server has an empty route table to read until SetRoutes is called.
  WriteFile(scratch_ / "routes.json", "{}");
  std::vector<std::string> argv{ORVANE_PYTHON, std::string(ORVANE_FIXTURES) + "/release_server.py",
                                "--host",      options_.host,
                                "--routes",    scratch_ / "routes.json",
                                "--record",    scratch_ / "record.log"};
  if (options_.tls) {
    const std::string dir = options_.certDir.empty() ? TestCerts::Get().dir : options_.certDir;
    argv.insert(argv.end(), {"--cert", dir + "/" + options_.cert + ".pem", "--key",
                             dir + "/" + options_.cert + ".key"});
  }
  if (options_.hangTls) argv.push_back("--hang-tls");
  if (!options_.root.empty()) argv.insert(argv.end(), {"--root", options_.root});
  // process_ is declared after scratch_ and so destroyed first: the server is stopped while its
  // folder still exists.
  process_ = std::make_unique<BackgroundProcess>(argv, scratch_ / "server.err");
  port_ = AwaitReadyPort(*process_, "release_server.py");
}

std::optional<double> ReleaseServer::AwaitHangUp(int timeoutSeconds) {
  const std::string marker = "HUNG-UP ";
  const std::optional<std::string> line = process_->ReadLine(timeoutSeconds);
  // Takes whatever line comes next; one without the marker is used up and gives nullopt. "HUNG-UP
  // 2.5" gives 2.5.
  if (!line || line->rfind(marker, 0) != 0) return std::nullopt;
  return std::stod(line->substr(marker.size()));
}

std::string ReleaseServer::base() const {
  // A colon marks an IPv6 address, which needs brackets to keep it apart from the port: "::1"
  // becomes "[::1]".
  const std::string host =
      options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  return std::string(options_.tls ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

void ReleaseServer::SetRoutes(const std::string& json) {
  // Written aside and renamed, so the server never reads half a file.
  WriteFile(scratch_ / "routes.json.new", json);
  std::rename((scratch_ / "routes.json.new").c_str(), (scratch_ / "routes.json").c_str());
}

std::vector<RecordedRequest> ReleaseServer::Requests() const {
  const std::string log = ReadFile(scratch_ / "record.log");
  std::vector<RecordedRequest> out;
  const std::string marker = "=== conn ";
  size_t pos = log.find(marker);
  // Each record is a line "=== conn N" followed by the raw head, which runs up to the next marker
  // or the end of the log. A log without a marker gives an empty list.
  while (pos != std::string::npos) {
    const size_t lineEnd = log.find('\n', pos);
    const size_t next = log.find(marker, lineEnd);
    RecordedRequest request;
    request.conn = std::stoi(log.substr(pos + marker.size(), lineEnd - pos - marker.size()));
    request.raw =
        log.substr(lineEnd + 1, (next == std::string::npos ? log.size() : next) - lineEnd - 1);
    out.push_back(std::move(request));
    pos = next;
  }
  return out;
}

bool ReleaseServer::AwaitRequest(const std::string& target, int timeoutSeconds) const {
  // Including the version and line end makes the match exact: "/x" does not match a request for
  // "/xy".
  const std::string line = "GET " + target + " HTTP/1.1\r\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    for (const RecordedRequest& request : Requests()) {
      if (request.raw.rfind(line, 0) == 0) return true;
    }
    // Checked after the scan, so even a time-out of 0 looks at the log once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(20000);
  }
}

}  // namespace orvane::test
