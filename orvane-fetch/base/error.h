#pragma once
// Error value returned beside every result that can fail: empty on success, otherwise a message,
// and for a failed request the structure operation / URL / cause that DoGet inspects.

#include <memory>
#include <string>
#include <string_view>

namespace orvane {

class Error {
 public:
  // Tags for the few errors that code (not people) has to recognise.
  enum class Kind { kNone, kPlain, kRequest, kNoSystemRoots };

  Error() = default;  // success

  static Error Text(std::string message);
  // A request error: its text is op + " " + url (password left out) + ": " + cause.
  static Error Request(std::string op, std::string url, Error cause);
  // The HTTPS client's distinct error for "nothing to verify the server's certificate against".
  static Error NoSystemRoots();

  bool ok() const { return kind_ == Kind::kNone; }
  explicit operator bool() const { return !ok(); }  // true when this is a failure
  Kind kind() const { return kind_; }

  std::string Message() const;

  bool IsRequest() const { return kind_ == Kind::kRequest; }
  const std::string& Op() const { return op_; }
  const std::string& Url() const { return url_; }
  // The cause of a request error; nullptr for every other error.
  const Error* Cause() const { return cause_.get(); }

 private:
  Kind kind_ = Kind::kNone;
  std::string message_;
  std::string op_;
  std::string url_;
  std::shared_ptr<const Error> cause_;
};

// A value together with the Error of the operation that produced it.
template <typename T>
struct Result {
  T value{};
  Error error;
};

// File-operation errors, made in one place: word + " " + path + ": " + the system's message in
// lower case ("open out/x.zip: no such file or directory").
Error FileOpError(std::string_view word, std::string_view path, int errnoValue);
Error FileOpError(std::string_view word, std::string_view path, std::string_view message);
// The system's message for an errno value, lower-cased ("is a directory").
std::string SystemMessage(int errnoValue);

}  // namespace orvane
