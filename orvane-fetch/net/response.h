#pragma once
// A final HTTP response: status, header fields and the body as a stream.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"

namespace orvane::net {

// Header fields in the order received; names as the server wrote them.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// Owns the body stream; destroying the response (or Close) closes the body and, unless the
// body was read to its end, the connection it came on.
struct Response {
  int statusCode = 0;
  HeaderFields header;
  std::unique_ptr<Reader> body;

  ReadResult Read(char* buffer, size_t size) { return body->Read(buffer, size); }
  void Close() { body.reset(); }
};

}  // namespace orvane::net
