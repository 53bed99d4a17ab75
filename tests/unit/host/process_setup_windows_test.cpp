#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>

#include "host/process_setup.h"
#include "support/scratch.h"

namespace orvane {
namespace {

// Writes `text` through stdio to `stream` while it is redirected to a file opened in the
// C runtime's text mode, and gives back the bytes that reached the file.
std::string BytesWritten(std::FILE* stream, const std::string& path, const std::string& text,
                         bool prepared) {
  std::fflush(stream);
  const int fd = _fileno(stream);
  const int saved = _dup(fd);
  const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0666);
  if (saved < 0 || file < 0) return "(cannot redirect)";
  _dup2(file, fd);
  _close(file);
  if (prepared) PrepareProcess();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  _dup2(saved, fd);
  _close(saved);
  return test::ReadFile(path);
}

TEST(PrepareProcess, StandardStreamsCarryPlainLineFeeds) {
  test::ScratchDir scratch;
  const std::string text = "2.6.1 is ready for use.\ncaf\xc3\xa9\n";
  for (std::FILE* stream : {stdout, stderr}) {
    SCOPED_TRACE(stream == stdout ? "stdout" : "stderr");
    // Text mode would end each line in "\r\n", as a check that the redirection works.
    EXPECT_EQ(BytesWritten(stream, scratch / "text", text, false),
              "2.6.1 is ready for use.\r\ncaf\xc3\xa9\r\n");
    EXPECT_EQ(BytesWritten(stream, scratch / "binary", text, true), text);
  }
}

}  // namespace
}  // namespace orvane
