/*
 * Extracts zips on a POSIX file system and checks what depends on one: permission bits, symbolic
 * and hard links, FIFOs and directory rights. The fixture tests unpack archive_, which lies inside
 * out_, and compare the exact error text and what is left on disk. Entries are handled in archive
 * order, so a refused entry leaves its predecessors in place and the archive undeleted. The last
 * test needs a process without root's rights, so it forks, extracts in the child and sends the
 * error text back through a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "archive/entry_name.h"
#include "archive/extract.h"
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
using test::ReadFile;
using test::TestEntry;
using test::WriteFile;

TEST_F(ExtractZipTest, OnlyContentReachesTheDisk) {
  TestEntry script = File("bin/tool", "#!/bin/sh\n");
  WriteFile(archive_, BuildZip({script}));
  // The mask belongs to the whole process, so it is put back before the first assertion can leave
  // the test. With 022 a file made with 0666 ends as 0644 and a directory made with 0777 as 0755.
  const mode_t oldMask = ::umask(022);
  const Error err = ExtractFile(archive_, out_);
  ::umask(oldMask);
  ASSERT_FALSE(err) << err.Message();
  struct stat info;
  ASSERT_EQ(::stat((out_ + "/bin/tool").c_str(), &info), 0);
  // Masking with 07777 drops the file type but keeps setuid, setgid and sticky, so those must be
  // clear as well. A script with a #! line gets no execute bit.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((out_ + "/bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_GT(info.st_mtime, 0) << "the time of writing, not the archive's";
}

TEST_F(ExtractZipTest, TargetsThatCannotBeMade) {
  std::filesystem::create_directories(out_ + "/taken");
  Error err = Extract({File("taken", "file where a directory stands")});
  EXPECT_EQ(err.Message(), "open " + out_ + "/taken: is a directory");
  EXPECT_TRUE(Exists(archive_));

  WriteFile(out_ + "/plain", "a file");
  // The reverse clash: a directory entry meets a regular file, and the error comes from mkdir
  // rather than open.
  err = Extract({Dir("plain/")});
  EXPECT_EQ(err.Message(), "mkdir " + out_ + "/plain: not a directory");

  // Here the file stands where a parent directory is needed. The error names the whole target, not
  // the parent that is in the way.
  err = Extract({File("plain/inner.txt", "below a file")});
  EXPECT_EQ(err.Message(), "open " + out_ + "/plain/inner.txt: not a directory");
  EXPECT_EQ(ReadFile(out_ + "/plain"), "a file");
}

// Links below the output directory, such as a tar release may leave there: no entry is written
// through one, wherever it points.
TEST_F(ExtractZipTest, NothingIsWrittenThroughALinkBelowTheOutputDirectory) {
  const std::string outside = scratch_ / "outside";
  const std::string outsideFile = scratch_ / "outside.txt";
  struct Case {
    std::string label;
    std::string link;  // below the output directory
    std::string target;
    TestEntry entry;
  };
  // The links differ in depth, in what they point to and in whether the entry names the link
  // itself or something below it. The dangling one matters because a plain create would follow it
  // and make outside/new.txt.
  const std::vector<Case> cases = {
      {"a link to a directory outside", "rel", outside, File("rel/evil.txt", "x")},
      {"a link deeper down", "a/b", outside, File("a/b/c/evil.txt", "x")},
      {"a link to a file outside", "name", outsideFile, File("name", "x")},
      {"a link to nothing yet", "gone", outside + "/new.txt", File("gone", "x")},
      {"a directory entry below a link", "rel", outside, Dir("rel/sub/")},
      {"a directory entry naming a link", "rel", outside, Dir("rel/")},
      {"even a link that stays inside", "alias", out_ + "/real", File("alias/f.txt", "x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset();
    // Cases share these paths, so both possible targets start out empty and outside.txt gets its
    // known content again.
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(out_ + "/real");
    WriteFile(outsideFile, "outside");
    const std::string link = out_ + "/" + c.link;
    // For "a/b" this makes out/a a real directory, so that the link is the second component and
    // not the first.
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_symlink(c.target, link);
    const Error err = Extract({File("before.txt", "kept"), c.entry, File("after.txt", "x")});
    // The message quotes the entry as the archive spells it, then names the link that stopped it:
    // for "a/b/c/evil.txt" that is out/a/b, not the final target.
    EXPECT_EQ(err.Message(), "zip: " + QuoteBytes(c.entry.name) +
                                 " would be written through the symbolic link " + link);
    EXPECT_TRUE(test::Tree(outside).empty());
    EXPECT_TRUE(test::Tree(out_ + "/real").empty());
    EXPECT_EQ(ReadFile(outsideFile), "outside");
    EXPECT_EQ(ReadFile(out_ + "/before.txt"), "kept");
    EXPECT_FALSE(Exists(out_ + "/after.txt"));
    EXPECT_TRUE(Exists(archive_));
  }
}

// The output directory's own path may pass links (-output may name one); only what lies below it
// is resolved without them.
TEST_F(ExtractZipTest, TheOutputDirectoryMayBeReachedThroughLinks) {
  const std::string linked = scratch_ / "linked";
  std::filesystem::create_directory_symlink(out_, linked);
  const std::string via = scratch_ / "via";
  std::filesystem::create_directory_symlink(scratch_.path(), via);
  // The link is in turn the output directory itself, a parent of it, and both at once:
  // via/./linked/ leads through scratch and then linked to out, with a dot and a trailing slash on
  // the way.
  for (const std::string& outputDir : {linked, via + "/out", via + "/./linked/"}) {
    SCOPED_TRACE(outputDir);
    Reset();
    WriteFile(archive_, BuildZip({Dir("d/"), File("d/f.txt", "f"), File("e/g.txt", "g")}));
    const Error err = ExtractFile(outputDir + "/x.zip", outputDir);
    ASSERT_FALSE(err) << err.Message();
    // x.zip is absent from the list, so the archive was also deleted through the linked path. "e/"
    // has no entry of its own and is made for its file.
    EXPECT_EQ(test::Tree(out_), (std::vector<std::string>{"d/", "d/f.txt", "e/", "e/g.txt"}));
    EXPECT_EQ(ReadFile(out_ + "/e/g.txt"), "g");
  }
}

// A hard link reaches the archive under another name; the file is the same.
TEST_F(ExtractZipTest, AnEntryThatIsTheArchiveUnderAnotherName) {
  const std::string bytes = BuildZip({File("keep.txt", "kept"), File("other.zip", "replaced")});
  WriteFile(archive_, bytes);
  // Both names lead to one inode, so comparing path texts would not reveal that other.zip is the
  // archive.
  std::filesystem::create_hard_link(archive_, out_ + "/other.zip");
  const Error err = ExtractFile(archive_, out_);
  EXPECT_EQ(err.Message(), "zip: \"other.zip\" would overwrite the archive " + out_ + "/other.zip");
  EXPECT_TRUE(ReadFile(archive_) == bytes);
  EXPECT_EQ(ReadFile(out_ + "/keep.txt"), "kept");
}

// Writing into a FIFO that nobody reads would never end.
TEST_F(ExtractZipTest, OnlyARegularFileIsWrittenTo) {
  ASSERT_EQ(::mkfifo((out_ + "/pipe").c_str(), 0666), 0);
  // 1 << 20 is 1,048,576 bytes, more than a pipe usually buffers, so even an open that succeeded
  // would be followed by a write that blocks.
  const Error err = Extract({File("pipe", std::string(1 << 20, 'p'))});
  EXPECT_EQ(err.Message(), "open " + out_ + "/pipe: not a regular file");
  EXPECT_TRUE(Exists(archive_));
}

TEST_F(ExtractZipTest, MissingArchive) {
  const std::string missing = out_ + "/missing.zip";
  EXPECT_EQ(ExtractFile(missing, out_).Message(),
            "open " + missing + ": no such file or directory");
}

// The archive lies in a directory that the unpacking process may not change, while the output
// directory is open to it. Root can remove anything, so the unpacking runs in a child process
// that gives up root first; its scratch folder is one that the other user can reach wherever
// the build tree lies.
TEST(ExtractRemoveTest, ArchiveThatCannotBeDeletedKeepsEverything) {
  test::ScratchDir scratch{test::ScratchDir::OpenToAll{}};
  const std::string locked = scratch / "locked";
  const std::string out = scratch / "out";
  const std::string archive = locked + "/x.zip";
  std::filesystem::create_directories(locked);
  std::filesystem::create_directories(out);
  WriteFile(archive, BuildZip({File("a.txt", "content")}));
  // Deleting a file takes write permission on its directory, not on the file. The modes are set
  // last because x.zip could not be created in a 0555 directory without root, and they are set by
  // chmod so that the umask has no say.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(archive.c_str(), 0644), 0);

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 3 means that root could not be dropped, 4 that the message was not written whole.
    // _exit() keeps the child from running the destructors and exit handlers it shares with the
    // parent.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const std::string message = ExtractFile(archive, out).Message();
    const ssize_t written = ::write(pipeFds[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
  }
  ::close(pipeFds[1]);
  // The parent has closed its own write end; while that was open, read() would never report the
  // end. Draining the pipe before waitpid() also keeps a long message from blocking the child.
  std::string message;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A failure prints the raw wait status, in which exit code 3 appears as 768 (3 << 8).
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Deletion comes after the unpacking, so its failure is reported although a.txt is already
  // complete.
  EXPECT_EQ(message, "remove " + archive + ": permission denied");
  EXPECT_TRUE(Exists(archive));
  EXPECT_EQ(ReadFile(out + "/a.txt"), "content");
}

}  // namespace
}  // namespace orvane
