#include "base/error.h"

#include <cstring>

#include "base/ascii_case.h"
#include "base/url_text.h"

namespace orvane {

Error Error::Text(std::string message) {
  Error e;
  e.kind_ = Kind::kPlain;
  e.message_ = std::move(message);
  return e;
}

Error Error::Request(std::string op, std::string url, Error cause) {
  Error e;
  e.kind_ = Kind::kRequest;
  e.op_ = std::move(op);
  e.url_ = std::move(url);
  // Shared and const, so copies of an Error share one cause chain.
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::NoSystemRoots() {
  Error e;
  e.kind_ = Kind::kNoSystemRoots;
  e.message_ = "x509: failed to load system roots and no roots provided";
  return e;
}

std::string Error::Message() const {
  if (kind_ != Kind::kRequest) return message_;
  std::string text = op_;
  text += ' ';
  text += RedactUrlPassword(url_);
  text += ": ";
  // A cause that is itself a request error expands the same way, so nested requests read from the
  // outermost inwards.
  if (cause_) text += cause_->Message();
  return text;
}

std::string SystemMessage(int errnoValue) {
  return AsciiLower(std::strerror(errnoValue));
}

Error FileOpError(std::string_view word, std::string_view path, int errnoValue) {
  return FileOpError(word, path, SystemMessage(errnoValue));
}

Error FileOpError(std::string_view word, std::string_view path, std::string_view message) {
  std::string text(word);
  text += ' ';
  text += path;
  text += ": ";
  text += message;
  return Error::Text(std::move(text));
}

}  // namespace orvane
