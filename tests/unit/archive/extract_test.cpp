/*
 * Covers the behaviour of zip extraction: which entry names are accepted, what each failure leaves
 * behind and when the archive is deleted. Most tests go through the fixture, whose archive_ is
 * out_/x.zip, so a listing of out_ shows the unpacked entries and whether the archive survived.
 * The recurring pattern puts a good entry before the failing one, and sometimes one after it, to
 * show that extraction runs in order and stops at the first error. IsUnsafeEntryName is also
 * tested directly, since it takes the host's rules as an argument and so can be checked for both
 * kinds of host.
 */
#include "archive/extract.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/entry_name.h"
#include "base/quote_text.h"
#include "support/scratch.h"
#include "unit/archive/extract_fixture.h"
#include "unit/archive/zip_builder.h"

namespace orvane {
namespace {

using test::BuildZip;
using test::Dir;
using test::Exists;
using test::ExtractZipTest;
using test::File;
using test::IsDirectory;
using test::ReadFile;
using test::TestEntry;
using test::Tree;
using test::WriteFile;

TEST_F(ExtractZipTest, DirectoriesAndFilesInEitherOrder) {
  // In the second order d/ already exists when its own entry comes, which must not count as an
  // error. "a/" and "a/b/" have no entries and follow from the file's path, while "e/" exists only
  // through its entry.
  const std::vector<std::vector<TestEntry>> orders = {
      {Dir("d/"), File("d/f.txt", "f"), Dir("e/"), File("a/b/c.txt", "c")},
      {File("d/f.txt", "f"), Dir("d/"), File("a/b/c.txt", "c"), Dir("e/")},
  };
  for (const auto& entries : orders) {
    Reset();
    const Error err = Extract(entries);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(Tree(out_),
              (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "d/", "d/f.txt", "e/"}));
    EXPECT_EQ(ReadFile(out_ + "/d/f.txt"), "f");
    EXPECT_EQ(ReadFile(out_ + "/a/b/c.txt"), "c");
    EXPECT_FALSE(Exists(archive_)) << "the archive is deleted after success";
  }
}

TEST_F(ExtractZipTest, NamesAreCleanedAndLaterDuplicatesWin) {
  // The old content must be longer than the new: without truncation the file would read "newuch
  // longer old content".
  WriteFile(out_ + "/old.txt", "a much longer old content");
  // Dot and empty segments drop out, so "a/./b//c.txt" lands at a/b/c.txt. The directory entries
  // come after the file to show that they leave existing content alone.
  const Error err =
      Extract({File("a/./b//c.txt", "cleaned"), File("dup.txt", "first"), File("dup.txt", "second"),
               File("old.txt", "new"), Dir("a/"), Dir("a/b/")});
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(ReadFile(out_ + "/a/b/c.txt"), "cleaned");
  EXPECT_EQ(ReadFile(out_ + "/dup.txt"), "second");
  EXPECT_EQ(ReadFile(out_ + "/old.txt"), "new") << "an existing file is truncated";
}

TEST_F(ExtractZipTest, RefusedNamesStopBeforeAnythingIsWrittenForThem) {
  // A name is judged by where it leads: in "a/../../f.txt" the first ".." cancels "a" and the
  // second climbs out. A leading slash is refused outright, even before "..". The NUL case gives
  // its length, 7, because the literal would otherwise end after "ok".
  for (const std::string& name :
       std::vector<std::string>{"../f.txt", "a/../../f.txt", "/f.txt", "/../f.txt", "..", "../",
                                "x/../../", std::string("ok\0name", 7)}) {
    SCOPED_TRACE(name);
    // The whole scratch folder is emptied, not just out_, because the listing below covers all of
    // it.
    std::filesystem::remove_all(scratch_.path());
    std::filesystem::create_directories(out_);
    const Error err = Extract({File("before.txt", "kept"), File(name, "escaped")});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), "zip: illegal file path " + QuoteBytes(name));
    EXPECT_EQ(ReadFile(out_ + "/before.txt"), "kept");
    EXPECT_TRUE(Exists(archive_));
    // Listing the parent of out_ is what would expose an escape: "../f.txt" written by mistake
    // would appear here as "f.txt".
    EXPECT_EQ(Tree(scratch_.path()),
              (std::vector<std::string>{"out/", "out/before.txt", "out/x.zip"}));
  }
}

TEST(EntryNameTest, HostRules) {
  struct Case {
    std::string name;
    bool unsafeHere;
    bool unsafeOnBackslashHosts;
  };
  // Climbing above the start, a leading slash and a NUL are unsafe on both kinds of host. Where
  // backslash separates, a backslash, a colon, and a segment ending in a dot or a space are unsafe
  // too, the plain segments "." and ".." excepted. So "..f" passes both ways, while ".../f.txt"
  // fails only under the stricter rules.
  const std::vector<Case> cases = {
      {"f.txt", false, false},
      {"a/b/c.txt", false, false},
      {"a/../f.txt", false, false},
      {"..f", false, false},
      {"d/", false, false},
      {"../f.txt", true, true},
      {"a/../../f.txt", true, true},
      {"/f.txt", true, true},
      {"..", true, true},
      {"..\\f.txt", false, true},
      {"a\\b.txt", false, true},
      {"C:f.txt", false, true},
      {"dir/a:b", false, true},
      {".. /f.txt", false, true},
      {".../f.txt", false, true},
      {"x/.. ", false, true},
      {"dir./f.txt", false, true},
      {"trailing space ", false, true},
      {"a/./b/../c.txt", false, false},
      {".hidden/v1.0.txt", false, false},
      {"dir/", false, false},
      {std::string("a\0b", 3), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(archive::IsUnsafeEntryName(c.name, false), c.unsafeHere);
    EXPECT_EQ(archive::IsUnsafeEntryName(c.name, true), c.unsafeOnBackslashHosts);
  }
}

TEST_F(ExtractZipTest, FailuresKeepTheArchiveAndWhatCameBefore) {
  TestEntry unsupported = File("u.bin", "data");
  unsupported.method = 14;
  TestEntry badCrc = File("bad.txt", std::string(100000, 'z'));
  badCrc.recordedCrc = 1;
  // Copied after the wrong checksum is set, so the two entries differ only in where the checksum
  // is recorded.
  TestEntry badCrcDescriptor = badCrc;
  badCrcDescriptor.dataDescriptor = true;
  TestEntry noSignature = File("nosig.txt", "x");
  noSignature.breakLocalSignature = true;
  TestEntry corrupt = File("corrupt.bin", std::string(5000, 'q'));
  // These bytes take the place of the compressed data. The low three bits of 0xff mark a final
  // block of type 3, which deflate reserves, so decoding fails before it yields a byte.
  corrupt.rawData = std::string("\xff\xff\xff\xff", 4);
  struct Case {
    std::string label;
    TestEntry failing;
    std::string errorPrefix;
    std::string leftContent;  // what the failing entry's file holds; "-" when there is none
  };
  // The remains show when each fault is noticed. A bad method or local header is found before the
  // file is created. Corrupt data is found after creation but before any output, leaving an empty
  // file, and a checksum can be judged only after the last byte, when all 100,000 are on disk.
  const std::vector<Case> cases = {
      {"unsupported method", unsupported, "zip: unsupported compression algorithm", "-"},
      {"bad CRC", badCrc, "zip: checksum error", badCrc.content},
      {"bad CRC with descriptor", badCrcDescriptor, "zip: checksum error", badCrc.content},
      {"missing local signature", noSignature, "zip: not a valid zip file", "-"},
      {"corrupt deflate data", corrupt, "flate: corrupt input before offset ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset();
    const Error err = Extract({File("first.txt", "one"), c.failing, File("after.txt", "x")});
    ASSERT_TRUE(err);
    EXPECT_TRUE(err.Message().starts_with(c.errorPrefix)) << err.Message();
    EXPECT_EQ(ReadFile(out_ + "/first.txt"), "one");
    EXPECT_FALSE(Exists(out_ + "/after.txt"));
    EXPECT_TRUE(Exists(archive_));
    const std::string failingPath = out_ + "/" + c.failing.name;
    // ReadFile gives an empty string for a missing file as well, so "-" is needed to tell "no
    // file" from "empty file".
    if (c.leftContent == "-") {
      EXPECT_FALSE(Exists(failingPath));
    } else {
      EXPECT_TRUE(ReadFile(failingPath) == c.leftContent);
    }
  }
}

// Writing over the archive would destroy what is still to be read, and the archive is deleted at
// the end: the entry is refused before its file is touched.
TEST_F(ExtractZipTest, AnEntryWhoseTargetIsTheArchiveIsRefused) {
  struct Case {
    std::string label;
    std::string name;
    uint16_t method;
    bool last;  // after keep.txt, else the only entry
  };
  // The last name cleans to x.zip, so the refusal has to look at the resolved target and not at
  // the entry's spelling.
  const std::vector<Case> cases = {
      {"stored, the only entry", "x.zip", 0, false},
      {"stored, the last entry", "x.zip", 0, true},
      {"deflated, the only entry", "x.zip", 8, false},
      {"deflated, the last entry", "x.zip", 8, true},
      {"another spelling of its name", "d/.././x.zip", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset();
    TestEntry self = File(c.name, "what would take the archive's place");
    self.method = c.method;
    std::vector<TestEntry> entries;
    if (c.last) entries.push_back(File("keep.txt", "kept"));
    entries.push_back(self);
    // Built here and not through Extract(), because the exact bytes are needed again to show that
    // the archive is unchanged.
    const std::string bytes = BuildZip(entries);
    WriteFile(archive_, bytes);
    const Error err = ExtractFile(archive_, out_);
    EXPECT_EQ(err.Message(),
              "zip: " + QuoteBytes(c.name) + " would overwrite the archive " + archive_);
    EXPECT_TRUE(ReadFile(archive_) == bytes) << "the archive stays whole";
    // Entries ahead of the refused one are still unpacked. Without keep.txt in the archive the
    // file is missing, and ReadFile returns "".
    EXPECT_EQ(ReadFile(out_ + "/keep.txt"), c.last ? "kept" : "");
  }
}

TEST_F(ExtractZipTest, EmptyArchiveSucceedsAndIsDeleted) {
  const Error err = Extract({});
  ASSERT_FALSE(err) << err.Message();
  EXPECT_FALSE(Exists(archive_));
  EXPECT_TRUE(Tree(out_).empty());
}

TEST_F(ExtractZipTest, Zip64ArchiveUnpacks) {
  TestEntry big = File("big/data.bin", std::string(300000, 'b') + "end");
  // 300,003 bytes would fit the classic headers. The two flags ask for the 64-bit records anyway,
  // so that they are exercised without a file of 4 GiB.
  big.zip64 = true;
  test::ZipOptions options;
  options.zip64End = true;
  WriteFile(archive_, BuildZip({Dir("big/"), big}, options));
  const Error err = ExtractFile(archive_, out_);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_TRUE(ReadFile(out_ + "/big/data.bin") == big.content);
}

TEST_F(ExtractZipTest, ArchivesThatAreNoZip) {
  struct Case {
    std::string label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"HTML error page", "<html><head><title>404 Not Found</title></head></html>\n"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(archive_, c.bytes);
    EXPECT_EQ(ExtractFile(archive_, out_).Message(), "zip: not a valid zip file");
    EXPECT_TRUE(Exists(archive_));
    // The listing proves two things: the rejected file was kept, and nothing was created beside
    // it.
    EXPECT_EQ(Tree(out_), (std::vector<std::string>{"x.zip"}));
  }
  // Just the prefix is compared, as the text after it comes from the system and differs between
  // hosts.
  const std::string missing = out_ + "/missing.zip";
  EXPECT_TRUE(ExtractFile(missing, out_).Message().starts_with("open " + missing + ": "));
}

// The system would read the paths only up to the NUL and find out/a, which exists.
TEST_F(ExtractZipTest, PathsHoldingNulAreRefusedOnEitherWay) {
  WriteFile(out_ + "/a", "kept");
  // The length is needed: built from the literal alone, the string would stop at the NUL and be
  // empty.
  const std::string nul("\0", 1);
  struct Case {
    std::string archive;
    std::string outputDir;
    std::string refused;
  };
  // Both the zip way and the tar way are tried with the NUL in either path. In the last two cases
  // the archive does not exist, yet the error names the output directory, so that path is checked
  // before the archive is opened.
  const std::vector<Case> cases = {
      {out_ + "/a" + nul + "b.zip", out_, out_ + "/a" + nul + "b.zip"},
      {out_ + "/a" + nul + ".tar.gz", out_, out_ + "/a" + nul + ".tar.gz"},
      {out_ + "/a.zip", out_ + "/a" + nul, out_ + "/a" + nul},
      {out_ + "/a.tgz", out_ + "/a" + nul, out_ + "/a" + nul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    EXPECT_EQ(ExtractFile(c.archive, c.outputDir).Message(),
              "open " + c.refused + ": invalid argument");
  }
  EXPECT_EQ(ReadFile(out_ + "/a"), "kept");
  EXPECT_EQ(Tree(out_), (std::vector<std::string>{"a"}));
}

TEST_F(ExtractZipTest, FileWhereADirectoryStands) {
  std::filesystem::create_directories(out_ + "/taken");
  const Error err = Extract({File("before.txt", "kept"), File("taken", "a file in the way")});
  EXPECT_EQ(err.Message(), "open " + out_ + "/taken: is a directory");
  EXPECT_TRUE(Exists(archive_));
  EXPECT_TRUE(IsDirectory(out_ + "/taken"));
  EXPECT_EQ(ReadFile(out_ + "/before.txt"), "kept");
}

TEST_F(ExtractZipTest, RelativeToTheWorkingDirectoryWithTheDefaultOutput) {
  WriteFile(archive_, BuildZip({File("bin/tool.exe", "exe")}));
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process and is restored before the assertions,
  // since a failing ASSERT returns at once and would leave later tests in out_.
  std::filesystem::current_path(out_);
  const Error err = ExtractFile("./x.zip", ".");
  std::filesystem::current_path(previous);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(ReadFile(out_ + "/bin/tool.exe"), "exe");
  EXPECT_FALSE(Exists(archive_));
}

}  // namespace
}  // namespace orvane
