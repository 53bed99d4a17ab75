// The Windows build of the tool, run under wine against loopback HTTPS release servers.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/release_run_fixture.h"
#include "support/scratch.h"
#include "wine/wine_support.h"

namespace orvane::test {
namespace {

using wine::RunWindows;
using wine::RunWindowsTool;

// Makes a zip at `zipPath` whose entries are `names` (a name ending in "/" is a folder; a file
// holds "content of NAME").
void MakeZipOfNames(const std::string& zipPath, const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& name : names) {
    entries.emplace_back(name, name.ends_with('/') ? "" : "content of " + name);
  }
  MakeZip(zipPath, entries);
}

class WindowsRunTest : public ReleaseRunFixture {
 protected:
  // The tool under wine against `server`, without any proxy; `env` changes more.
  CommandResult Fetch(const ReleaseServer& server, std::vector<std::string> args,
                      const std::string& program = "",
                      const std::map<std::string, std::optional<std::string>>& env = {}) {
    std::vector<std::string> all{
        program.empty() ? wine::WindowsProgram("orvane-fetch.exe") : program, "-hostname",
        "127.0.0.1:" + std::to_string(server.port())};
    all.insert(all.end(), args.begin(), args.end());
    CommandOptions options;
    options.env = env;
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy"}) {
      options.env[name] = std::nullopt;
    }
    return RunWindows(all, options);
  }

  // Serves zips of the given entry names as the releases "1.0", "2.0", ... (archives rel-1.0.zip,
  // rel-2.0.zip, ...) under the key of this host, and runs the tool into `outputDir`.
  CommandResult FetchZipReleases(const std::vector<std::vector<std::string>>& releases,
                                 const std::string& outputDir) {
    wine::TrustInPrefix(TestCerts::Get().ca);
    std::vector<std::string> archives;
    for (size_t i = 0; i < releases.size(); ++i) {
      archives.push_back("rel-" + std::to_string(i + 1) + ".0.zip");
      MakeZipOfNames(files + "/" + archives.back(), releases[i]);
    }
    ReleaseServer server(ServingScratch());
    server.SetRoutes(ReleaseRoutes("win32_x86_64-2008plus", archives));
    return Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", outputDir});
  }
};

TEST_F(WindowsRunTest, FetchesAndUnpacksAZipReleaseUnderTheSuffixedKey) {
  wine::TrustInPrefix(TestCerts::Get().ca);
  const std::string name = "orvanedb-win32-x86_64-2008plus-2.6.1";
  MakeZipOfNames(files + "/" + name + ".zip",
                 {name + "/", name + "/bin/orvaned.exe", name + "/README"});
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(R"({"2.6": {"version": "2.6.1", "downloads": {)"
                                       R"("win32_x86_64": "{base}/files/unsuffixed.zip", )"
                                       R"("win32_x86_64-2008plus": "{base}/files/)" +
                                       name + R"(.zip"}}})"));

  const CommandResult first =
      Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", out, "-verbose"});
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  const std::string extracted = out + "/" + name;
  EXPECT_EQ(first.out, "Getting release configuration from " + server.base() +
                           "/downloads?api=true&latest_releases=true.\n"
                           "2.6.1 is new. Downloading to " +
                           out + "/" + name + ".zip.\n" +
                           "2.6.1 download complete. Extracting to " + extracted + ".\n" +
                           "2.6.1 is ready for use.\n");
  EXPECT_EQ(ReadFile(extracted + "/README"), "content of " + name + "/README");
  EXPECT_EQ(ReadFile(extracted + "/bin/orvaned.exe"), "content of " + name + "/bin/orvaned.exe");
  EXPECT_FALSE(Exists(out + "/" + name + ".zip"));

  const CommandResult second =
      Fetch(server, {"-os", "Windows 7", "-arch", "amd64", "-output", out});
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(second.out, "");
}

// Under a prefix that reports Windows Vista (6.0) the key has no suffix.
TEST_F(WindowsRunTest, AnOlderWindowsVersionGivesTheKeyWithoutSuffix) {
  wine::TrustInPrefix(TestCerts::Get().ca);
  // Wine takes the version per program name, so a copy of the tool under its own name gets
  // Vista without changing what the other tests see.
  const std::string program = scratch / "orvane-fetch-on-vista.exe";
  ASSERT_EQ(RunCommand({"cp", wine::WindowsProgram("orvane-fetch.exe"), program}).exitStatus, 0);
  const CommandResult set =
      RunWindows({"reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\orvane-fetch-on-vista.exe",
                  "/v", "Version", "/d", "vista", "/f"});
  ASSERT_EQ(set.exitStatus, 0) << set.out << set.err;

  ReleaseServer server;
  server.SetRoutes(ReleaseConfigRoutes(R"({"2.6": {"version": "2.6.1", "downloads": {}}})"));
  const CommandResult onVista = Fetch(server, {"-os", "win32", "-arch", "x86_64"}, program);
  EXPECT_EQ(onVista.out, "2.6.1 does not have a win32_x86_64 platform.\n");
  const CommandResult onSeven = Fetch(server, {"-os", "win32", "-arch", "x86_64"});
  EXPECT_EQ(onSeven.out, "2.6.1 does not have a win32_x86_64-2008plus platform.\n");
}

TEST_F(WindowsRunTest, AnUntrustedServerCertificateFailsTheRequest) {
  // A CA of its own, which the prefix has never seen.
  ASSERT_EQ(MakeCertFolder(scratch / "certs").exitStatus, 0);
  ServerOptions options;
  options.certDir = scratch / "certs";
  ReleaseServer server(options);
  server.SetRoutes(ReleaseConfigRoutes(R"({})"));
  const CommandResult run = Fetch(server, {"-os", "win32", "-arch", "x86_64"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "Failed to download release configuration from " + server.base() +
                         "/downloads?api=true&latest_releases=true. Err: Get " + server.base() +
                         "/downloads?api=true&latest_releases=true: x509: certificate signed by "
                         "unknown authority\n");
}

TEST_F(WindowsRunTest, ZipEntriesWithBackslashOrColonAreRefused) {
  const CommandResult run = FetchZipReleases(
      {{"rel-1.0/", "rel-1.0/first.txt", "a\\b.txt", "rel-1.0/last.txt"}, {"rel-2.0/", "C:f.txt"}},
      out);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out,
            "1.0 fetch failed. Err: zip: illegal file path \"a\\\\b.txt\"\n"
            "2.0 fetch failed. Err: zip: illegal file path \"C:f.txt\"\n");
  EXPECT_EQ(ReadFile(out + "/rel-1.0/first.txt"), "content of rel-1.0/first.txt");
  EXPECT_FALSE(Exists(out + "/rel-1.0/last.txt"));
  EXPECT_FALSE(Exists(out + "/a\\b.txt"));
  EXPECT_FALSE(Exists(out + "/a"));
  EXPECT_TRUE(Exists(out + "/rel-1.0.zip"));
  EXPECT_TRUE(Exists(out + "/rel-2.0.zip"));
}

// Every file call takes the extended-length path, so an output folder past the old limit of 260
// characters works (wine has no such limit, real Windows does); the lines keep the path as given.
TEST_F(WindowsRunTest, UnpacksBelowAnOutputPathOfMoreThan300Characters) {
  wine::TrustInPrefix(TestCerts::Get().ca);
  std::string deep = out;
  while (deep.size() < 310) deep += "/" + std::string(50, 'o');
  ASSERT_EQ(RunCommand({"mkdir", "-p", deep}).exitStatus, 0);
  const std::string name = "rel-" + std::string(40, 'n') + "-1.0";
  const std::string nested = name + "/" + std::string(60, 'a') + "/" + std::string(60, 'b');
  MakeZipOfNames(files + "/" + name + ".zip", {name + "/", nested + "/file.txt", nested + "/"});
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(R"({"1.0": {"version": "1.0", "downloads": )"
                                       R"({"win32_x86_64-2008plus": "{base}/files/)" +
                                       name + R"(.zip"}}})"));

  const CommandResult run =
      Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", deep, "-verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "Getting release configuration from " + server.base() +
                                    "/downloads?api=true&latest_releases=true.",
                                "1.0 is new. Downloading to " + deep + "/" + name + ".zip.",
                                "1.0 download complete. Extracting to " + deep + "/" + name + ".",
                                "1.0 is ready for use."}));
  ASSERT_GT((deep + "/" + nested + "/file.txt").size(), 400u);
  EXPECT_EQ(ReadFile(deep + "/" + nested + "/file.txt"), "content of " + nested + "/file.txt");
  EXPECT_FALSE(Exists(deep + "/" + name + ".zip"));

  // Present now, however long its path.
  const CommandResult again =
      Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", deep, "-verbose"});
  EXPECT_NE(again.out.find("1.0 already exists at " + deep + "/" + name + ".\n"), std::string::npos)
      << again.out;
}

// Wine shows a host link to a directory as a reparse point, as Windows shows a symbolic link or a
// junction: no entry is written through one below the output directory, while the output
// directory itself may be reached through one.
TEST_F(WindowsRunTest, ZipEntriesAreNotWrittenThroughAReparsePoint) {
  const std::string outside = scratch / "outside";
  const std::string linked = scratch / "linked";
  ASSERT_EQ(RunCommand({"mkdir", "-p", outside}).exitStatus, 0);
  ASSERT_EQ(RunCommand({"ln", "-s", outside, out + "/rel"}).exitStatus, 0);
  ASSERT_EQ(RunCommand({"ln", "-s", out, linked}).exitStatus, 0);
  const CommandResult run =
      FetchZipReleases({{"rel-1.0/", "rel/evil.txt"}, {"rel-2.0/", "rel-2.0/README"}}, linked);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out,
            "1.0 fetch failed. Err: zip: \"rel/evil.txt\" would be written through the reparse "
            "point " +
                linked + "/rel\n2.0 is ready for use.\n");
  EXPECT_EQ(RunCommand({"ls", "-A", outside}).out, "");
  EXPECT_TRUE(Exists(out + "/rel-1.0.zip"));
  EXPECT_EQ(ReadFile(out + "/rel-2.0/README"), "content of rel-2.0/README");
}

// Anything but a zip goes to the tar found on the search path: here a stand-in Windows program,
// as wine cannot wait for the host's tar.
TEST_F(WindowsRunTest, OtherArchivesGoToTheTarOnThePath) {
  wine::TrustInPrefix(TestCerts::Get().ca);
  const std::string bin = scratch / "bin";
  ASSERT_EQ(RunCommand({"mkdir", "-p", bin}).exitStatus, 0);
  ASSERT_EQ(
      RunCommand({"cp", wine::WindowsProgram("tar_standin.exe"), bin + "/tar.exe"}).exitStatus, 0);
  WriteFile(files + "/rel-1.0.tar.gz", "not really a tarball");
  WriteFile(files + "/rel-2.0.tar.gz", "not really a tarball");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(
      ReleaseConfigRoutes(R"({"1.0": {"version": "1.0", "downloads": )"
                          R"({"win32_x86_64-2008plus": "{base}/files/rel-1.0.tar.gz"}}})"));
  const std::string log = scratch / "tar.log";
  const CommandResult run = Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", out}, "",
                                  {{"WINEPATH", bin}, {"ORVANE_TAR_STANDIN_LOG", log}});
  EXPECT_EQ(run.out, "1.0 is ready for use.\n");
  const std::string record = ReadFile(log);
  EXPECT_NE(record.find("\ntar\n-xf\n" + out + "/rel-1.0.tar.gz\n-C\n" + out + "\nend\n"),
            std::string::npos)
      << record;
  EXPECT_EQ(ReadFile(out + "/unpacked.txt"), out + "/rel-1.0.tar.gz");
  EXPECT_FALSE(Exists(out + "/rel-1.0.tar.gz"));

  // A failing tar leaves the archive.
  server.SetRoutes(
      ReleaseConfigRoutes(R"({"2.0": {"version": "2.0", "downloads": )"
                          R"({"win32_x86_64-2008plus": "{base}/files/rel-2.0.tar.gz"}}})"));
  const CommandResult failing =
      Fetch(server, {"-os", "win32", "-arch", "x86_64", "-output", out}, "",
            {{"WINEPATH", bin}, {"ORVANE_TAR_STANDIN_LOG", log}, {"ORVANE_TAR_STANDIN_EXIT", "2"}});
  EXPECT_EQ(failing.out, "2.0 fetch failed. Err: exit status 2\n");
  EXPECT_TRUE(Exists(out + "/rel-2.0.tar.gz"));
}

}  // namespace
}  // namespace orvane::test
