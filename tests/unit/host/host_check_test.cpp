#include "host/host_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/platform_key.h"

namespace orvane {
namespace {

using kernel32::Byte;
using kernel32::Dword;
using kernel32::Dwordlong;

// A Windows host as the check sees it: its processor, its version, and what a failed version
// call leaves as last-error code. It records each call.
class RecordingKernel32 final : public kernel32::Kernel32 {
 public:
  struct Host {
    kernel32::Word processorArchitecture = kernel32::kProcessorArchitectureAmd64;
    Dword major = 6;
    Dword minor = 1;
    bool callFails = false;  // the version call itself fails, whatever the version
    Dword failureCode = 0;   // ERROR_INVALID_PARAMETER-like code for a failing call
  };

  struct ConditionCall {
    Dwordlong maskIn;
    Dword typeMask;
    Byte condition;
    Dwordlong maskOut;
  };

  explicit RecordingKernel32(Host host) : host_(host) {}

  void GetSystemInfo(kernel32::SystemInfo* systemInfo) override {
    calls.push_back("GetSystemInfo");
    systemInfo->wProcessorArchitecture = host_.processorArchitecture;
  }

  // Stands for an opaque mask, distinct per input, so the test can see that each result is
  // handed on.
  Dwordlong VerSetConditionMask(Dwordlong conditionMask, Dword typeMask, Byte condition) override {
    calls.push_back("VerSetConditionMask");
    const Dwordlong out = conditionMask * 1000 + typeMask * 10 + condition + 7;
    conditionCalls.push_back({conditionMask, typeMask, condition, out});
    return out;
  }

  kernel32::Bool VerifyVersionInfoW(kernel32::OsVersionInfoEx* versionInfo, Dword typeMask,
                                    Dwordlong conditionMask) override {
    calls.push_back("VerifyVersionInfoW");
    std::memcpy(&seenRecord, versionInfo, sizeof seenRecord);
    seenTypeMask = typeMask;
    seenConditionMask = conditionMask;
    if (host_.callFails) {
      lastError = host_.failureCode;
      return 0;
    }
    const bool atLeast =
        host_.major > versionInfo->dwMajorVersion ||
        (host_.major == versionInfo->dwMajorVersion && host_.minor >= versionInfo->dwMinorVersion);
    if (!atLeast) lastError = kernel32::kErrorOldWinVersion;
    return atLeast ? 1 : 0;
  }

  std::vector<std::string> calls;
  std::vector<ConditionCall> conditionCalls;
  kernel32::OsVersionInfoEx seenRecord{};
  Dword seenTypeMask = 0;
  Dwordlong seenConditionMask = 0;
  Dword lastError = 0;

 private:
  Host host_;
};

const std::vector<std::string> kFullCheck = {"GetSystemInfo", "VerSetConditionMask",
                                             "VerSetConditionMask", "VerifyVersionInfoW"};

TEST(OnWindows2008plus, MakesTheThreeCallsInOrderWithTheVersionRecordAndMasks) {
  RecordingKernel32 kernel({});
  EXPECT_TRUE(OnWindows2008plus(kernel));
  EXPECT_EQ(kernel.calls, kFullCheck);

  ASSERT_EQ(kernel.conditionCalls.size(), 2u);
  EXPECT_EQ(kernel.conditionCalls[0].maskIn, 0u);
  EXPECT_EQ(kernel.conditionCalls[0].typeMask, 0x2u);
  EXPECT_EQ(kernel.conditionCalls[0].condition, 3u);
  EXPECT_EQ(kernel.conditionCalls[1].maskIn, kernel.conditionCalls[0].maskOut);
  EXPECT_EQ(kernel.conditionCalls[1].typeMask, 0x1u);
  EXPECT_EQ(kernel.conditionCalls[1].condition, 3u);
  EXPECT_EQ(kernel.seenConditionMask, kernel.conditionCalls[1].maskOut);
  EXPECT_EQ(kernel.seenTypeMask, 0x3u);

  kernel32::OsVersionInfoEx record = kernel.seenRecord;
  EXPECT_EQ(record.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(record.dwMajorVersion, 6u);
  EXPECT_EQ(record.dwMinorVersion, 1u);
  record.dwOSVersionInfoSize = 0;
  record.dwMajorVersion = 0;
  record.dwMinorVersion = 0;
  const kernel32::OsVersionInfoEx zero{};
  EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0) << "a field other than the three set";
}

struct HostCase {
  const char* what;
  RecordingKernel32::Host host;
  bool expected;
};

TEST(OnWindows2008plus, AnswersForTheseHosts) {
  const std::vector<HostCase> cases = {
      {"amd64, 6.1", {9, 6, 1, false, 0}, true},
      {"amd64, 6.0", {9, 6, 0, false, 0}, false},
      {"amd64, 6.3", {9, 6, 3, false, 0}, true},
      {"amd64, 10.0", {9, 10, 0, false, 0}, true},
      {"amd64, 5.2", {9, 5, 2, false, 0}, false},
      {"amd64, version call fails with code 87", {9, 10, 0, true, 87}, false},
      {"amd64, version call fails with code 1150", {9, 10, 0, true, 1150}, false},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingKernel32 kernel(c.host);
    EXPECT_EQ(OnWindows2008plus(kernel), c.expected);
    EXPECT_EQ(kernel.calls, kFullCheck);
  }
}

TEST(OnWindows2008plus, OtherProcessorsStopAfterTheFirstCall) {
  for (const kernel32::Word architecture : {0, 5, 6, 12, 0xFFFF}) {
    SCOPED_TRACE(architecture);
    RecordingKernel32 kernel({architecture, 10, 0, false, 0});
    EXPECT_FALSE(OnWindows2008plus(kernel));
    EXPECT_EQ(kernel.calls, std::vector<std::string>{"GetSystemInfo"});
  }
}

struct WorkedKeyCase {
  std::string os;
  std::string arch;
  RecordingKernel32::Host host;
  std::string key;
};

TEST(OnWindows2008plus, WorkedPlatformKeys) {
  const std::vector<WorkedKeyCase> cases = {
      {"Windows 7", "amd64", {9, 6, 1, false, 0}, "win32_x86_64-2008plus"},
      {"win32", "x86_64", {9, 6, 0, false, 0}, "win32_x86_64"},
      {"linux", "x86_64", {9, 6, 1, false, 0}, "linux_x86_64-2008plus"},
      {"Mac OS X", "i386", {9, 6, 0, false, 0}, "osx_i686"},
      {"Linux", "i686", {9, 6, 3, false, 0}, "linux_i686-2008plus"},
      {"Windows NT (unknown)", "x86_64", {9, 10, 0, false, 0}, "win32_x86_64-2008plus"},
      {"win32", "x86_64", {0, 10, 0, false, 0}, "win32_x86_64"},
      {"win32", "x86_64", {12, 6, 1, false, 0}, "win32_x86_64"},
      {"win32", "x86_64", {9, 6, 1, true, 1150}, "win32_x86_64"},
      {"win32", "x86_64", {9, 6, 1, true, 5}, "win32_x86_64"},
  };
  for (const WorkedKeyCase& c : cases) {
    std::string os = c.os;
    std::string arch = c.arch;
    RecordingKernel32 kernel(c.host);
    EXPECT_EQ(FormPlatformKey(os, arch, [&] { return OnWindows2008plus(kernel); }), c.key);
  }
}

TEST(OnWindows2008plus, IsFalseOnAHostThatIsNotWindows) {
#ifdef _WIN32
  GTEST_SKIP() << "this host is Windows";
#else
  EXPECT_EQ(kernel32::HostKernel32(), nullptr);
  EXPECT_FALSE(OnWindows2008plus());
#endif
}

}  // namespace
}  // namespace orvane
