#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/platform_key.h"
#include "app/run.h"
#include "base/output.h"
#include "base/text_stream.h"
#include "host/host_check.h"
#include "host/process_args.h"
#include "host/process_setup.h"

namespace {

void WriteStderr(const std::string& text) {
  // Whatever the tool printed before must come first; standard error is unbuffered.
  std::fflush(stdout);
  orvane::WriteText(orvane::StandardError(), text);
  std::fflush(stderr);
}

int RunFromCommandLine(int argc, char** argv) {
  orvane::PrepareProcess();
  orvane::OptionSet optionSet;
  const orvane::Options options = orvane::DefineOptions(optionSet);

  const std::vector<std::string> processArgs = orvane::ProcessArguments(argc, argv);
  const std::string programPath = processArgs.empty() ? std::string() : processArgs.front();
  const std::vector<std::string> args(
      processArgs.empty() ? processArgs.end() : processArgs.begin() + 1, processArgs.end());

  const orvane::ParseOutcome outcome = optionSet.Parse(args);
  if (outcome.kind != orvane::ParseOutcome::Kind::kOk) {
    std::string text;
    if (outcome.kind == orvane::ParseOutcome::Kind::kError) text = outcome.message + "\n";
    text += optionSet.UsageText(programPath);
    WriteStderr(text);
    return 2;
  }

  if (options.os->empty() || options.arch->empty()) {
    orvane::PrintLine("Usage of orvane-fetch");
    WriteStderr(optionSet.OptionList());
    return 0;
  }

  const std::string platform = orvane::FormPlatformKey(*options.os, *options.arch,
                                                       [] { return orvane::OnWindows2008plus(); });

  orvane::RunReleases(orvane::RunSettings{
      .hostname = *options.hostname,
      .platform = platform,
      .verbose = *options.verbose,
      .minVersion = *options.minVersion,
      .outputDir = *options.output,
  });
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunFromCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    // The run reports its own steps' failures; this is for whatever lies outside them. Nothing
    // here allocates.
    std::fputs("orvane-fetch: out of memory\n", stdout);
    std::fflush(stdout);
    return 0;
  }
}
