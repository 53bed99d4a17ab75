#pragma once
// Runs tests/drivers/get_driver.cpp (DoGet in a process of its own, so that the environment it
// reads once per process is the test's to choose) and reads back what it printed.

#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/namespace.h"
#include "support/process.h"

namespace orvane::test {

struct GetOutcome {
  std::string url;
  std::string error;  // the DoGet failure, empty on success
  int status = 0;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
  std::string readError;
  std::string Field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
      if (key == name) return value;
    }
    return "";
  }
};

inline std::vector<GetOutcome> ParseGetOutput(const std::string& out) {
  std::vector<GetOutcome> outcomes;
  size_t pos = 0;
  auto line = [&]() {
    const size_t end = out.find('\n', pos);
    std::string text = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    return text;
  };
  while (pos < out.size()) {
    std::string text = line();
    if (text.rfind("== ", 0) == 0) {
      outcomes.emplace_back();
      outcomes.back().url = text.substr(3);
    } else if (outcomes.empty()) {
      continue;
    } else if (text.rfind("error: ", 0) == 0) {
      outcomes.back().error = text.substr(7);
    } else if (text.rfind("status ", 0) == 0) {
      outcomes.back().status = std::stoi(text.substr(7));
    } else if (text.rfind("field: ", 0) == 0) {
      const size_t colon = text.find(": ", 7);
      outcomes.back().fields.emplace_back(text.substr(7, colon - 7), text.substr(colon + 2));
    } else if (text.rfind("body ", 0) == 0) {
      const size_t size = std::stoul(text.substr(5));
      outcomes.back().body = out.substr(pos, size);
      pos += size + 1;
    } else if (text.rfind("read error: ", 0) == 0) {
      outcomes.back().readError = text.substr(12);
    }
  }
  return outcomes;
}

// The environment of a driver run: the test CA as the only system root, no proxy variables.
inline CommandOptions DriverEnv(std::map<std::string, std::optional<std::string>> extra = {}) {
  CommandOptions options;
  options.env = {{"SSL_CERT_FILE", TestCerts::Get().ca},
                 {"SSL_CERT_DIR", TestCerts::Get().dir + "/no-such-dir"},
                 {"HTTP_PROXY", std::nullopt},
                 {"http_proxy", std::nullopt},
                 {"HTTPS_PROXY", std::nullopt},
                 {"https_proxy", std::nullopt},
                 {"ALL_PROXY", std::nullopt},
                 {"all_proxy", std::nullopt},
                 {"NO_PROXY", std::nullopt},
                 {"no_proxy", std::nullopt}};
  for (auto& [name, value] : extra) options.env[name] = value;
  options.timeoutSeconds = 60;
  return options;
}

inline std::vector<GetOutcome> RunGets(const std::vector<std::string>& args,
                                       const CommandOptions& options = DriverEnv(),
                                       const MountSetup* mounts = nullptr) {
  std::vector<std::string> argv{ORVANE_DRIVER_GET_DRIVER};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult result =
      mounts != nullptr ? RunInMountNamespace(*mounts, argv, options) : RunCommand(argv, options);
  if (result.exitStatus != 0) {
    GetOutcome failed;
    failed.error = "driver failed (" + std::to_string(result.exitStatus) + "): " + result.err;
    return {failed};
  }
  return ParseGetOutput(result.out);
}

inline GetOutcome RunGet(const std::string& url, const CommandOptions& options = DriverEnv(),
                         const MountSetup* mounts = nullptr) {
  std::vector<GetOutcome> all = RunGets({url}, options, mounts);
  return all.empty() ? GetOutcome{} : all.front();
}

}  // namespace orvane::test
