#pragma once
// The run driver: the release configuration request and the walk over its release series.

#include <string>

namespace orvane {

struct RunSettings {
  std::string hostname;
  std::string platform;  // the Platform key, formed before the run
  bool verbose = false;
  std::string minVersion;
  std::string outputDir;
};

// Fetches the release configuration and every selected release; prints the outcome lines.
void RunReleases(const RunSettings& settings);

}  // namespace orvane
