#include "net/gzip_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace orvane::net {
namespace {

std::string Gzip(const std::string& data) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Hands out its text in pieces of at most `step` bytes, then an optional failure.
class PieceReader : public Reader {
 public:
  PieceReader(std::string text, size_t step, Error end = {})
      : text_(std::move(text)), step_(step), end_(std::move(end)) {}
  ReadResult Read(char* buffer, size_t size) override {
    if (pos_ == text_.size()) return {0, end_};
    const size_t n = std::min({size, step_, text_.size() - pos_});
    std::memcpy(buffer, text_.data() + pos_, n);
    pos_ += n;
    return {n, {}};
  }

 private:
  std::string text_;
  size_t step_;
  Error end_;
  size_t pos_ = 0;
};

struct Outcome {
  std::string data;
  std::string error;
  int reads = 0;
};

Outcome ReadAll(std::unique_ptr<Reader> reader, size_t chunk = 1000) {
  Outcome out;
  std::string buffer(chunk, '\0');
  while (true) {
    const ReadResult r = reader->Read(buffer.data(), buffer.size());
    ++out.reads;
    out.data.append(buffer.data(), r.count);
    if (r.error) {
      out.error = r.error.Message();
      return out;
    }
    if (r.count == 0) return out;
  }
}

std::string Pattern(size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) out += static_cast<char>((i * 7919) % 251);
  return out;
}

TEST(GzipReader, DecodesWhateverThePieceSizes) {
  const std::string plain = Pattern(300000);
  const std::string packed = Gzip(plain);
  for (const size_t step : {size_t{1}, size_t{7}, size_t{4096}, packed.size()}) {
    const Outcome got = ReadAll(NewGzipReader(std::make_unique<PieceReader>(packed, step)), 333);
    EXPECT_EQ(got.error, "") << step;
    EXPECT_TRUE(got.data == plain) << step;
  }
}

TEST(GzipReader, ConcatenatedMembersAndEmptyBody) {
  Outcome got = ReadAll(NewGzipReader(std::make_unique<PieceReader>(Gzip("ab") + Gzip("cd"), 3)));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.data, "abcd");
  got = ReadAll(NewGzipReader(std::make_unique<PieceReader>("", 3)));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.data, "");
}

TEST(GzipReader, Failures) {
  const std::string packed = Gzip(Pattern(5000));
  std::string badCrc = packed;
  badCrc[badCrc.size() - 6] ^= 0x55;
  const struct {
    std::string input;
    const char* error;
  } cases[] = {
      {"plain text, not gzip", "gzip: invalid header"},
      {"\x1f\x8b\x07" + std::string(20, '\0'), "gzip: invalid header"},
      {packed.substr(0, packed.size() / 2), "unexpected EOF"},
      {packed.substr(0, 5), "unexpected EOF"},
      {badCrc, "gzip: invalid checksum"},
      {packed + "trailing junk", "gzip: invalid header"},
  };
  for (const auto& c : cases) {
    const Outcome got = ReadAll(NewGzipReader(std::make_unique<PieceReader>(c.input, 64)));
    EXPECT_EQ(got.error, c.error);
  }
  // Not gzip at all: already the first read fails.
  const Outcome first = ReadAll(NewGzipReader(std::make_unique<PieceReader>("<html>", 64)));
  EXPECT_EQ(first.reads, 1);
  EXPECT_EQ(first.data, "");
}

TEST(GzipReader, SourceFailureIsHandedOnAndSticks) {
  auto reader = NewGzipReader(std::make_unique<PieceReader>(Gzip("abc").substr(0, 12), 64,
                                                            Error::Text("connection reset")));
  char buffer[16];
  ReadResult r;
  do {
    r = reader->Read(buffer, sizeof buffer);
  } while (!r.error && r.count > 0);
  EXPECT_EQ(r.error.Message(), "connection reset");
  EXPECT_EQ(reader->Read(buffer, sizeof buffer).error.Message(), "connection reset");
}

}  // namespace
}  // namespace orvane::net
