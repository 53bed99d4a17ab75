#pragma once
// The Platform key that selects a release's archive: the os (display names mapped to os keys),
// "_", the arch (two common synonyms rewritten), and "-2008plus" when the host check holds.

#include <functional>
#include <string>

namespace orvane {

// Replaces an operating system's display name ("Windows 7") by its os key ("win32") in place;
// any other text stays as it is. Returns `os`.
std::string& CheckOSAlias(std::string& os);

// Rewrites "amd64" to "x86_64" and "i386" to "i686" in place; any other text stays.
std::string& CheckArchAlias(std::string& arch);

// Normalises `os` and `arch` in place, joins them with "_", then asks `hostCheck` (once)
// whether to append "-2008plus".
std::string FormPlatformKey(std::string& os, std::string& arch,
                            const std::function<bool()>& hostCheck);

}  // namespace orvane
