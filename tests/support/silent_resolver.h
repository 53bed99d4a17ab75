#pragma once
// A name server that never answers, for tests of the name resolution time limit: UDP port 53 on
// a loopback address of its own, where queries arrive and none is answered, and the files that
// point a private mount namespace at it. Its /etc/resolv.conf says `options timeout:30
// attempts:5`, so the system resolver alone would wait 150 s for a name; its /etc/hosts knows
// localhost and this machine's name only (wine looks that up as it starts); its
// /etc/nsswitch.conf asks the files and DNS, so no resolver daemon answers in its place.

#include <string>

#include "support/namespace.h"
#include "support/scratch.h"

namespace orvane::test {

class SilentResolver {
 public:
  SilentResolver();
  ~SilentResolver();
  SilentResolver(const SilentResolver&) = delete;
  SilentResolver& operator=(const SilentResolver&) = delete;

  // Why a test cannot use it here (no root or no mount namespace, no /etc/resolv.conf to
  // cover); empty when it can.
  static std::string WhyUnusable();
  // The loopback address it listens on; empty when none could be bound.
  const std::string& address() const { return address_; }
  // The mounts that make it the only name server of a command run in a namespace.
  const MountSetup& mounts() const { return mounts_; }

 private:
  int fd_ = -1;
  std::string address_;
  ScratchDir scratch_;
  MountSetup mounts_;
};

}  // namespace orvane::test
