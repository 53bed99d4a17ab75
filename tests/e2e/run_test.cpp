// The whole run on the built binary against a loopback HTTPS release server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"
#include "support/release_run_fixture.h"
#include "support/scratch.h"

namespace orvane::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Makes a zip at `zipPath` holding `folder/` with one file `folder/README`.
void MakeZipRelease(const std::string& zipPath, const std::string& folder) {
  // The entry whose name ends in "/" is the directory itself, so its content is empty.
  MakeZip(zipPath, {{folder + "/", ""}, {folder + "/README", "release " + folder + "\n"}});
}

// Returns void because ASSERT macros need it; a failed ASSERT leaves only this helper, and the
// calling test goes on.
void MakeTarGzRelease(const ScratchDir& scratch, const std::string& tgzPath,
                      const std::string& folder) {
  // A source tree per folder name keeps several archives of one test apart.
  const std::string src = scratch / ("src-" + folder);
  ASSERT_EQ(RunCommand({"mkdir", "-p", src + "/" + folder + "/bin"}).exitStatus, 0);
  WriteFile(src + "/" + folder + "/bin/tool", "tool of " + folder + "\n");
  // "-C" makes the stored paths start at `folder`, not at the scratch directory.
  const CommandResult made = RunCommand({"tar", "-czf", tgzPath, "-C", src, folder});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// The tool's arguments for a run against `server`.
std::vector<std::string> FetchArgs(const ReleaseServer& server,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> all{"-hostname", "127.0.0.1:" + std::to_string(server.port())};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The test CA trusted through SSL_CERT_FILE, no proxy; `env` changes more.
CommandOptions FetchOptions(const std::string& cwd = "",
                            const std::map<std::string, std::optional<std::string>>& env = {}) {
  CommandOptions options;
  options.env = env;
  options.env["SSL_CERT_FILE"] = TestCerts::Get().ca;
  options.env["SSL_CERT_DIR"] = "/nonexistent";
  options.env["HTTP_PROXY"] = std::nullopt;
  options.env["http_proxy"] = std::nullopt;
  options.cwd = cwd;
  return options;
}

// One run of the tool against `server`.
CommandResult Fetch(const ReleaseServer& server, const std::vector<std::string>& args,
                    const std::string& cwd = "",
                    const std::map<std::string, std::optional<std::string>>& env = {}) {
  return RunTool(FetchArgs(server, args), FetchOptions(cwd, env));
}

class RunTest : public ReleaseRunFixture {
 protected:
  // A run that fetches one tgz release (no real archive), which goes to the stand-in `tar` that
  // `placeTar` writes at the path it is given.
  CommandResult FetchWithStandinTar(const std::function<void(const std::string&)>& placeTar) {
    WriteFile(files + "/rel-1.0.tgz", "not really an archive");
    const std::string bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    placeTar(bin + "/tar");
    ReleaseServer server(ServingScratch());
    server.SetRoutes(ReleaseConfigRoutes(
        R"({"1.0": {"version": "1.0", "downloads": {"linux_x86_64": "{base}/files/rel-1.0.tgz"}}})"));
    return Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out}, "", {{"PATH", bin}});
  }
};

TEST_F(RunTest, FetchesZipAndTarGzReleasesThenSkipsThemOnTheNextRun) {
  MakeZipRelease(files + "/orvanedb-linux-x86_64-2.6.1.zip", "orvanedb-linux-x86_64-2.6.1");
  // The packed folder ends in ".tar" because the tool strips only ".gz" from the archive name.
  // Without that ending the release would unpack, but the second run would not find it and would
  // download it again.
  MakeTarGzRelease(scratch, files + "/orvanedb-linux-x86_64-2.4.9.tar.gz",
                   "orvanedb-linux-x86_64-2.4.9.tar");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(R"({
    "2.6": {"version": "2.6.1", "downloads": {"linux_x86_64": "{base}/files/orvanedb-linux-x86_64-2.6.1.zip"}},
    "2.4": {"version": "2.4.9", "downloads": {"linux_x86_64": "{base}/files/orvanedb-linux-x86_64-2.4.9.tar.gz"}}
  })"));

  // "Linux" with "amd64" has to form the same key, linux_x86_64, as the plain spelling used in the
  // second run.
  const CommandResult first = Fetch(server, {"-os", "Linux", "-arch", "amd64", "-output", out});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.err, "");
  // 2.4.9 comes first although the configuration lists 2.6 first: the walk follows sorted keys,
  // not the order of the text.
  EXPECT_EQ(first.out, "2.4.9 is ready for use.\n2.6.1 is ready for use.\n");
  EXPECT_EQ(ReadFile(out + "/orvanedb-linux-x86_64-2.6.1/README"),
            "release orvanedb-linux-x86_64-2.6.1\n");
  EXPECT_EQ(ReadFile(out + "/orvanedb-linux-x86_64-2.4.9.tar/bin/tool"),
            "tool of orvanedb-linux-x86_64-2.4.9.tar\n");
  // Both archives are gone after unpacking, so the next run can recognize the releases only by
  // their directories.
  EXPECT_FALSE(Exists(out + "/orvanedb-linux-x86_64-2.6.1.zip"));
  EXPECT_FALSE(Exists(out + "/orvanedb-linux-x86_64-2.4.9.tar.gz"));

  // "-verbose" is needed here, as a release that is already present is otherwise skipped without a
  // line.
  const CommandResult second =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out, "-verbose"});
  EXPECT_EQ(second.exitStatus, 0);
  EXPECT_EQ(second.out, "Getting release configuration from " + server.base() +
                            "/downloads?api=true&latest_releases=true.\n"
                            "2.4.9 already exists at " +
                            out + "/orvanedb-linux-x86_64-2.4.9.tar.\n" +
                            "2.6.1 already exists at " + out + "/orvanedb-linux-x86_64-2.6.1.\n");
}

// The worked example with output ".": every verbose line, then the next run and a missing key.
TEST_F(RunTest, WorkedExampleWithTheDefaultOutput) {
  // The "2008plus" part stands in the link but not in the platform key, which shows that the
  // directory name comes from the link alone.
  const std::string name = "orvanedb-win32-x86_64-2008plus-2.6.1";
  MakeZipRelease(files + "/" + name + ".zip", name);
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(
      R"({"2.6": {"version": "2.6.1", "downloads": {"win32_x86_64": "{base}/files/)" + name +
      R"(.zip"}}})"));

  // No "-output" is given and the tool starts in `out`, so the default "." applies; the printed
  // paths are bare names without a leading "./".
  const CommandResult first = Fetch(server, {"-os", "win32", "-arch", "x86_64", "-verbose"}, out);
  EXPECT_EQ(first.out, "Getting release configuration from " + server.base() +
                           "/downloads?api=true&latest_releases=true.\n"
                           "2.6.1 is new. Downloading to " +
                           name +
                           ".zip.\n"
                           "2.6.1 download complete. Extracting to " +
                           name +
                           ".\n"
                           "2.6.1 is ready for use.\n");
  EXPECT_TRUE(IsDirectory(out + "/" + name));
  EXPECT_FALSE(Exists(out + "/" + name + ".zip"));

  const CommandResult second = Fetch(server, {"-os", "win32", "-arch", "x86_64", "-verbose"}, out);
  EXPECT_EQ(second.out, "Getting release configuration from " + server.base() +
                            "/downloads?api=true&latest_releases=true.\n"
                            "2.6.1 already exists at " +
                            name + ".\n");

  // The missing-platform line appears even without "-verbose".
  const CommandResult otherKey = Fetch(server, {"-os", "win32", "-arch", "i686"}, out);
  EXPECT_EQ(otherKey.out, "2.6.1 does not have a win32_i686 platform.\n");
}

// Which series a minVersion selects, seen through the missing-platform line of each selected one;
// also shows how "version" values print.
TEST_F(RunTest, MinVersionComparesBytesAndVersionsPrintByTheirKind) {
  // No entry has a link, so each selected series prints one line and nothing is downloaded.
  ReleaseServer server;
  server.SetRoutes(ReleaseConfigRoutes(R"({
    "2.6": {"version": 2.6, "downloads": {}},
    "2.6.1": {"version": "2.6.1", "downloads": {}},
    "3.0": {"version": 3, "downloads": {}},
    "2.4": {"version": "2.4", "downloads": {}},
    "10.0": {"version": 1000000, "downloads": {}},
    "2.10": {"version": 2.10, "downloads": {}},
    "2": {"downloads": {}},
    "1.8": {"version": "1.8", "downloads": null}
  })"));
  // Against "2.6", the equal "2.6", the longer "2.6.1" and "3.0" pass. "2.10" fails at its third
  // byte, "1" being below "6", "10.0" fails at its first, and "2" fails because it is shorter.
  const CommandResult at26 =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-minVersion", "2.6", "-output", out});
  EXPECT_EQ(at26.out,
            "2.6 does not have a linux_x86_64 platform.\n"
            "2.6.1 does not have a linux_x86_64 platform.\n"
            "3 does not have a linux_x86_64 platform.\n");
  // Only "1.8" is left out: its second byte "." sorts below the "0" of "10.0".
  const CommandResult at10 =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-minVersion", "10.0", "-output", out});
  // Lines follow the order of the series keys, while the text comes from "version": the number
  // 1000000 prints as 1e+06, 2.10 loses its last zero, and the series "2", which has no version,
  // prints <nil>.
  EXPECT_EQ(at10.out,
            "1e+06 does not have a linux_x86_64 platform.\n"
            "<nil> does not have a linux_x86_64 platform.\n"
            "2.1 does not have a linux_x86_64 platform.\n"
            "2.4 does not have a linux_x86_64 platform.\n"
            "2.6 does not have a linux_x86_64 platform.\n"
            "2.6.1 does not have a linux_x86_64 platform.\n"
            "3 does not have a linux_x86_64 platform.\n");
  // The byte "9" is above the first byte of each key, "10.0" included, so nothing is selected and
  // the run ends silently with status 0.
  const CommandResult above =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-minVersion", "9", "-output", out});
  EXPECT_EQ(above.out, "");
  EXPECT_EQ(above.exitStatus, 0);
}

TEST_F(RunTest, AFailingReleaseDoesNotStopTheWalk) {
  MakeZipRelease(files + "/good-1.0.zip", "good-1.0");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(R"({
    "1.0": {"version": "1.0", "downloads": {"linux_x86_64": "{base}/files/missing-1.0.zip"}},
    "1.1": {"version": "1.1", "downloads": {"linux_x86_64": "{base}/files/good-1.0.zip"}},
    "1.2": "not an entry",
    "1.3": {"version": "1.3", "downloads": {"linux_x86_64": 7}},
    "1.4": {"version": "1.4", "downloads": "nothing"},
    "1.5": {"version": "1.5", "downloads": {"linux_x86_64": "ftp://127.0.0.1/x.zip"}}
  })"));
  const CommandResult run = Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out});
  EXPECT_EQ(run.exitStatus, 0);
  // missing-1.0.zip is not made, yet its error comes from the zip reader: the download ignores the
  // HTTP status and saves the error page as the archive. The entry 1.2 is a string, so it has no
  // version to print and shows <nil>.
  const std::string expected =
      "1.0 fetch failed. Err: zip: not a valid zip file\n"
      "1.1 is ready for use.\n"
      "<nil> fetch failed. Err: release series \"1.2\": its entry is not a JSON object\n"
      "1.3 fetch failed. Err: release 1.3: the download link for platform \"linux_x86_64\" is "
      "not JSON text\n"
      "1.4 fetch failed. Err: release 1.4: \"downloads\" is not a JSON object, so it has no link "
      "for platform \"linux_x86_64\"\n"
      "1.5 fetch failed. Err: Get ftp://127.0.0.1/x.zip: unsupported protocol scheme \"ftp\"\n";
  EXPECT_EQ(run.out, expected);
  // The failed archive stays, holding the error page; the good one is gone.
  EXPECT_TRUE(Exists(out + "/missing-1.0.zip"));
  EXPECT_FALSE(Exists(out + "/good-1.0.zip"));
  // The directory is named after the link, good-1.0, although the entry's version is 1.1.
  EXPECT_TRUE(IsDirectory(out + "/good-1.0"));
}

// The status 404 is not reported as such; the decoder stops at the "<" of the page, and the exit
// status is still 0.
TEST_F(RunTest, AFailedReleaseConfigurationEndsTheRun) {
  ReleaseServer server;
  server.SetRoutes(
      R"({"/downloads": {"status": 404, "reason": "Not Found", "body": "<html>gone</html>"}})");
  const CommandResult run = Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "Failed to download release configuration from " + server.base() +
                         "/downloads?api=true&latest_releases=true. Err: invalid character '<' "
                         "looking for beginning of value\n");
}

TEST_F(RunTest, AnEmptyHostnameFailsTheRequest) {
  // RunTool is called directly because Fetch puts the server's own address in "-hostname". An
  // empty host leaves three slashes in the URL.
  const CommandResult run =
      RunTool({"-hostname", "", "-os", "linux", "-arch", "x86_64", "-verbose"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out,
            "Getting release configuration from https:///downloads?api=true&latest_releases=true.\n"
            "Failed to download release configuration from "
            "https:///downloads?api=true&latest_releases=true. Err: Get "
            "https:///downloads?api=true&latest_releases=true: http: no Host in request URL\n");
}

TEST_F(RunTest, ThePasswordOfAHostnameIsNeverPrinted) {
  // Nothing is expected to listen on port 1, so the URL passes through both the verbose request
  // line and the failure line, and the password must be missing from each.
  const CommandResult run = RunTool(
      {"-hostname", "user:secret@127.0.0.1:1", "-os", "linux", "-arch", "x86_64", "-verbose"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
  // Finding the user name in the URL proves that the URL was printed, so the check above does not
  // pass merely on empty output.
  EXPECT_NE(run.out.find("https://user@127.0.0.1:1/downloads"), std::string::npos) << run.out;
}

// Output directories as given: "" and "out/" join without doubling slashes; a missing one makes
// the download fail with the archive path inside it.
TEST_F(RunTest, OutputDirectoryForms) {
  MakeZipRelease(files + "/rel-1.0.zip", "rel-1.0");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseConfigRoutes(
      R"({"1.0": {"version": "1.0", "downloads": {"linux_x86_64": "{base}/files/rel-1.0.zip"}}})"));

  // An empty output directory yields the bare archive name, which resolves against the working
  // directory `out`.
  const CommandResult empty =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", "", "-verbose"}, out);
  EXPECT_NE(empty.out.find("1.0 is new. Downloading to rel-1.0.zip.\n"), std::string::npos)
      << empty.out;
  EXPECT_TRUE(IsDirectory(out + "/rel-1.0"));

  // A fresh directory makes the release count as new again, and it must exist beforehand because
  // the tool does not create its output directory.
  ASSERT_EQ(RunCommand({"mkdir", "-p", out + "/sub"}).exitStatus, 0);
  const CommandResult slash =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", "sub/", "-verbose"}, out);
  EXPECT_NE(slash.out.find("1.0 is new. Downloading to sub/rel-1.0.zip.\n"), std::string::npos)
      << slash.out;
  EXPECT_TRUE(IsDirectory(out + "/sub/rel-1.0"));

  // The archive file is opened before the request is sent, so the failure is the "open" error and
  // not a network one.
  const CommandResult missing =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", "nowhere", "-verbose"}, out);
  EXPECT_NE(missing.out.find("1.0 is new. Downloading to nowhere/rel-1.0.zip.\n"
                             "1.0 fetch failed. Err: open nowhere/rel-1.0.zip: no such file or "
                             "directory\n"),
            std::string::npos)
      << missing.out;
  EXPECT_FALSE(Exists(out + "/nowhere"));
}

// The system tar unpacks what a tar release holds, links included; a later zip release must not
// write through such a link to wherever it points.
TEST_F(RunTest, AZipReleaseIsNotWrittenThroughALinkATarReleaseLeft) {
  const std::string outside = scratch / "outside";
  const std::string src = scratch / "src-plant";
  ASSERT_EQ(RunCommand({"mkdir", "-p", outside, src + "/plant-1.0.tar"}).exitStatus, 0);
  ASSERT_EQ(RunCommand({"ln", "-s", outside, src + "/pwn"}).exitStatus, 0);
  const CommandResult made =
      RunCommand({"tar", "-czf", files + "/plant-1.0.tar.gz", "-C", src, "plant-1.0.tar", "pwn"});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  MakeZip(files + "/use-2.0.zip", {{"use-2.0/", ""}, {"pwn/file", "written through the link"}});
  MakeZipRelease(files + "/fine-3.0.zip", "fine-3.0");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(
      ReleaseRoutes("linux_x86_64", {"plant-1.0.tar.gz", "use-2.0.zip", "fine-3.0.zip"}));
  const CommandResult run = Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out});
  EXPECT_EQ(run.out,
            "1.0 is ready for use.\n"
            "2.0 fetch failed. Err: zip: \"pwn/file\" would be written through the "
            "symbolic link " +
                out + "/pwn\n3.0 is ready for use.\n");
  EXPECT_EQ(RunCommand({"ls", "-A", outside}).out, "");
  EXPECT_TRUE(IsDirectory(out + "/use-2.0"));
  EXPECT_TRUE(Exists(out + "/use-2.0.zip")) << "the refused archive stays";
  EXPECT_EQ(ReadFile(out + "/fine-3.0/README"), "release fine-3.0\n");
}

// -output may itself be a link: only what lies below the output directory is held to no links.
TEST_F(RunTest, TheOutputDirectoryMayBeALink) {
  MakeZipRelease(files + "/rel-1.0.zip", "rel-1.0");
  MakeTarGzRelease(scratch, files + "/rel-2.0.tar.gz", "rel-2.0.tar");
  const std::string linked = scratch / "linked";
  ASSERT_EQ(RunCommand({"ln", "-s", out, linked}).exitStatus, 0);
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseRoutes("linux_x86_64", {"rel-1.0.zip", "rel-2.0.tar.gz"}));
  const CommandResult run = Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", linked});
  EXPECT_EQ(run.out, "1.0 is ready for use.\n2.0 is ready for use.\n");
  EXPECT_EQ(ReadFile(out + "/rel-1.0/README"), "release rel-1.0\n");
  EXPECT_EQ(ReadFile(out + "/rel-2.0.tar/bin/tool"), "tool of rel-2.0.tar\n");
  EXPECT_FALSE(Exists(out + "/rel-1.0.zip"));
}

// Unpacking an entry named after the archive would overwrite the archive, which would then be
// deleted as though it were unpacked.
TEST_F(RunTest, AnEntryNamedAfterTheArchiveFailsTheRelease) {
  MakeZip(files + "/rel-1.0.zip", {{"keep.txt", "kept"}, {"rel-1.0.zip", "not the archive"}});
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseRoutes("linux_x86_64", {"rel-1.0.zip"}));
  const CommandResult run = Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out});
  EXPECT_EQ(run.out, "1.0 fetch failed. Err: zip: \"rel-1.0.zip\" would overwrite the archive " +
                         out + "/rel-1.0.zip\n");
  EXPECT_EQ(ReadFile(out + "/keep.txt"), "kept");
  EXPECT_TRUE(ReadFile(out + "/rel-1.0.zip") == ReadFile(files + "/rel-1.0.zip"));
}

// A NUL byte in the link's last segment: the names the tool touches are the names it was given,
// and no file on any host has such a name.
TEST_F(RunTest, AnArchiveNameHoldingNulNamesNoFile) {
  WriteFile(out + "/README", "the user's own file");
  ReleaseServer server(ServingScratch());
  server.SetRoutes(ReleaseRoutes("linux_x86_64", {"README\\u0000.zip", "a\\u0000b.zip"}));
  const CommandResult run =
      Fetch(server, {"-os", "linux", "-arch", "x86_64", "-output", out, "-verbose"});
  const std::string nul("\0", 1);
  const std::string readme = out + "/README" + nul + ".zip";
  const std::string ab = out + "/a" + nul + "b.zip";
  EXPECT_EQ(run.out, "Getting release configuration from " + server.base() +
                         "/downloads?api=true&latest_releases=true.\n"
                         "1.0 is new. Downloading to " +
                         readme + ".\n1.0 fetch failed. Err: open " + readme +
                         ": invalid argument\n"
                         "2.0 is new. Downloading to " +
                         ab + ".\n2.0 fetch failed. Err: open " + ab + ": invalid argument\n");
  EXPECT_EQ(ReadFile(out + "/README"), "the user's own file");
  EXPECT_EQ(RunCommand({"ls", "-A", out}).out, "README\n");
  EXPECT_EQ(server.Requests().size(), 1u) << "only the release configuration is asked for";
}

// The tool ignores SIGPIPE for itself; the tar it runs must start with the default disposition.
TEST_F(RunTest, TarStartsWithDefaultSignalHandling) {
  const CommandResult run = FetchWithStandinTar([](const std::string& tar) {
    WriteFile(tar, "#!/bin/sh\n/bin/grep SigIgn /proc/self/status > \"$4/sigign\"\n");
    ::chmod(tar.c_str(), 0755);
  });
  EXPECT_EQ(run.out, "1.0 is ready for use.\n");
  const std::string line = ReadFile(out + "/sigign");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  const unsigned long ignored = std::stoul(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (13 - 1)), 0u) << line;
}

// tar starts while the connection to the release server is still open for reuse.
TEST_F(RunTest, TarHoldsNothingButTheThreeNullStreams) {
  const CommandResult run = FetchWithStandinTar(WriteDescriptorListingProgram);
  EXPECT_EQ(run.out, "1.0 is ready for use.\n");
  EXPECT_EQ(Lines(ReadFile(out + "/descriptors")),
            (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
}

// With standard output on a file, as under cron, each line is there once it is printed: a run
// ended in the middle of a download has left the lines it printed.
TEST_F(RunTest, PrintedLinesReachAFileBeforeTheRunIsEnded) {
  ReleaseServer server;
  server.SetRoutes(R"({"/downloads": {"body": "{\"1.0\": {\"version\": \"1.0\", \"downloads\": )"
                   R"({\"linux_x86_64\": \"{base}/slow-1.0.zip\"}}}"},
                       "/slow-1.0.zip": {"body_size": 100000, "stall_after": 10}})");
  const std::string printed = scratch / "stdout.txt";
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" > \"$PRINTED\"", ToolPath()};
  for (const std::string& arg :
       FetchArgs(server, {"-os", "linux", "-arch", "x86_64", "-output", out, "-verbose"})) {
    argv.push_back(arg);
  }
  BackgroundProcess run(argv, scratch / "stderr.txt", FetchOptions("", {{"PRINTED", printed}}));
  ASSERT_TRUE(server.AwaitRequest("/slow-1.0.zip"));
  run.Stop();  // SIGTERM
  EXPECT_EQ(ReadFile(printed), "Getting release configuration from " + server.base() +
                                   "/downloads?api=true&latest_releases=true.\n"
                                   "1.0 is new. Downloading to " +
                                   out + "/slow-1.0.zip.\n");
}

// A failed allocation ends its step with the step's ordinary line, never the process without
// one. Under this address-space limit a configuration of 256 MiB (the most that is held) does
// not fit.
TEST_F(RunTest, AFailedAllocationIsReportedByTheStepsLine) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer does not run under an address-space limit";
  ReleaseServer server;
  server.SetRoutes(R"({"/downloads": {"gzip_zeros": 268435456}})");
  std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v 200000 && exec \"$0\" \"$@\"",
                                ToolPath()};
  for (const std::string& arg : FetchArgs(server, {"-os", "linux", "-arch", "x86_64"})) {
    argv.push_back(arg);
  }
  const CommandResult run = RunCommand(argv, FetchOptions());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "Failed to download release configuration from " + server.base() +
                         "/downloads?api=true&latest_releases=true. Err: out of memory\n");
}

}  // namespace
}  // namespace orvane::test
