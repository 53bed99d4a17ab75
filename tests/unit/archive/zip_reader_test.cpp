/*
 * Tests the zip reader on archives built in memory, mostly by BuildZip, which can record wrong
 * values on purpose. OpenBytes turns the bytes into an open reader or an error, and ReadEntry then
 * pulls the content of one entry. Damage to the end records or the directory has to show up on
 * opening, while damage to an entry has to show up only when that entry is read. The last tests
 * cover the lifetime of an entry's stream and the CRC-32 function, with zlib as the reference.
 */
#include "archive/zip_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/inflate.h"
#include "support/scratch.h"
#include "unit/archive/entry_content.h"
#include "unit/archive/zip_builder.h"

namespace orvane::archive {
namespace {

using test::BuildZip;
using test::TestEntry;
using test::ZipOptions;

// The reader reads the bytes in place, so they live beside it.
struct Opened {
  // Held by pointer so that the string keeps its address when Opened is moved. It is declared
  // before the reader because members are destroyed in reverse order, so the reader goes first.
  std::unique_ptr<std::string> bytes;
  std::unique_ptr<ZipReader> zip;
  Error error;
};

// Does not assert anything itself, so tests of broken archives can look at the error and at the
// null reader.
Opened OpenBytes(std::string bytes) {
  Opened opened;
  opened.bytes = std::make_unique<std::string>(std::move(bytes));
  auto result = ZipReader::Open(std::make_unique<MemorySource>(*opened.bytes));
  opened.zip = std::move(result.value);
  opened.error = result.error;
  return opened;
}

// The standard fixes the output of mt19937, so a given seed yields the same text on each run.
// Callers pass different seeds to get different contents.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(size);
  // Half random, half repetitive: compresses, but not to nothing.
  while (text.size() < size) {
    if (rng() % 2) {
      text += static_cast<char>(rng() & 0xff);
    } else {
      text += "orvane ";
    }
  }
  // The last append can overshoot by up to six bytes, as when the seven-byte word is added with
  // one byte still wanted.
  text.resize(size);
  return text;
}

TEST(ZipReaderTest, ReadsEntriesOfEveryKindInDirectoryOrder) {
  // The odd 17 bytes keep the size off any round buffer boundary, so the last read is a partial
  // one.
  const std::string big = Noise(3 * 1024 * 1024 + 17, 1);  // spans many buffers
  std::vector<TestEntry> entries(7);
  entries[0].name = "stored.txt";
  entries[0].content = "plain bytes";
  entries[0].method = 0;
  entries[1].name = "deflated.bin";
  entries[1].content = big;
  // Deflated by default, so even this empty content has a few compressed bytes to decode.
  entries[2].name = "empty";
  entries[2].content = "";
  entries[3].name = "dir/";
  entries[3].method = 0;
  entries[4].name = "descriptor with signature";
  entries[4].content = Noise(5000, 2);
  entries[4].dataDescriptor = true;
  entries[5].name = "descriptor without signature";
  entries[5].content = Noise(5000, 3);
  entries[5].dataDescriptor = true;
  entries[5].descriptorSignature = false;
  entries[6].name = "zip64.bin";
  entries[6].content = Noise(10000, 4);
  entries[6].zip64 = true;
  // The local header's own name and extra field only tell where the data begins.
  TestEntry longLocal;
  longLocal.name = "long local header";
  // The directory record has the short name and no extra field. The data therefore starts 30 + 300
  // + 4000 = 4330 bytes after the start of the local header, which can be known only by reading
  // that header.
  longLocal.localName = std::string(300, 'n');
  longLocal.localExtra = std::string(4000, 'x');
  longLocal.content = Noise(70000, 8);
  entries.push_back(longLocal);
  TestEntry bigStored;
  bigStored.name = "big stored";
  bigStored.method = 0;
  bigStored.content = big;
  entries.push_back(bigStored);
  // The copy keeps the long local name and extra field, so the same offset is checked without
  // inflating.
  TestEntry storedLongLocal = longLocal;
  storedLongLocal.name = "stored, long local header";
  storedLongLocal.method = 0;
  entries.push_back(storedLongLocal);

  for (const bool zip64End : {false, true}) {
    SCOPED_TRACE(zip64End ? "zip64 end records" : "plain end record");
    ZipOptions options;
    options.zip64End = zip64End;
    // These four bytes are the signature of the end record and lie nearer the end of the file than
    // the real one. A search from the back that trusted the signature alone would stop here.
    options.comment = "a comment, with PK\x05\x06 inside";
    Opened opened = OpenBytes(BuildZip(entries, options));
    ASSERT_FALSE(opened.error) << opened.error.Message();
    ASSERT_EQ(opened.zip->Entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i].name);
      EXPECT_EQ(opened.zip->Entries()[i].name, entries[i].name);
      const Content content = ReadEntry(*opened.zip, i);
      EXPECT_FALSE(content.error) << content.error.Message();
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
      EXPECT_TRUE(content.data == entries[i].content);
    }
    EXPECT_TRUE(opened.zip->Entries()[3].IsDirectory());
  }
}

TEST(ZipReaderTest, RefusesBrokenArchivesWithTheirErrors) {
  TestEntry one;
  one.name = "a.txt";
  one.content = "hello";
  const std::string good = BuildZip({one});

  struct Case {
    std::string label;
    std::string bytes;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", "", "zip: not a valid zip file"});
  cases.push_back({"HTML page", "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>\n",
                   "zip: not a valid zip file"});
  // The end record is 22 bytes long without a comment, so its last 10 bytes lack the signature.
  cases.push_back(
      {"end record only, cut", good.substr(good.size() - 10), "zip: not a valid zip file"});
  {
    ZipOptions o;
    o.comment = "short";
    // The real comment has 5 bytes, so a length of 200 points past the end of the file.
    o.commentLengthField = 200;
    cases.push_back({"comment past the end", BuildZip({one}, o), "zip: invalid comment length"});
  }
  {
    ZipOptions o;
    o.directoryOffset = 1u << 20;
    cases.push_back(
        {"directory outside the file", BuildZip({one}, o), "zip: not a valid zip file"});
  }
  {
    ZipOptions o;
    o.recordCount = 2;
    cases.push_back(
        {"more records announced than present", BuildZip({one}, o), "zip: not a valid zip file"});
  }
  {
    // The record's comment length runs past the end of the file.
    std::string bytes = BuildZip({one});
    const size_t dir = bytes.find("PK\x01\x02");
    // Offsets 32 and 33 of a directory record hold its comment length, which becomes 65535 here.
    bytes[dir + 32] = static_cast<char>(0xff);
    bytes[dir + 33] = static_cast<char>(0xff);
    cases.push_back({"directory record runs past the end", bytes, "unexpected EOF"});
  }
  {
    ZipOptions o;
    // The fixed part of a record takes 46 bytes, but only 20 + 22 = 42 remain before the end of
    // the file.
    o.cutDirectoryTo = 20;  // half a record, then the end record
    cases.push_back({"directory cut inside a record", BuildZip({one}, o), "unexpected EOF"});
  }
  {
    ZipOptions o;
    o.zip64End = true;
    std::string bytes = BuildZip({one}, o);
    const size_t end64 = bytes.find("PK\x06\x06");
    bytes[end64 + 3] = 0x07;  // the locator now points to something else
    cases.push_back({"zip64 end record without its signature", bytes, "zip: not a valid zip file"});
  }
  {
    TestEntry e = one;
    e.zip64 = true;
    std::string bytes = BuildZip({e});
    // The pattern is the field's id 1 and its size 24, both little-endian. The explicit length is
    // needed because the pattern contains zero bytes, which would end a plain C string.
    const size_t extra = bytes.find(std::string("\x01\x00\x18\x00", 4));
    bytes[extra + 2] = 8;  // the zip64 field holds only the first of three values
    cases.push_back({"zip64 extra field too short", bytes, "zip: not a valid zip file"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Opened opened = OpenBytes(c.bytes);
    EXPECT_EQ(opened.error.Message(), c.error);
    // A failed opening must leave no reader behind, not just set the error.
    EXPECT_EQ(opened.zip, nullptr);
  }
}

TEST(ZipReaderTest, EmptyArchiveHasNoEntries) {
  // With no entries the archive is just the 22-byte end record, which is valid, unlike the empty
  // file above.
  const Opened opened = OpenBytes(BuildZip({}));
  ASSERT_FALSE(opened.error) << opened.error.Message();
  EXPECT_TRUE(opened.zip->Entries().empty());
}

TEST(ZipReaderTest, EntryContentErrors) {
  const std::string text = Noise(20000, 5);
  struct Case {
    std::string label;
    TestEntry entry;
    std::string error;
    bool allBytesDelivered;  // the content reached the caller before the error
  };
  // Starts from a sound deflated entry and applies one change, so each case differs from a
  // readable entry only in what its lambda sets.
  auto entry = [&](auto change) {
    TestEntry e;
    e.name = "e";
    e.content = text;
    change(e);
    return e;
  };
  std::string corrupt = test::RawDeflate(text);
  // The lowest bit marks the final block and the next two give its type. In 0xff those two bits
  // are both set, which is type 3, so decoding fails within the first byte.
  corrupt[0] = static_cast<char>(0xff);  // block type 3 does not exist
  const std::vector<Case> cases = {
      {"method 12", entry([](TestEntry& e) { e.method = 12; }),
       "zip: unsupported compression algorithm", false},
      {"missing local signature", entry([](TestEntry& e) { e.breakLocalSignature = true; }),
       "zip: not a valid zip file", false},
      {"bad CRC, stored", entry([](TestEntry& e) {
         e.method = 0;
         e.recordedCrc = 0x12345678;
       }),
       "zip: checksum error", true},
      {"bad CRC, deflated", entry([](TestEntry& e) { e.recordedCrc = 0x12345678; }),
       "zip: checksum error", true},
      {"bad CRC with a descriptor that agrees with the directory", entry([](TestEntry& e) {
         // The builder repeats the recorded CRC in the descriptor, so only a comparison with the
         // content can reveal the error.
         e.dataDescriptor = true;
         e.recordedCrc = 0x12345678;
       }),
       "zip: checksum error", true},
      {"descriptor disagrees with a right directory CRC", entry([](TestEntry& e) {
         // Content and directory agree here, so the descriptor has to be checked on its own.
         e.dataDescriptor = true;
         e.descriptorCrc = 0x12345678;
       }),
       "zip: checksum error", true},
      {"corrupt deflate data", entry([&](TestEntry& e) { e.rawData = corrupt; }),
       "flate: corrupt input before offset 1", false},
      {"deflate data cut short",
       entry([&](TestEntry& e) { e.rawData = test::RawDeflate(text).substr(0, 100); }),
       "unexpected EOF", false},
      {"announced size larger than the content",
       entry([](TestEntry& e) { e.recordedSize = e.content.size() + 1; }), "unexpected EOF", true},
      {"announced size smaller than the content", entry([](TestEntry& e) {
         // A stored entry has equal compressed and uncompressed sizes, but this one records 20000
         // and 10.
         e.method = 0;
         e.recordedSize = 10;
       }),
       "zip: not a valid zip file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A sound entry in front shows that a broken neighbour spoils neither the opening nor the
    // reading of others.
    TestEntry before;
    before.name = "before";
    before.content = "fine";
    Opened opened = OpenBytes(BuildZip({before, c.entry}));
    ASSERT_FALSE(opened.error) << opened.error.Message();
    EXPECT_FALSE(ReadEntry(*opened.zip, 0).error);
    const Content content = ReadEntry(*opened.zip, 1);
    EXPECT_EQ(content.error.Message(), c.error);
    // Where the flag is false the delivered bytes are left unchecked.
    if (c.allBytesDelivered) {
      EXPECT_TRUE(content.data == text);
    }
  }
}

TEST(ZipReaderTest, ZeroCrcWithoutDescriptorIsNotChecked) {
  TestEntry e;
  e.name = "unchecked";
  e.content = "anything";
  // An optional holding zero still counts as set, so the builder records 0 instead of the real
  // CRC.
  e.recordedCrc = 0;
  Opened opened = OpenBytes(BuildZip({e}));
  ASSERT_FALSE(opened.error);
  const Content content = ReadEntry(*opened.zip, 0);
  EXPECT_FALSE(content.error) << content.error.Message();
  EXPECT_EQ(content.data, "anything");
}

TEST(ZipReaderTest, EntryDataPastTheEndOfTheFile) {
  TestEntry e;
  e.name = "cut";
  e.content = Noise(4000, 6);
  e.method = 0;
  std::string bytes = BuildZip({e});
  // Claim twice the data: the section runs into the directory and then past the file's end.
  TestEntry claimed = e;
  // The uncompressed size is raised together with the compressed one patched below, so that the
  // two agree for this stored entry and the read gets as far as the missing data.
  claimed.recordedSize = 1u << 20;
  claimed.rawData = e.content;
  std::string lying = BuildZip({claimed});
  const size_t dir = lying.find("PK\x01\x02");
  for (size_t at : {dir + 20}) {  // compressed size in the directory record
    const uint32_t big = 1u << 20;
    // Written in little-endian order: 0x00100000 becomes the bytes 00 00 10 00.
    for (int i = 0; i < 4; ++i) lying[at + i] = static_cast<char>((big >> (8 * i)) & 0xff);
  }
  Opened opened = OpenBytes(lying);
  ASSERT_FALSE(opened.error) << opened.error.Message();
  EXPECT_EQ(ReadEntry(*opened.zip, 0).error.Message(), "unexpected EOF");
}

TEST(ZipReaderTest, StreamOfAnEarlierEntryEndsWhenTheNextOneOpens) {
  TestEntry first;
  first.name = "first";
  first.content = Noise(50000, 9);
  TestEntry refused = first;
  refused.name = "refused";
  // Opening this entry fails, which shows that even a refused OpenEntry ends the earlier stream.
  refused.method = 99;
  Opened opened = OpenBytes(BuildZip({first, refused}));
  ASSERT_FALSE(opened.error);
  const Result<Reader*> stream = opened.zip->OpenEntry(0);
  ASSERT_FALSE(stream.error);
  char buffer[100];
  // Only 100 of 50000 bytes are taken, so the later failure cannot be the normal end of the data.
  EXPECT_EQ(stream.value->Read(buffer, sizeof buffer).count, sizeof buffer);
  EXPECT_TRUE(opened.zip->OpenEntry(1).error);
  // The old pointer must still be usable after the second OpenEntry and report an error, not a
  // quiet end.
  const ReadResult stale = stream.value->Read(buffer, sizeof buffer);
  EXPECT_EQ(stale.count, 0u);
  EXPECT_TRUE(stale.error);
}

TEST(ZipReaderTest, Crc32MatchesZlibInAnyPieces) {
  const std::string data = Noise(100000, 7);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Empty input leaves the starting value unchanged.
  EXPECT_EQ(Crc32(0, bytes, 0), 0u);
  EXPECT_EQ(Crc32(0, bytes, data.size()), test::ZlibCrc(data));
  uint32_t crc = 0;
  // Feeds each result into the next call. The data splits into 300 pieces of 333 bytes and a last
  // one of 100, which std::min keeps within the buffer.
  for (size_t at = 0; at < data.size(); at += 333) {
    crc = Crc32(crc, bytes + at, std::min<size_t>(333, data.size() - at));
  }
  EXPECT_EQ(crc, test::ZlibCrc(data));
}

}  // namespace
}  // namespace orvane::archive
