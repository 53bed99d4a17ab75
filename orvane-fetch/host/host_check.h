#pragma once
// The host check behind the "-2008plus" key suffix: an x86-64 processor and Windows 6.1 or
// later. It talks to kernel32 through the narrow `Kernel32` seam so that the same check runs
// against a stand-in on any host. On Windows the records and constants are the system's own;
// elsewhere small look-alikes with the fields the check uses.

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace orvane::kernel32 {

#ifdef _WIN32
using SystemInfo = ::SYSTEM_INFO;
using OsVersionInfoEx = ::OSVERSIONINFOEXW;
using Word = ::WORD;
using Dword = ::DWORD;
using Dwordlong = ::DWORDLONG;
using Byte = ::BYTE;
using Bool = ::BOOL;
inline constexpr Word kProcessorArchitectureAmd64 = PROCESSOR_ARCHITECTURE_AMD64;
inline constexpr Dword kVerMinorVersion = VER_MINORVERSION;
inline constexpr Dword kVerMajorVersion = VER_MAJORVERSION;
inline constexpr Byte kVerGreaterEqual = VER_GREATER_EQUAL;
inline constexpr Dword kErrorOldWinVersion = ERROR_OLD_WIN_VERSION;
#else
using Word = std::uint16_t;
using Dword = std::uint32_t;
using Dwordlong = std::uint64_t;
using Byte = std::uint8_t;
using Bool = std::int32_t;

// Only the processor architecture is ever read.
struct SystemInfo {
  Word wProcessorArchitecture;
};

// The version record: 284 bytes, of which the check sets size, major and minor version and
// leaves the rest zero.
struct OsVersionInfoEx {
  Dword dwOSVersionInfoSize;
  Dword dwMajorVersion;
  Dword dwMinorVersion;
  Byte otherFields[284 - 3 * sizeof(Dword)];
};
static_assert(sizeof(OsVersionInfoEx) == 284);

inline constexpr Word kProcessorArchitectureAmd64 = 9;
inline constexpr Dword kVerMinorVersion = 0x1;
inline constexpr Dword kVerMajorVersion = 0x2;
inline constexpr Byte kVerGreaterEqual = 3;
inline constexpr Dword kErrorOldWinVersion = 1150;
#endif

// The three kernel32 calls the check makes.
class Kernel32 {
 public:
  virtual ~Kernel32() = default;
  virtual void GetSystemInfo(SystemInfo* systemInfo) = 0;
  virtual Dwordlong VerSetConditionMask(Dwordlong conditionMask, Dword typeMask,
                                        Byte condition) = 0;
  virtual Bool VerifyVersionInfoW(OsVersionInfoEx* versionInfo, Dword typeMask,
                                  Dwordlong conditionMask) = 0;
};

// The running process's kernel32, or nullptr on a host that has none.
Kernel32* HostKernel32();

}  // namespace orvane::kernel32

namespace orvane {

// True when `kernel32` reports an AMD64 processor and confirms Windows 6.1 or later. A failed
// version call, whatever its cause, is false.
bool OnWindows2008plus(kernel32::Kernel32& kernel32);

// The check on the host that runs the tool; false where there is no kernel32.
bool OnWindows2008plus();

}  // namespace orvane
