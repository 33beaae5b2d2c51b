#pragma once
// Reader of the text form-description format (.dfm): nested objects with their properties, the way
// a form unit of a script describes its window. The reader only builds the tree; what a class or a
// property means is left to whoever fills a form from it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::script {

struct FormObject;
struct FormItem;

struct FormValue {
  enum class Kind { Integer, Float, String, Ident, Set, List, Collection, Binary };
  Kind kind = Kind::Integer;
  int64_t integer = 0;
  double real = 0;
  std::string text;                  // String (UTF-8), Ident, Binary (the hex digits as written)
  std::vector<std::string> names;    // Set
  std::vector<FormValue> items;      // List
  std::vector<FormItem> collection;  // Collection
  int32_t line = 0, col = 0;
};

struct FormProperty {
  std::string name;  // dotted as written: Font.Name
  FormValue value;
  int32_t line = 0, col = 0;
};

struct FormItem {
  int64_t order = -1;  // the [n] after "item", -1 when absent
  std::vector<FormProperty> properties;
};

struct FormObject {
  enum class Kind { Object, Inherited, Inline };
  Kind kind = Kind::Object;
  std::string name;  // empty for an unnamed object
  std::string className;
  int64_t order = -1;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  int32_t line = 0, col = 0;

  const FormProperty* find(const std::string& prop) const;  // ASCII letters folded
};

// A malformed file: what() is "file(line:col): message".
class FormFileError : public std::runtime_error {
 public:
  FormFileError(const std::string& file, int32_t line, int32_t col, const std::string& msg);
  std::string file;
  int32_t line, col;
  std::string message;
};

// Parses one form description; text is UTF-8 (see readTextFile). file names the source in errors.
FormObject parseFormText(const std::string& text, const std::string& file);
// Reads and parses a file; a file that cannot be read is a FormFileError at 0:0.
FormObject readFormFile(const std::string& path);

}  // namespace orv::script
