/*
 * Decompresses a gzip stream while it is read, pulling compressed pieces from the source and
 * inflating them straight into the caller's buffer. Consecutive gzip members come out as one
 * continuous output. The first failure is kept, and each later Read returns it again.
 */
#include "net/gzip_reader.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane::net {
namespace {

class GzipReader : public Reader {
 public:
  explicit GzipReader(std::unique_ptr<Reader> source) : source_(std::move(source)), in_(kChunk) {
    std::memset(&zs_, 0, sizeof zs_);
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    ready_ = inflateInit2(&zs_, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipReader() override {
    if (ready_) inflateEnd(&zs_);
  }
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  ReadResult Read(char* buffer, size_t size) override {
    if (failed_) return {0, failure_};
    if (!ready_) return Fail("gzip: cannot start the decompressor");
    if (size == 0) return {};
    while (true) {
      // Refilled only when zlib has used up the last piece, because next_in points into in_.
      if (zs_.avail_in == 0 && !sourceEnded_) {
        const ReadResult got = source_->Read(reinterpret_cast<char*>(in_.data()), in_.size());
        if (got.error) return Fail(got.error);
        if (got.count == 0) {
          sourceEnded_ = true;
        } else {
          zs_.next_in = in_.data();
          zs_.avail_in = static_cast<uInt>(got.count);
        }
      }
      if (zs_.avail_in == 0 && sourceEnded_) {
        // The end of the body is the end of the stream only between members.
        if (betweenMembers_) return {};
        return Fail("unexpected EOF");
      }
      // After a member's end inflate needs a reset before it goes on. The unread input is kept, so
      // the next member may start within the same piece.
      if (betweenMembers_ && membersDone_ > 0) inflateReset(&zs_);
      betweenMembers_ = false;
      zs_.next_out = reinterpret_cast<Bytef*>(buffer);
      zs_.avail_out = static_cast<uInt>(size);
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      const size_t produced = size - zs_.avail_out;
      if (rc == Z_STREAM_END) {
        ++membersDone_;
        betweenMembers_ = true;
      } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
        const std::string msg = zs_.msg != nullptr ? zs_.msg : "";
        Error e;
        if (msg == "incorrect header check" || msg == "unknown compression method" ||
            msg == "invalid window size" || msg == "unknown header flags set" ||
            msg == "header crc mismatch") {
          e = Error::Text("gzip: invalid header");
        } else if (msg == "incorrect data check" || msg == "incorrect length check") {
          e = Error::Text("gzip: invalid checksum");
        } else {
          e = Error::Text("flate: corrupt input (" + msg + ")");
        }
        // Output made before the error is delivered first; the next call returns the error.
        if (produced > 0) {
          failed_ = true;
          failure_ = e;
          return {produced, {}};
        }
        return Fail(e);
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return Fail("gzip: decompression failed");
      }
      // A count of 0 without an error would mean the end, so when input yields no output yet, as
      // with header bytes alone, the loop goes on.
      if (produced > 0) return {produced, {}};
    }
  }

 private:
  static constexpr size_t kChunk = 32 * 1024;

  ReadResult Fail(const std::string& text) { return Fail(Error::Text(text)); }
  ReadResult Fail(Error e) {
    failed_ = true;
    failure_ = e;
    return {0, failure_};
  }

  std::unique_ptr<Reader> source_;
  std::vector<Bytef> in_;
  z_stream zs_;
  bool ready_ = false;
  bool sourceEnded_ = false;
  // Starts true, so an empty body reads as an empty stream and not as one cut short.
  bool betweenMembers_ = true;
  int membersDone_ = 0;
  bool failed_ = false;
  Error failure_;
};

}  // namespace

std::unique_ptr<Reader> NewGzipReader(std::unique_ptr<Reader> source) {
  return std::make_unique<GzipReader>(std::move(source));
}

}  // namespace orvane::net
