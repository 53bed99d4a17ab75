#pragma once
// A scratch folder of the test's own, removed when the test ends.

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

class ScratchDir {
 public:
  ScratchDir();  // under the build tree
  // Under /tmp and open to every user (0755), for a test whose child process gives up root:
  // the build tree may lie below a folder that only its owner may enter, such as /root.
  struct OpenToAll {};
  explicit ScratchDir(OpenToAll);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  void MakeUnder(const std::string& parent, const std::string& prefix);
  std::string path_;
};

// Small file helpers for tests.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // "" when it cannot be read
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);

// The lines of `text`, without their "\n"; no empty last line for a final "\n".
std::vector<std::string> Lines(const std::string& text);

// Makes `dir` the working directory until it goes out of scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace orvane::test
