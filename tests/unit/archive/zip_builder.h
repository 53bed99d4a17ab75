#pragma once
// Hand-made zip archives for tests, with control over every field that the reader judges:
// method, recorded CRC-32, data descriptors, local-header signature, zip64 records.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::test {

inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&zs, data.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline uint32_t ZlibCrc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct TestEntry {
  std::string name;
  std::string content;
  uint16_t method = 8;                   // 8 deflates the content; any other stores it as is
  std::optional<std::string> rawData;    // the bytes after the local header, instead
  std::optional<uint32_t> recordedCrc;   // instead of the content's CRC-32
  std::optional<uint64_t> recordedSize;  // uncompressed size recorded, instead of the real one
  bool dataDescriptor = false;
  bool descriptorSignature = true;
  std::optional<uint32_t> descriptorCrc;  // instead of the recorded CRC-32
  bool breakLocalSignature = false;
  bool zip64 = false;      // sizes and offset of 0xffffffff, the real ones in a zip64 extra field
  std::string localExtra;  // extra field bytes in the local header only
  std::optional<std::string> localName;  // instead of the name, in the local header only
};

struct ZipOptions {
  std::string comment;
  std::optional<uint16_t> commentLengthField;  // instead of the comment's length
  bool zip64End = false;                       // zip64 end record and locator
  std::optional<uint64_t> recordCount;         // instead of the number of entries
  std::optional<uint64_t> directoryOffset;     // instead of the real one
  size_t cutDirectoryTo = SIZE_MAX;            // keep only this many bytes of the directory
  std::string prefix;                          // bytes before the first entry
};

class ZipBytes {
 public:
  void U16(uint64_t v) {
    for (int i = 0; i < 2; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xff);
  }
  void U32(uint64_t v) {
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xff);
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xff);
  }
  void Raw(const std::string& s) { out_ += s; }
  size_t size() const { return out_.size(); }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

inline std::string BuildZip(const std::vector<TestEntry>& entries, const ZipOptions& options = {}) {
  ZipBytes z;
  z.Raw(options.prefix);
  struct Central {
    const TestEntry* e;
    std::string data;
    uint32_t crc;
    uint64_t size;
    uint64_t offset;
  };
  std::vector<Central> central;
  for (const TestEntry& e : entries) {
    Central c{&e, "", 0, 0, z.size()};
    c.data = e.rawData ? *e.rawData : (e.method == 8 ? RawDeflate(e.content) : e.content);
    c.crc = e.recordedCrc ? *e.recordedCrc : ZlibCrc(e.content);
    c.size = e.recordedSize ? *e.recordedSize : e.content.size();
    const uint16_t flags = e.dataDescriptor ? 0x0008 : 0;
    z.U32(e.breakLocalSignature ? 0x04034b51 : 0x04034b50);
    z.U16(e.zip64 ? 45 : 20);
    z.U16(flags);
    z.U16(e.method);
    z.U32(0);  // time and date
    // With a data descriptor the local header leaves CRC and sizes zero, as streaming writers do.
    z.U32(e.dataDescriptor ? 0 : c.crc);
    z.U32(e.dataDescriptor ? 0 : (e.zip64 ? 0xffffffff : c.data.size()));
    z.U32(e.dataDescriptor ? 0 : (e.zip64 ? 0xffffffff : c.size));
    const std::string& localName = e.localName ? *e.localName : e.name;
    z.U16(localName.size());
    z.U16(e.localExtra.size());
    z.Raw(localName);
    z.Raw(e.localExtra);
    z.Raw(c.data);
    if (e.dataDescriptor) {
      if (e.descriptorSignature) z.U32(0x08074b50);
      z.U32(e.descriptorCrc ? *e.descriptorCrc : c.crc);
      z.U32(c.data.size());
      z.U32(c.size);
    }
    central.push_back(std::move(c));
  }
  const uint64_t directoryOffset = z.size();
  ZipBytes dir;
  for (const Central& c : central) {
    const TestEntry& e = *c.e;
    dir.U32(0x02014b50);
    dir.U16(e.zip64 ? 45 : 20);
    dir.U16(e.zip64 ? 45 : 20);
    dir.U16(e.dataDescriptor ? 0x0008 : 0);
    dir.U16(e.method);
    dir.U32(0);
    dir.U32(c.crc);
    dir.U32(e.zip64 ? 0xffffffff : c.data.size());
    dir.U32(e.zip64 ? 0xffffffff : c.size);
    dir.U16(e.name.size());
    dir.U16(e.zip64 ? 28 : 0);
    dir.U16(0);  // comment
    dir.U16(0);  // disk
    dir.U16(0);
    dir.U32(0);
    dir.U32(e.zip64 ? 0xffffffff : c.offset);
    dir.Raw(e.name);
    if (e.zip64) {
      dir.U16(0x0001);
      dir.U16(24);
      dir.U64(c.size);
      dir.U64(c.data.size());
      dir.U64(c.offset);
    }
  }
  std::string directory = dir.str().substr(0, options.cutDirectoryTo);
  z.Raw(directory);
  const uint64_t count = options.recordCount ? *options.recordCount : entries.size();
  const uint64_t dirOffset = options.directoryOffset ? *options.directoryOffset : directoryOffset;
  if (options.zip64End) {
    const uint64_t end64 = z.size();
    z.U32(0x06064b50);
    z.U64(44);
    z.U16(45);
    z.U16(45);
    z.U32(0);
    z.U32(0);
    z.U64(count);
    z.U64(count);
    z.U64(directory.size());
    z.U64(dirOffset);
    z.U32(0x07064b50);
    z.U32(0);
    z.U64(end64);
    z.U32(1);
  }
  z.U32(0x06054b50);
  z.U16(0);
  z.U16(0);
  z.U16(options.zip64End ? 0xffff : count);
  z.U16(options.zip64End ? 0xffff : count);
  z.U32(options.zip64End ? 0xffffffff : directory.size());
  z.U32(options.zip64End ? 0xffffffff : dirOffset);
  z.U16(options.commentLengthField ? *options.commentLengthField : options.comment.size());
  z.Raw(options.comment);
  return z.str();
}

}  // namespace orvane::test
