#pragma once
// A decoded JSON value: absent (null), bool, number (double), text, list or object.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::json {

class Value;
using Array = std::vector<Value>;
// Ordered by key so that printing an object is stable; the tool gives member order no meaning.
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  Value() = default;  // the absent value (JSON null)
  explicit Value(bool b) : data_(b) {}
  explicit Value(double d) : data_(d) {}
  explicit Value(std::string s) : data_(std::move(s)) {}
  explicit Value(const char* s) : data_(std::string(s)) {}
  explicit Value(Array a) : data_(std::move(a)) {}
  explicit Value(Object o) : data_(std::move(o)) {}

  Value(const Value&) = default;
  Value(Value&&) = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) = default;
  // Takes nested lists and objects apart with a work list rather than by recursion, so that a
  // deeply nested document cannot exhaust the stack when it goes away.
  ~Value();

  bool IsNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool IsBool() const { return std::holds_alternative<bool>(data_); }
  bool IsNumber() const { return std::holds_alternative<double>(data_); }
  bool IsString() const { return std::holds_alternative<std::string>(data_); }
  bool IsArray() const { return std::holds_alternative<Array>(data_); }
  bool IsObject() const { return std::holds_alternative<Object>(data_); }

  bool AsBool() const { return std::get<bool>(data_); }
  double AsNumber() const { return std::get<double>(data_); }
  const std::string& AsString() const { return std::get<std::string>(data_); }
  const Array& AsArray() const { return std::get<Array>(data_); }
  const Object& AsObject() const { return std::get<Object>(data_); }
  Array& AsArray() { return std::get<Array>(data_); }
  Object& AsObject() { return std::get<Object>(data_); }

  // The member `key` of an object; nullptr when absent or when this is not an object.
  const Value* Find(std::string_view key) const {
    const auto* object = std::get_if<Object>(&data_);
    if (object == nullptr) return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  // True when this is a list or object holding a non-empty list or object.
  bool HasNestedContainer() const;
  void ReleaseNested() noexcept;

  std::variant<std::monostate, bool, double, std::string, Array, Object> data_;
};

}  // namespace orvane::json
