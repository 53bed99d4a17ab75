#pragma once
// OpenSSL's own PEM reader as the reference that the tests and the fuzz target compare the
// tool's PEM reading with.

#include <openssl/err.h>
#include <openssl/pem.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct PemBlock {
  std::string label;
  std::string header;
  std::string data;
  bool operator==(const PemBlock&) const = default;
};

// Every block that OpenSSL's reader finds in `text`, in order, until it finds no more or fails.
inline std::vector<PemBlock> OpensslPemBlocks(std::string_view text) {
  std::vector<PemBlock> blocks;
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  char* label = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;
  while (bio != nullptr && PEM_read_bio(bio, &label, &header, &data, &length) == 1) {
    blocks.push_back({label, header, std::string(reinterpret_cast<char*>(data), length)});
    OPENSSL_free(label);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  ERR_clear_error();
  return blocks;
}

}  // namespace orvane::test
