// Decoding speed of the JSON reader on a generated release configuration of about 50 MB: many
// release series, each with a version, a few other members and a downloads object holding one
// archive link per platform. Each iteration decodes the whole buffer and frees the result.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/json_reader.h"

namespace {

constexpr const char* kPlatforms[] = {
    "linux_x86_64", "linux_i686",     "linux_aarch64",         "darwin_x86_64",
    "darwin_arm64", "win32_x86_64",   "win32_x86_64-2008plus", "win32_i686",
    "sunos_x86_64", "freebsd_x86_64",
};

// Adds whole series until the text reaches targetBytes, so it overshoots by less than one series.
// The 4096 spare bytes take that last series and the closing braces without a reallocation.
std::string MakeReleaseConfiguration(std::size_t targetBytes) {
  std::string body = "{";
  body.reserve(targetBytes + 4096);
  char series[32];
  // Minor restarts at 0 under each major and stops at 99, which keeps every "major.minor" key
  // distinct. Major 1 with minor 9 gives version "1.9.2" (9 % 7 is 2) and size 1001009.5.
  for (int major = 1; body.size() < targetBytes; ++major) {
    for (int minor = 0; minor < 100 && body.size() < targetBytes; ++minor) {
      std::snprintf(series, sizeof series, "%d.%d", major, minor);
      const std::string version = std::string(series) + "." + std::to_string(minor % 7);
      // At size 1 the body holds just the opening brace, so the first series gets no comma before
      // it.
      if (body.size() > 1) body += ',';
      body += "\n  \"" + std::string(series) + "\": {\n    \"version\": \"" + version +
              "\",\n    \"released\": \"2026-12-21\",\n    \"stable\": true,\n    \"size\": " +
              std::to_string(1000000 + major * 1000 + minor) + ".5,\n    \"downloads\": {";
      bool first = true;
      for (const char* platform : kPlatforms) {
        if (!first) body += ',';
        first = false;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: "darwin_x86_64" fails it.
        const bool zip = std::string(platform).rfind("win32", 0) == 0;
        // Slashes are written as \/, so the decoder has escapes to resolve in every link.
        body += "\n      \"" + std::string(platform) +
                "\": \"https:\\/\\/releases.example.test\\/series\\/" + series + "\\/package-" +
                version + "-" + platform + (zip ? ".zip\"" : ".tar.gz\"");
      }
      body += "\n    }\n  }";
    }
  }
  body += "\n}\n";
  return body;
}

void BM_DecodeReleaseConfiguration(benchmark::State& state) {
  // Built before the timed loop, so generating the text is not measured.
  const std::string body = MakeReleaseConfiguration(50u << 20);
  std::size_t series = 0;
  for (auto _ : state) {
    orvane::json::Object conf;
    const orvane::Error error = orvane::json::DecodeObject(body, conf);
    if (!error.ok()) {
      // SkipWithError does not leave the loop by itself; the break must follow.
      state.SkipWithError(error.Message().c_str());
      break;
    }
    series = conf.size();
    benchmark::DoNotOptimize(conf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["MB"] = static_cast<double>(body.size()) / (1 << 20);
  state.counters["series"] = static_cast<double>(series);
}
BENCHMARK(BM_DecodeReleaseConfiguration)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
