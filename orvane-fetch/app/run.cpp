#include "app/run.h"

#include <cstring>
#include <new>

#include "base/format.h"
#include "base/output.h"
#include "base/url_text.h"
#include "release/fetch_release.h"
#include "release/release_config.h"

namespace orvane {
namespace {

// Release series names compare as byte strings, not as numbers: "10.0" sorts below "2.6".
bool SeriesAtOrAbove(const std::string& versionNumber, const std::string& minVersion) {
  const size_t common = std::min(versionNumber.size(), minVersion.size());
  const int order = std::memcmp(versionNumber.data(), minVersion.data(), common);
  if (order != 0) return order > 0;
  return versionNumber.size() >= minVersion.size();
}

// A failed allocation (a hostile configuration can ask for much) ends only the step that made
// it, reported with the step's ordinary line; what the step held is freed on the way out.
template <typename Step>
auto OutOfMemoryAsError(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    decltype(step()) failed;
    failed.error = Error::Text("out of memory");
    return failed;
  }
}

}  // namespace

void RunReleases(const RunSettings& settings) {
  const std::string uri = ReleaseConfUrl(settings.hostname);
  const Result<json::Object> releaseConfig =
      OutOfMemoryAsError([&] { return GetReleaseConf(uri, settings.verbose); });
  if (releaseConfig.error) {
    PrintLine("Failed to download release configuration from " + RedactUrlPassword(uri) +
              ". Err: " + releaseConfig.error.Message());
    return;
  }

  for (const auto& [versionNumber, entry] : releaseConfig.value) {
    const bool selected =
        settings.minVersion.empty() || SeriesAtOrAbove(versionNumber, settings.minVersion);
    if (!selected) continue;
    if (!entry.IsObject()) {
      PrintLine("<nil> fetch failed. Err: release series \"" + versionNumber +
                "\": its entry is not a JSON object");
      continue;
    }
    const Result<bool> fetched = OutOfMemoryAsError([&settings, &release = entry] {
      return FetchRelease(release, settings.platform, settings.outputDir, settings.verbose);
    });
    if (fetched.error) {
      PrintLine(FormatValue(entry.Find("version")) +
                " fetch failed. Err: " + fetched.error.Message());
    }
    if (fetched.value) PrintLine(FormatValue(entry.Find("version")) + " is ready for use.");
  }
}

}  // namespace orvane
