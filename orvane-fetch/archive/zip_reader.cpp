#include "archive/zip_reader.h"

#include <algorithm>
#include <limits>

#include "archive/inflate.h"

namespace orvane::archive {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr uint16_t kZip64ExtraId = 0x0001;

constexpr size_t kEndLen = 22;
constexpr size_t kEnd64Len = 56;
constexpr size_t kEnd64LocatorLen = 20;
constexpr size_t kCentralHeaderLen = 46;
constexpr size_t kLocalHeaderLen = 30;
constexpr size_t kMaxCommentLen = 65535;

constexpr size_t kInputBufferSize = 256 * 1024;
constexpr size_t kLocalExtraGuess = 128;

Error NotValid() {
  return Error::Text("zip: not a valid zip file");
}
Error UnexpectedEof() {
  return Error::Text("unexpected EOF");
}

uint16_t Get16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const unsigned char* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// Reads exactly `size` bytes at `offset`; a short read is "unexpected EOF".
Error ReadFull(ByteSource& source, uint64_t offset, unsigned char* buffer, size_t size) {
  const Result<size_t> got = source.ReadAt(offset, buffer, size);
  if (got.error) return got.error;
  if (got.value != size) return UnexpectedEof();
  return Error();
}

// Sequential reading of the central directory through one buffer, so that thousands of small
// records cost a few large reads.
class SequentialReader {
 public:
  SequentialReader(ByteSource& source, uint64_t offset) : source_(source), offset_(offset) {}

  Error Read(unsigned char* out, size_t size) {
    while (size > 0) {
      if (pos_ == end_) {
        const Result<size_t> got = source_.ReadAt(offset_, buffer_.data(), buffer_.size());
        if (got.error) return got.error;
        if (got.value == 0) return UnexpectedEof();
        offset_ += got.value;
        pos_ = 0;
        end_ = got.value;
      }
      const size_t piece = std::min(size, end_ - pos_);
      std::copy_n(buffer_.data() + pos_, piece, out);
      pos_ += piece;
      out += piece;
      size -= piece;
    }
    return Error();
  }

 private:
  ByteSource& source_;
  uint64_t offset_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
  size_t pos_ = 0;
  size_t end_ = 0;
};

struct DirectoryEnd {
  uint64_t records = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;
};

// Finds the end-of-central-directory record in the file's last 65 KiB (plus the record itself),
// searching backwards; a record whose comment would run past the file's end is skipped, and
// when only such records exist the comment length is at fault.
Result<DirectoryEnd> ReadDirectoryEnd(ByteSource& source) {
  const uint64_t size = source.Size();
  if (size < kEndLen) return {{}, NotValid()};
  const size_t tailLen = static_cast<size_t>(std::min<uint64_t>(size, kEndLen + kMaxCommentLen));
  const uint64_t tailStart = size - tailLen;
  std::vector<unsigned char> tail(tailLen);
  if (Error e = ReadFull(source, tailStart, tail.data(), tailLen)) return {{}, e};

  bool sawTruncatedComment = false;
  for (size_t i = tailLen - kEndLen + 1; i-- > 0;) {
    if (Get32(&tail[i]) != kEndSignature) continue;
    const size_t commentLen = Get16(&tail[i + 20]);
    if (i + kEndLen + commentLen > tailLen) {
      sawTruncatedComment = true;
      continue;
    }
    const unsigned char* rec = &tail[i];
    DirectoryEnd end;
    end.records = Get16(rec + 10);
    end.directorySize = Get32(rec + 12);
    end.directoryOffset = Get32(rec + 16);
    const uint64_t endOffset = tailStart + i;
    if (end.records == 0xffff || end.directorySize == 0xffffffff ||
        end.directoryOffset == 0xffffffff) {
      // zip64: the locator sits right before the record and points to the zip64 end record.
      if (endOffset >= kEnd64LocatorLen) {
        unsigned char locator[kEnd64LocatorLen];
        if (Error e = ReadFull(source, endOffset - kEnd64LocatorLen, locator, sizeof locator)) {
          return {{}, e};
        }
        if (Get32(locator) == kEnd64LocatorSignature) {
          const uint64_t end64Offset = Get64(locator + 8);
          if (end64Offset >= size || size - end64Offset < kEnd64Len) return {{}, NotValid()};
          unsigned char rec64[kEnd64Len];
          if (Error e = ReadFull(source, end64Offset, rec64, sizeof rec64)) return {{}, e};
          if (Get32(rec64) != kEnd64Signature) return {{}, NotValid()};
          end.records = Get64(rec64 + 32);
          end.directorySize = Get64(rec64 + 40);
          end.directoryOffset = Get64(rec64 + 48);
        }
      }
    }
    if (end.directoryOffset >= size) return {{}, NotValid()};
    return {end, Error()};
  }
  return {{}, sawTruncatedComment ? Error::Text("zip: invalid comment length") : NotValid()};
}

// Sizes and offset of 0xffffffff are found in the zip64 extra field, in this order.
Error ApplyZip64Extra(const unsigned char* extra, size_t len, ZipEntry& entry) {
  bool needUncompressed = entry.uncompressedSize == 0xffffffff;
  bool needCompressed = entry.compressedSize == 0xffffffff;
  bool needOffset = entry.localHeaderOffset == 0xffffffff;
  while (len >= 4) {
    const uint16_t id = Get16(extra);
    const size_t fieldLen = Get16(extra + 2);
    extra += 4;
    len -= 4;
    if (fieldLen > len) break;
    if (id == kZip64ExtraId) {
      const unsigned char* p = extra;
      size_t left = fieldLen;
      auto take = [&](bool& need, uint64_t& value) {
        if (!need) return true;
        need = false;
        if (left < 8) return false;
        value = Get64(p);
        p += 8;
        left -= 8;
        return true;
      };
      if (!take(needUncompressed, entry.uncompressedSize) ||
          !take(needCompressed, entry.compressedSize) ||
          !take(needOffset, entry.localHeaderOffset)) {
        return NotValid();
      }
    }
    extra += fieldLen;
    len -= fieldLen;
  }
  return Error();
}

}  // namespace

class ZipReader::EntryStream : public Reader {
 public:
  explicit EntryStream(ByteSource& source)
      : source_(source), input_(kInputBufferSize), fast_(MakeFastInflater()) {}

  // Reads the local header together with the first piece of data, so that a small entry
  // costs one read.
  Error Open(const ZipEntry& entry) {
    // The buffers are about to hold another entry: whatever still reads the previous stream
    // gets an error, not this entry's bytes.
    ended_ = true;
    error_ = Error::Text("zip: read of a closed entry");
    // The local name is almost always the directory's, and extra fields are short; when the
    // guess falls short, the data is simply read afterwards.
    const uint64_t guess = kLocalHeaderLen + entry.name.size() + kLocalExtraGuess +
                           std::min<uint64_t>(entry.compressedSize, input_.size());
    const auto want = static_cast<size_t>(std::min<uint64_t>(guess, input_.size()));
    const Result<size_t> got = source_.ReadAt(entry.localHeaderOffset, input_.data(), want);
    if (got.error) return got.error;
    if (got.value < kLocalHeaderLen) return UnexpectedEof();
    if (Get32(input_.data()) != kLocalHeaderSignature) return NotValid();
    if (entry.method != 0 && entry.method != 8) {
      return Error::Text("zip: unsupported compression algorithm");
    }
    const size_t headerLen =
        kLocalHeaderLen + Get16(input_.data() + 26) + Get16(input_.data() + 28);
    const uint64_t dataOffset = entry.localHeaderOffset + headerLen;
    if (entry.compressedSize > std::numeric_limits<uint64_t>::max() - dataOffset) {
      return NotValid();
    }
    entry_ = &entry;
    dataOffset_ = dataOffset;
    position_ = dataOffset;
    remaining_ = entry.compressedSize;
    descriptorOffset_ = dataOffset + entry.compressedSize;
    inPos_ = 0;
    inEnd_ = 0;
    if (got.value > headerLen) {
      const auto prefetched =
          static_cast<size_t>(std::min<uint64_t>(got.value - headerLen, remaining_));
      inPos_ = headerLen;
      inEnd_ = headerLen + prefetched;
      position_ += prefetched;
      remaining_ -= prefetched;
    }
    deflateEnded_ = false;
    consumedTotal_ = 0;
    produced_ = 0;
    crc_ = 0;
    sourceEnded_ = false;
    ended_ = false;
    error_ = Error();
    if (entry.method == 8) {
      inflater_ = fast_.get();
      inflater_->Reset();
      skip_ = 0;
      damage_ = Error();
    }
    return Error();
  }

  ReadResult Read(char* buffer, size_t size) override {
    if (ended_) return {0, error_};
    if (size == 0) return {0, Error()};
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    Result<size_t> got = entry_->method == 0 ? ReadStored(out, size) : ReadDeflated(out, size);
    if (got.error) return Fail(got.value, got.error);
    if (got.value > 0) {
      if (got.value > entry_->uncompressedSize - produced_) {
        // More content than the directory announced.
        return Fail(0, NotValid());
      }
      produced_ += got.value;
      crc_ = Crc32(crc_, out, got.value);
      return {got.value, Error()};
    }
    return Fail(0, Finish());
  }

 private:
  ReadResult Fail(size_t count, Error error) {
    ended_ = true;
    error_ = std::move(error);
    return {count, error_};
  }

  // Fills the input buffer from the entry's compressed bytes; false when none are left.
  Result<bool> Refill() {
    if (remaining_ == 0 || sourceEnded_) return {false, Error()};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, input_.size()));
    const Result<size_t> got = source_.ReadAt(position_, input_.data(), want);
    if (got.error) return {false, got.error};
    if (got.value == 0) {
      sourceEnded_ = true;
      return {false, Error()};
    }
    position_ += got.value;
    remaining_ -= got.value;
    inPos_ = 0;
    inEnd_ = got.value;
    return {true, Error()};
  }

  Result<size_t> ReadStored(unsigned char* out, size_t size) {
    if (inPos_ < inEnd_) {
      const size_t piece = std::min(size, inEnd_ - inPos_);
      std::copy_n(input_.data() + inPos_, piece, out);
      inPos_ += piece;
      return {piece, Error()};
    }
    if (remaining_ == 0) return {0, Error()};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, size));
    const Result<size_t> got = source_.ReadAt(position_, out, want);
    if (got.error) return {0, got.error};
    if (got.value == 0) return {0, UnexpectedEof()};  // the file ends inside the entry
    position_ += got.value;
    remaining_ -= got.value;
    return {got.value, Error()};
  }

  // Damaged data ends the content after the bytes decoded before the damage, with the error on
  // the read after them.
  Result<size_t> ReadDeflated(unsigned char* out, size_t size) {
    if (damage_) return {0, damage_};
    if (deflateEnded_) return {0, Error()};
    for (;;) {
      bool moreInput = inPos_ < inEnd_;
      if (!moreInput) {
        const Result<bool> refilled = Refill();
        if (refilled.error) return {0, refilled.error};
        moreInput = refilled.value;
      }
      // While the reference decoder catches up with what was handed up, its output is dropped.
      const size_t room = skip_ > 0 ? static_cast<size_t>(std::min<uint64_t>(size, skip_)) : size;
      const RawInflater::Step step =
          inflater_->Inflate(input_.data() + inPos_, inEnd_ - inPos_, out, room);
      inPos_ += step.consumed;
      consumedTotal_ += step.consumed;
      size_t produced = step.produced;
      if (skip_ > 0) {
        skip_ -= produced;
        produced = 0;
      }
      const bool stuck = step.consumed == 0 && step.produced == 0;
      if (step.status == RawInflater::Status::kCorrupt || (stuck && moreInput)) {
        if (!OnReference()) {
          DecodeAgainWithReference();
          continue;
        }
        damage_ =
            Error::Text("flate: corrupt input before offset " + std::to_string(consumedTotal_));
        return {produced, produced > 0 ? Error() : damage_};
      }
      if (step.status == RawInflater::Status::kStreamEnd) deflateEnded_ = true;
      if (produced > 0 || deflateEnded_) return {produced, Error()};
      if (stuck) return {0, UnexpectedEof()};  // out of input: the data ended early
    }
  }

  // Whether the decoder at work gives the reference account of damaged data.
  bool OnReference() const { return inflater_ == reference_.get() || FastInflaterIsReference(); }

  // The fast decoder may find damage later than the reference one, and what it decoded in the
  // failing step is lost, so the entry is decoded again from its start: the reference decoder
  // hands up the bytes after those handed up so far and stops where it finds the damage.
  void DecodeAgainWithReference() {
    if (!reference_) reference_ = MakeReferenceInflater();
    reference_->Reset();
    inflater_ = reference_.get();
    skip_ = produced_;
    position_ = dataOffset_;
    remaining_ = entry_->compressedSize;
    inPos_ = 0;
    inEnd_ = 0;
    sourceEnded_ = false;
    consumedTotal_ = 0;
  }

  // At the end of the content: the size, then the data descriptor and CRC-32 rules.
  Error Finish() {
    if (produced_ != entry_->uncompressedSize) return UnexpectedEof();
    if (entry_->HasDataDescriptor()) {
      unsigned char descriptor[8];
      const uint64_t at = descriptorOffset_;
      if (Error e = ReadFull(source_, at, descriptor, 4)) return e;
      uint32_t recorded = Get32(descriptor);
      if (recorded == kDataDescriptorSignature) {
        if (Error e = ReadFull(source_, at + 4, descriptor + 4, 4)) return e;
        recorded = Get32(descriptor + 4);
      }
      if (recorded != entry_->crc32 || crc_ != entry_->crc32) {
        return Error::Text("zip: checksum error");
      }
      return Error();
    }
    // Without a descriptor a recorded CRC-32 of 0 means none was recorded.
    if (entry_->crc32 != 0 && crc_ != entry_->crc32) return Error::Text("zip: checksum error");
    return Error();
  }

  ByteSource& source_;
  std::vector<unsigned char> input_;
  std::unique_ptr<RawInflater> fast_;
  std::unique_ptr<RawInflater> reference_;  // made when damage first needs it
  RawInflater* inflater_ = nullptr;         // the one decoding the entry
  uint64_t skip_ = 0;  // output bytes that the reference decoder has yet to catch up with
  Error damage_;       // the error after the bytes decoded before the damage
  const ZipEntry* entry_ = nullptr;
  uint64_t dataOffset_ = 0;
  uint64_t position_ = 0;
  uint64_t remaining_ = 0;
  uint64_t descriptorOffset_ = 0;
  size_t inPos_ = 0;
  size_t inEnd_ = 0;
  uint64_t consumedTotal_ = 0;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool sourceEnded_ = false;
  bool deflateEnded_ = false;
  bool ended_ = false;
  Error error_;
};

ZipReader::ZipReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

ZipReader::~ZipReader() = default;

Result<std::unique_ptr<ZipReader>> ZipReader::OpenFile(const std::string& path) {
  Result<std::unique_ptr<ByteSource>> source = OpenFileSource(path);
  if (source.error) return {nullptr, source.error};
  return Open(std::move(source.value));
}

Result<std::unique_ptr<ZipReader>> ZipReader::Open(std::unique_ptr<ByteSource> source) {
  std::unique_ptr<ZipReader> reader(new ZipReader(std::move(source)));
  if (Error e = reader->ReadDirectory()) return {nullptr, e};
  return {std::move(reader), Error()};
}

Error ZipReader::ReadDirectory() {
  const Result<DirectoryEnd> end = ReadDirectoryEnd(*source_);
  if (end.error) return end.error;
  // The count comes from the file; reserve no more than its bytes could hold.
  entries_.reserve(static_cast<size_t>(
      std::min<uint64_t>(end.value.records, source_->Size() / kCentralHeaderLen)));
  SequentialReader in(*source_, end.value.directoryOffset);
  std::vector<unsigned char> variable;
  for (uint64_t i = 0; i < end.value.records; ++i) {
    unsigned char rec[kCentralHeaderLen];
    // The signature first: something else where a record should start is a count that does not
    // match, while a record that the file's end cuts short is a truncated directory.
    if (Error e = in.Read(rec, 4)) return e;
    if (Get32(rec) != kCentralHeaderSignature) return NotValid();
    if (Error e = in.Read(rec + 4, sizeof rec - 4)) return e;
    ZipEntry entry;
    entry.flags = Get16(rec + 8);
    entry.method = Get16(rec + 10);
    entry.crc32 = Get32(rec + 16);
    entry.compressedSize = Get32(rec + 20);
    entry.uncompressedSize = Get32(rec + 24);
    const size_t nameLen = Get16(rec + 28);
    const size_t extraLen = Get16(rec + 30);
    const size_t commentLen = Get16(rec + 32);
    entry.localHeaderOffset = Get32(rec + 42);
    variable.resize(nameLen + extraLen + commentLen);
    if (Error e = in.Read(variable.data(), variable.size())) return e;
    entry.name.assign(reinterpret_cast<const char*>(variable.data()), nameLen);
    if (Error e = ApplyZip64Extra(variable.data() + nameLen, extraLen, entry)) return e;
    entries_.push_back(std::move(entry));
  }
  return Error();
}

Result<Reader*> ZipReader::OpenEntry(size_t index) {
  if (index >= entries_.size()) return {nullptr, NotValid()};
  if (!stream_) stream_ = std::make_unique<EntryStream>(*source_);
  if (Error e = stream_->Open(entries_[index])) return {nullptr, e};
  return {stream_.get(), Error()};
}

}  // namespace orvane::archive
