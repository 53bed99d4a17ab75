/*
 * Reads zip archives produced by Python's zipfile module, so that the reader is checked against a
 * writer other than the hand-made builder. One script writes two archives with the same four
 * entries, and the second gets an extra streamed entry in front. Both then go through the same
 * loop, which opens the file, reads the entries in order and gathers names and contents for the
 * checks.
 */
#include <gtest/gtest.h>

#include "archive/zip_reader.h"
#include "support/process.h"
#include "support/scratch.h"
#include "unit/archive/entry_content.h"

namespace orvane::archive {
namespace {

TEST(ZipReaderTest, ReadsArchivesWrittenByPython) {
  test::ScratchDir scratch;
  const std::string path = scratch / "py.zip";
  const std::string streamed = scratch / "streamed.zip";
  // The second archive is written to a pipe, so the writer must use data descriptors.
  const std::string script =
      "import sys, zipfile\n"
      "def fill(z):\n"
      "    z.writestr('d/', '')\n"
      "    z.writestr(zipfile.ZipInfo('d/stored.txt'), 'stored text')\n"
      "    z.writestr('d/deflated.txt', 'deflated ' * 5000, compress_type=zipfile.ZIP_DEFLATED)\n"
      "    z.writestr('caf\\u00e9.txt', 'utf-8 name', compress_type=zipfile.ZIP_DEFLATED)\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.comment = b'release'\n"
      "    fill(z)\n"
      "class Pipe:\n"
      "    def __init__(self, f): self.f = f\n"
      "    def write(self, b): return self.f.write(b)\n"
      "    def flush(self): self.f.flush()\n"
      "with open(sys.argv[2], 'wb') as f:\n"
      "    with zipfile.ZipFile(Pipe(f), 'w') as z:\n"
      "        with z.open('s.txt', 'w') as e: e.write(b'streamed ' * 3000)\n"
      "        fill(z)\n";
  // The script must succeed before its output is opened; on failure the message carries Python's
  // own error text.
  const test::CommandResult made = test::RunCommand({ORVANE_PYTHON, "-c", script, path, streamed});
  ASSERT_EQ(made.exitStatus, 0) << made.err;

  for (const std::string& file : {path, streamed}) {
    SCOPED_TRACE(file);
    auto opened = ZipReader::OpenFile(file);
    ASSERT_FALSE(opened.error) << opened.error.Message();
    std::vector<std::string> names;
    std::string all;
    for (size_t i = 0; i < opened.value->Entries().size(); ++i) {
      names.push_back(opened.value->Entries()[i].name);
      // Directory entries are read like the others and must give no error.
      const Content content = ReadEntry(*opened.value, i);
      ASSERT_FALSE(content.error) << content.error.Message();
      all += content.data;
    }
    // Names are compared as UTF-8 bytes, so the accented letter takes two.
    const std::vector<std::string> plain = {"d/", "d/stored.txt", "d/deflated.txt",
                                            "caf\xc3\xa9.txt"};
    if (file == path) {
      EXPECT_EQ(names, plain);
    } else {
      // The streamed archive holds s.txt plus the four common entries. The count is asserted first
      // because the next lines index entry 0.
      ASSERT_EQ(names.size(), 5u);
      EXPECT_EQ(names[0], "s.txt");
      EXPECT_TRUE(opened.value->Entries()[0].HasDataDescriptor());
    }
    EXPECT_NE(all.find("stored text"), std::string::npos);
    EXPECT_NE(all.find("deflated deflated"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvane::archive
