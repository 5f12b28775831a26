// A small JSON value for the command line's one result object: null, bool,
// integer, string, array and object with keys kept in insertion order, and
// its serialisation.
//
// Guarantees: Serialize() always gives valid JSON. Strings are escaped
// (quote, backslash, every control character); valid UTF-8 passes through,
// and bytes that are not valid UTF-8 become U+FFFD, so no input text can
// break the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fq::cli {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  JsonValue() = default;
  static JsonValue Bool(bool value);
  static JsonValue Number(std::int64_t value);
  static JsonValue String(std::string value);
  static JsonValue Array();
  static JsonValue Object();

  // Arrays: appends. Objects: sets `key`, replacing an earlier value.
  JsonValue& Append(JsonValue value);
  JsonValue& Set(const std::string& key, JsonValue value);

  Kind kind() const { return kind_; }
  // The member `key` of an object; nullptr when absent.
  const JsonValue* Find(std::string_view key) const;
  const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
  const std::vector<JsonValue>& items() const { return items_; }
  const std::string& text() const { return text_; }
  std::int64_t number() const { return number_; }
  bool boolean() const { return bool_; }

  std::string Serialize() const;

 private:
  void SerializeTo(std::string& out) const;

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::int64_t number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// `text` as a JSON string literal with its quotes.
std::string JsonQuote(std::string_view text);

}  // namespace fq::cli
