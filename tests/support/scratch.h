#pragma once
// A scratch folder of the test's own under the build tree, removed when the test ends.

#include <string>

namespace orvane::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Small file helpers for tests.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // "" when it cannot be read
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);

}  // namespace orvane::test
