/*
 * Gives a test its own folder on disk, plus helpers for files, text lines and the working
 * directory. Both constructors pass a parent and a prefix to MakeUnder, which claims a new folder
 * and stores it in path_; the destructor deletes that tree. WriteFile and a failed claim throw,
 * while ReadFile and the existence checks show trouble only in their result.
 */
#include "support/scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

ScratchDir::ScratchDir() {
  std::filesystem::create_directories(ORVANE_SCRATCH_ROOT);
  MakeUnder(ORVANE_SCRATCH_ROOT, "t-");
}

ScratchDir::ScratchDir(OpenToAll) {
  MakeUnder("/tmp", "orvane-test-");
  using std::filesystem::perms;
  // Set after creation, because the umask may have taken bits away from the new folder.
  std::filesystem::permissions(path_, perms::owner_all | perms::group_read | perms::group_exec |
                                          perms::others_read | perms::others_exec);
}

void ScratchDir::MakeUnder(const std::string& parent, const std::string& prefix) {
  // A fresh name each time; creating it fails when another test (or anyone, in /tmp) took it
  // first.
  static std::random_device seed;
  static std::mt19937_64 names(seed());
  static std::mutex namesMutex;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    {
      const std::lock_guard<std::mutex> lock(namesMutex);
      // The mask keeps 48 bits, so the name is exactly 12 hex digits: 0x2a gives 00000000002a.
      std::snprintf(name, sizeof name, "%012llx",
                    static_cast<unsigned long long>(names() & 0xffffffffffffULL));
    }
    const std::string candidate = parent + "/" + prefix + name;
    std::error_code error;
    // An existing folder gives false without an error, so it too leads to the next name.
    if (std::filesystem::create_directory(candidate, error) && !error) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder in " + parent);
}

ScratchDir::~ScratchDir() {
  // Any value keeps the folder, even an empty one.
  if (std::getenv("ORVANE_KEEP_SCRATCH") != nullptr) return;
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // permissions() follows links, so a link is skipped lest its target outside the folder change.
    // The change comes before the iterator steps into the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link exists here.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // Without a final "\n" the count is huge and substr cuts it at the end: "a\n\nb" gives "a",
    // "", "b".
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::filesystem::current_path(old_);
}

}  // namespace orvane::test
