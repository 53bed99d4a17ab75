/*
 * Checks that a command run in a private mount namespace sees the replaced files while the test
 * process keeps seeing the originals. The tests fill a MountSetup, run a small command through
 * RunInMountNamespace and compare its output and exit status. Those that mount something are
 * skipped where namespaces cannot be made.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/namespace.h"
#include "support/scratch.h"

namespace orvane::test {
namespace {

// The test helper itself: inside, the given hosts file and certificate folder; outside,
// nothing changed. Paths with spaces and quotes show they never reach the script as text.
TEST(MountNamespace, ReplacesHostsAndCertFolderPrivately) {
  if (!CanUseMountNamespaces()) GTEST_SKIP() << "needs root and unshare -m";
  ScratchDir scratch;
  // If a shell expanded this name, $HOME would change the path and the bind mount would fail.
  const std::string hosts = scratch / "my hosts 'a' \"b\" $HOME";
  const std::string cert = scratch / "x; echo pwned.pem";
  WriteFile(hosts, "127.0.0.1 releases.test\n");
  WriteFile(cert, "pem text");
  const std::string hostsBefore = ReadFile("/etc/hosts");

  MountSetup setup;
  setup.hostsFile = hosts;
  setup.certFiles = {{"fallback.pem", cert}};
  const CommandResult result = RunInMountNamespace(
      setup, {"sh", "-c", "cat /etc/hosts; ls -A /etc/ssl/certs; cat /etc/ssl/certs/fallback.pem"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The tmpfs hides the machine's own certificates, so ls lists just the copied file between the
  // two cat outputs.
  EXPECT_EQ(result.out, "127.0.0.1 releases.test\nfallback.pem\npem text");

  EXPECT_EQ(ReadFile("/etc/hosts"), hostsBefore);
  EXPECT_FALSE(Exists("/etc/ssl/certs/fallback.pem"));
}

TEST(MountNamespace, BindsOtherFilesOverExistingOnes) {
  if (!CanUseMountNamespaces()) GTEST_SKIP() << "needs root and unshare -m";
  ScratchDir scratch;
  const std::string resolver = scratch / "resolv 'conf' $HOME";
  WriteFile(resolver, "nameserver 127.0.0.2\n");
  WriteFile(scratch / "covered", "before\n");
  MountSetup setup;
  // The source comes first here, unlike in certFiles, where the name inside the folder comes
  // first.
  setup.boundFiles = {{resolver, scratch / "covered"}};
  const CommandResult result = RunInMountNamespace(setup, {"cat", scratch / "covered"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "nameserver 127.0.0.2\n");
  EXPECT_EQ(ReadFile(scratch / "covered"), "before\n");

  // A bind mount needs an existing target. The script checks for one and exits with 125 before its
  // final exec, so "ran" is not printed.
  setup.boundFiles = {{resolver, scratch / "missing"}};
  const CommandResult missing = RunInMountNamespace(setup, {"echo", "ran"});
  EXPECT_EQ(missing.exitStatus, 125);
  EXPECT_EQ(missing.out, "");
}

TEST(MountNamespace, PassesEnvironmentAndExitStatus) {
  if (!CanUseMountNamespaces()) GTEST_SKIP() << "needs root and unshare -m";
  MountSetup setup;
  // With no certFiles the tmpfs is empty, so ls adds nothing to the expected output.
  setup.privateCertDir = true;
  CommandOptions options;
  options.env["ORVANE_MARK"] = "v a l";
  const CommandResult result = RunInMountNamespace(
      setup, {"sh", "-c", "printf %s \"$ORVANE_MARK\"; ls -A /etc/ssl/certs; exit 3"}, options);
  // The script ends by exec'ing the command, so the command's own status comes through.
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.out, "v a l");
}

TEST(MountNamespace, RefusesNamesThatLeaveTheCertFolder) {
  // Needs no root and no skip: the name is refused while the argument list is being built, before
  // any process starts.
  for (const char* name : {"../hosts", "a/b", "", "..", "."}) {
    MountSetup setup;
    setup.certFiles = {{name, "/dev/null"}};
    EXPECT_THROW(RunInMountNamespace(setup, {"true"}), std::invalid_argument) << name;
  }
}

TEST(MountNamespace, ReportsAFailedSetup) {
  if (!CanUseMountNamespaces()) GTEST_SKIP() << "needs root and unshare -m";
  ScratchDir scratch;
  MountSetup setup;
  setup.certFiles = {{"a.pem", scratch / "missing"}};
  const CommandResult result = RunInMountNamespace(setup, {"echo", "ran"});
  EXPECT_EQ(result.exitStatus, 125);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("mount namespace setup: cannot copy"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace orvane::test
