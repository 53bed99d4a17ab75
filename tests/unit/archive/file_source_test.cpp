/*
 * Tests reading an archive from disk at two levels: the file source with its reads by offset, and
 * the zip reader on top of it. Reads are made out of order at both levels, because callers may
 * jump between entries and must not depend on a shared file position. Errors on opening carry the
 * operation and the path, which the tests compare as text.
 */
#include <gtest/gtest.h>

#include "archive/byte_source.h"
#include "archive/zip_reader.h"
#include "support/scratch.h"
#include "unit/archive/entry_content.h"
#include "unit/archive/zip_builder.h"

namespace orvane::archive {
namespace {

TEST(FileSourceTest, ReadsByOffset) {
  test::ScratchDir scratch;
  std::string bytes;
  // The letters repeat with period 26, so a read from a wrong place shows unless it is off by a
  // multiple of 26.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>('a' + i % 26);
  test::WriteFile(scratch / "data", bytes);
  Result<std::unique_ptr<ByteSource>> source = OpenFileSource(scratch / "data");
  ASSERT_FALSE(source.error) << source.error.Message();
  EXPECT_EQ(source.value->Size(), bytes.size());

  // A read that meets the end is short, not an error: 100 bytes asked at 99990 give 10, and at or
  // past the end the count is 0. The offset 5000000000 does not fit in 32 bits.
  struct Case {
    uint64_t offset;
    size_t size;
    size_t expected;
  };
  // Out of order on purpose: each read names its own place.
  const std::vector<Case> cases = {
      {70000, 10, 10},       {3, 5, 5},           {99990, 100, 10}, {100000, 8, 0},
      {5000000000ULL, 8, 0}, {0, 100000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string buffer(c.size, '\0');
    const Result<size_t> got =
        source.value->ReadAt(c.offset, reinterpret_cast<unsigned char*>(buffer.data()), c.size);
    ASSERT_FALSE(got.error) << got.error.Message();
    ASSERT_EQ(got.value, c.expected);
    // substr() throws when it starts past the end, so the offset 5000000000 is clamped to 100000,
    // where an empty piece is valid.
    EXPECT_TRUE(buffer.substr(0, got.value) ==
                bytes.substr(std::min<uint64_t>(c.offset, bytes.size()), got.value));
  }
}

TEST(FileSourceTest, OpenErrors) {
  test::ScratchDir scratch;
  const std::string missing = scratch / "missing.zip";
  const Error err = OpenFileSource(missing).error;
  EXPECT_TRUE(err.Message().starts_with("open " + missing + ": ")) << err.Message();
  // For a directory the failure is reported as "read", not "open".
  EXPECT_EQ(OpenFileSource(scratch.path()).error.Message(),
            "read " + scratch.path() + ": is a directory");
  test::WriteFile(scratch / "a", "a file the system would find");
  // Six characters including the NUL. Cut off there, the path would name the existing file "a" and
  // open without complaint.
  const std::string holdingNul = scratch / std::string("a\0.zip", 6);
  EXPECT_EQ(OpenFileSource(holdingNul).error.Message(),
            "open " + holdingNul + ": invalid argument");
}

TEST(FileSourceTest, ZipReaderReadsTheArchiveFromDisk) {
  test::ScratchDir scratch;
  test::TestEntry big;
  big.name = "big.bin";
  // Values run from 0 to 250 with period 251, which shares no factor with powers of two, so
  // swapped or repeated blocks would show.
  for (int i = 0; i < 300000; ++i) big.content += static_cast<char>(i * 7 % 251);
  test::TestEntry small;
  small.name = "small.txt";
  small.content = "small";
  small.method = 0;
  test::WriteFile(scratch / "x.zip", test::BuildZip({big, small}));
  auto zip = ZipReader::OpenFile(scratch / "x.zip");
  ASSERT_FALSE(zip.error) << zip.error.Message();
  ASSERT_EQ(zip.value->Entries().size(), 2u);
  // Back to front, so that nothing relies on a file position left by the previous read.
  EXPECT_EQ(ReadEntry(*zip.value, 1).data, "small");
  const Content content = ReadEntry(*zip.value, 0, 4096);
  EXPECT_FALSE(content.error) << content.error.Message();
  EXPECT_TRUE(content.data == big.content);
}

}  // namespace
}  // namespace orvane::archive
