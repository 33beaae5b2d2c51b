#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv::script {

// Every token, node and error carries where it came from. `file` indexes the compile's file table.
struct Loc {
  int32_t file = 0;
  int32_t line = 0;
  int32_t col = 0;
};

struct Diagnostic {
  Loc loc;
  std::string text;  // the full message, with file name and position
};

// Collects compile errors in order. Errors at a position already reported are dropped, so one
// fault never gives two messages.
class Diagnostics {
 public:
  std::vector<std::string> files;  // file table: module names and file paths
  std::vector<Diagnostic> errors;
  static constexpr size_t kMaxErrors = 100;

  int32_t addFile(const std::string& name) {
    files.push_back(name);
    return int32_t(files.size() - 1);
  }
  std::string where(const Loc& l) const {
    std::string f = l.file >= 0 && size_t(l.file) < files.size() ? files[size_t(l.file)] : std::string("?");
    return f + "(" + std::to_string(l.line) + ":" + std::to_string(l.col) + ")";
  }
  void error(const Loc& l, const std::string& msg) {
    if (errors.size() >= kMaxErrors) return;  // a hostile text could otherwise make millions
    for (const auto& e : errors)
      if (e.loc.file == l.file && e.loc.line == l.line && e.loc.col == l.col) return;
    errors.push_back({l, where(l) + ": " + msg});
  }
  size_t count() const { return errors.size(); }
};

}  // namespace orv::script
