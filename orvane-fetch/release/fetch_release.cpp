#include "release/fetch_release.h"

#include "archive/extract.h"
#include "base/file.h"
#include "base/format.h"
#include "base/output.h"
#include "base/path.h"
#include "release/download.h"

namespace orvane {
namespace {

// An archive name must name a file directly in the output directory.
bool ArchiveNameLeavesOutputDir(const std::string& filename) {
  // The name is cut after the link's last "/", so it holds no slash, but ".." alone would still
  // mean the parent directory.
  if (filename == "..") return true;
  return kHostHasBackslashSeparator && filename.find_first_of("\\:") != std::string::npos;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

ReleaseNames DeriveReleaseNames(const std::string& link) {
  ReleaseNames names;
  const size_t slash = link.rfind('/');
  names.filename = slash == std::string::npos ? link : link.substr(slash + 1);
  // Only the last dot splits: "rel-2.4.9.tar.gz" gives ".gz" and "rel-2.4.9.tar", so the directory
  // looked for ends in ".tar".
  const size_t dot = names.filename.rfind('.');
  if (dot != std::string::npos) {
    names.extension = names.filename.substr(dot);
    names.filenameNoExt = names.filename.substr(0, dot);
  } else {
    names.filenameNoExt = names.filename;
  }
  return names;
}

Result<bool> FetchRelease(const json::Value& releaseConfg, const std::string& platform,
                          const std::string& outputDir, bool verbose) {
  const std::string version = FormatValue(releaseConfg.Find("version"));

  const json::Value* downloads = releaseConfg.Find("downloads");
  const json::Value* platformDownload = nullptr;
  // A missing or null "downloads" is no error; it ends in the same line as a platform without a
  // link.
  if (downloads != nullptr && !downloads->IsNull()) {
    if (!downloads->IsObject()) {
      return {false, Error::Text("release " + version +
                                 ": \"downloads\" is not a JSON object, so it has no link for "
                                 "platform " +
                                 Quoted(platform))};
    }
    platformDownload = downloads->Find(platform);
  }
  if (platformDownload == nullptr) {
    PrintLine(version + " does not have a " + platform + " platform.");
    return {false, Error()};
  }
  if (!platformDownload->IsString()) {
    return {false, Error::Text("release " + version + ": the download link for platform " +
                               Quoted(platform) + " is not JSON text")};
  }
  const std::string& link = platformDownload->AsString();

  const ReleaseNames names = DeriveReleaseNames(link);
  if (ArchiveNameLeavesOutputDir(names.filename)) {
    return {false, Error::Text("refusing archive name " + Quoted(names.filename) +
                               ": it would lead outside the output directory")};
  }
  const std::string fullPathDownload = PathJoin(outputDir, names.filename);
  const std::string fullPathExtracted = PathJoin(outputDir, names.filenameNoExt);

  if (PathExists(fullPathExtracted)) {
    if (verbose) PrintLine(version + " already exists at " + fullPathExtracted + ".");
    return {false, Error()};
  }

  if (verbose) PrintLine(version + " is new. Downloading to " + fullPathDownload + ".");
  if (Error err = DownloadFile(link, fullPathDownload)) return {false, err};

  if (verbose) {
    PrintLine(version + " download complete. Extracting to " + fullPathExtracted + ".");
  }
  // The target is outputDir itself, so the archive has to bring its own top folder, named like
  // fullPathExtracted, for the next run to find it.
  if (Error err = ExtractFile(fullPathDownload, outputDir)) return {false, err};
  return {true, Error()};
}

}  // namespace orvane
