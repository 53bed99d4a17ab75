#include "base/json_value.h"

#include <type_traits>

namespace orvane::json {

// Lists of values grow by moving, never by copying whole subtrees.
static_assert(std::is_nothrow_move_constructible_v<Value>);

namespace {

bool IsNonEmptyContainer(const Value& value) {
  return (value.IsArray() && !value.AsArray().empty()) ||
         (value.IsObject() && !value.AsObject().empty());
}

}  // namespace

Value::~Value() {
  if (HasNestedContainer()) ReleaseNested();
}

bool Value::HasNestedContainer() const {
  if (const auto* array = std::get_if<Array>(&data_)) {
    for (const Value& element : *array) {
      if (IsNonEmptyContainer(element)) return true;
    }
  } else if (const auto* object = std::get_if<Object>(&data_)) {
    for (const auto& member : *object) {
      if (IsNonEmptyContainer(member.second)) return true;
    }
  }
  return false;
}

void Value::ReleaseNested() noexcept {
  // Every container moved to `pending` is emptied of its own containers before it is
  // destroyed, so no destructor below this one ever finds more than one level to free.
  std::vector<Value> pending;
  const auto takeChildren = [&pending](Value& value) {
    if (auto* array = std::get_if<Array>(&value.data_)) {
      for (Value& element : *array) {
        if (IsNonEmptyContainer(element)) pending.push_back(std::move(element));
      }
      array->clear();
    } else if (auto* object = std::get_if<Object>(&value.data_)) {
      for (auto& member : *object) {
        if (IsNonEmptyContainer(member.second)) pending.push_back(std::move(member.second));
      }
      object->clear();
    }
  };
  takeChildren(*this);
  while (!pending.empty()) {
    Value value = std::move(pending.back());
    pending.pop_back();
    takeChildren(value);
  }
}

}  // namespace orvane::json
