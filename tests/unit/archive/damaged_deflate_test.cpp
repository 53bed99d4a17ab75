// Damaged deflate data: whichever decoder a build uses, the error names the offset at which zlib
// finds the damage, and the entry's file keeps the bytes that zlib decoded before it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "unit/archive/entry_content.h"
#include "unit/archive/extract_fixture.h"
#include "unit/archive/zip_builder.h"

namespace orvane::test {
namespace {

// Words with now and then a stray byte: dynamic Huffman blocks, as for real text.
std::string WordText(size_t size, unsigned seed) {
  static const char* const kWords[] = {"release", "archive", "entry", "series", "platform",
                                       "orvane",  "fetch",   "the",   "of",     "key\n"};
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[rng() % std::size(kWords)];
    text += rng() % 3 == 0 ? static_cast<char>(rng() & 0xff) : ' ';
  }
  text.resize(size);
  return text;
}

// A raw deflate stream of several pieces, each but the last ended by a flush to a byte
// boundary, so that the test knows where a block begins: `starts[i]` is where piece i begins.
struct Piece {
  std::string text;
  int strategy = Z_DEFAULT_STRATEGY;  // Z_FIXED: blocks with the fixed Huffman codes
};

struct PiecedStream {
  std::string content;
  std::string bytes;
  std::vector<size_t> starts;
};

PiecedStream DeflatePieces(const std::vector<Piece>& pieces) {
  PiecedStream stream;
  for (const Piece& piece : pieces) stream.content += piece.text;
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  stream.bytes.resize(deflateBound(&zs, stream.content.size()) + 64 * pieces.size());
  zs.next_out = reinterpret_cast<Bytef*>(stream.bytes.data());
  zs.avail_out = static_cast<uInt>(stream.bytes.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(deflateParams(&zs, 6, pieces[i].strategy), Z_OK);
    stream.starts.push_back(zs.total_out);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].text.data()));
    zs.avail_in = static_cast<uInt>(pieces[i].text.size());
    const bool last = i + 1 == pieces.size();
    EXPECT_EQ(deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
  }
  stream.bytes.resize(zs.total_out);
  deflateEnd(&zs);
  return stream;
}

// zlib's own reading of a raw deflate stream: whether it refused the data, how many input bytes
// it had taken then, and what it decoded before.
struct ZlibReading {
  bool refused = false;
  uint64_t consumed = 0;
  std::string decoded;
};

ZlibReading ReadWithZlib(const std::string& stream, size_t contentSize) {
  ZlibReading reading;
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
  reading.decoded.resize(contentSize + 1024);  // damaged data may decode to more
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = reinterpret_cast<Bytef*>(reading.decoded.data());
  zs.avail_out = static_cast<uInt>(reading.decoded.size());
  reading.refused = inflate(&zs, Z_NO_FLUSH) == Z_DATA_ERROR;
  reading.consumed = zs.total_in;
  reading.decoded.resize(zs.total_out);
  inflateEnd(&zs);
  return reading;
}

// Feeds `size` bytes to `zs`, throwing the output away; false when zlib refuses them.
bool Feed(z_stream& zs, const char* data, size_t size) {
  unsigned char sink[64 * 1024];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  zs.avail_in = static_cast<uInt>(size);
  while (zs.avail_in > 0) {
    zs.next_out = sink;
    zs.avail_out = sizeof sink;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_DATA_ERROR) return false;
    if (rc != Z_OK) return true;  // the stream ended, or zlib wants more than there is
  }
  return true;
}

// The stream with one byte inverted: the first position from `from` on at which zlib refuses
// the data, so that the case fails in the decoder and not only in the CRC-32 test.
struct Damage {
  size_t at = 0;
  std::string stream;
  ZlibReading zlib;
};

std::optional<Damage> FirstRefusedDamage(const PiecedStream& source, size_t from, size_t within) {
  // Each position tried starts from a copy of zlib's state at `from`, and zlib has to refuse
  // the data soon after the damage.
  constexpr size_t kSoon = 64 * 1024;
  z_stream atFrom{};
  EXPECT_EQ(inflateInit2(&atFrom, -MAX_WBITS), Z_OK);
  EXPECT_TRUE(Feed(atFrom, source.bytes.data(), from));
  std::optional<Damage> found;
  for (size_t at = from; at < std::min(from + within, source.bytes.size()) && !found; ++at) {
    std::string tail = source.bytes.substr(from, at - from + kSoon);
    tail[at - from] = static_cast<char>(~tail[at - from]);
    z_stream trial{};
    EXPECT_EQ(inflateCopy(&trial, &atFrom), Z_OK);
    if (!Feed(trial, tail.data(), tail.size())) {
      found.emplace();
      found->at = at;
      found->stream = source.bytes;
      found->stream[at] = static_cast<char>(~found->stream[at]);
      found->zlib = ReadWithZlib(found->stream, source.content.size());
    }
    inflateEnd(&trial);
  }
  inflateEnd(&atFrom);
  return found;
}

// Reads the entry in pieces of `piece` bytes; the error must come on a read of its own, after
// every byte decoded before the damage.
archive::Content ReadInPieces(archive::ZipReader& zip, size_t piece) {
  archive::Content content;
  const Result<Reader*> stream = zip.OpenEntry(0);
  content.error = stream.error;
  std::string buffer(piece, '\0');
  while (!content.error) {
    const ReadResult got = stream.value->Read(buffer.data(), buffer.size());
    EXPECT_TRUE(got.count == 0 || !got.error) << "bytes and the error in one read";
    content.data.append(buffer.data(), got.count);
    content.error = got.error;
    if (got.count == 0) break;
  }
  return content;
}

class DamagedDeflateTest : public ExtractZipTest {};

TEST_F(DamagedDeflateTest, EveryBuildReportsWhereZlibFindsTheDamageAndKeepsWhatCameBefore) {
  // A long middle piece puts damage beyond the reader's first input buffer; the last piece has
  // the fixed codes, in which some codes stand for nothing.
  const PiecedStream source =
      DeflatePieces({{WordText(60000, 1)}, {WordText(1800000, 2)}, {WordText(20000, 3), Z_FIXED}});
  ASSERT_EQ(source.starts.size(), 3u);
  const size_t secondStart = source.starts[1];
  const size_t lastStart = source.starts[2];
  ASSERT_GT(lastStart - secondStart, 300000u + 65536u);
  struct Case {
    std::string label;
    size_t from;    // the first position tried
    size_t within;  // the damage lies this close to `from`, or the case tests something else
  };
  const std::vector<Case> cases = {
      {"near the start, in the first block's header", 3, 64},
      {"in the middle of the first block", secondStart / 2, 4096},
      // A flush ends a piece with an empty stored block: 00 00 ff ff, length and its complement.
      {"the length check of the empty stored block between two blocks", secondStart - 2, 1},
      {"the header of the block after a flush", secondStart, 64},
      {"in the middle of a long block, past the first input buffer", secondStart + 300000, 65536},
      {"in the last block", lastStart + (source.bytes.size() - lastStart) / 2, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<Damage> damage = FirstRefusedDamage(source, c.from, c.within);
    ASSERT_TRUE(damage) << "no damage that zlib refuses";
    const std::string line =
        "flate: corrupt input before offset " + std::to_string(damage->zlib.consumed);
    TestEntry entry = File("e.txt", source.content);
    entry.rawData = damage->stream;

    Reset();
    EXPECT_EQ(Extract({File("first.txt", "one"), entry}).Message(), line);
    EXPECT_EQ(ReadFile(out_ + "/first.txt"), "one");
    EXPECT_TRUE(ReadFile(out_ + "/e.txt") == damage->zlib.decoded)
        << ReadFile(out_ + "/e.txt").size() << " bytes left, zlib decoded "
        << damage->zlib.decoded.size();
    EXPECT_TRUE(Exists(archive_));

    // The same at the reader, in small and large pieces.
    const std::string bytes = BuildZip({entry});
    for (const size_t piece : {size_t{7000}, size_t{1} << 20}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      auto zip = archive::ZipReader::Open(std::make_unique<archive::MemorySource>(bytes));
      ASSERT_FALSE(zip.error) << zip.error.Message();
      const archive::Content content = ReadInPieces(*zip.value, piece);
      EXPECT_EQ(content.error.Message(), line);
      EXPECT_TRUE(content.data == damage->zlib.decoded)
          << content.data.size() << " bytes read, zlib decoded " << damage->zlib.decoded.size();
    }
  }
}

}  // namespace
}  // namespace orvane::test
