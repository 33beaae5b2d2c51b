#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/Lexer.h"

namespace orv::script {

// Sits between the lexer and the parser: follows {$I file} / {$INCLUDE file} into included texts and
// hands every other directive to the directive callback.
class Preprocessor {
 public:
  // Finds an include: fills text and the name shown in messages; false with `error` set otherwise.
  using IncludeFn = std::function<bool(const std::string& name, std::string& text, std::string& shownName, std::string& error)>;
  // Accepts or refuses a directive the engine does not know.
  using DirectiveFn = std::function<bool(const std::string& directive)>;

  Preprocessor(Diagnostics& diag, IncludeFn inc, DirectiveFn dir);
  void start(std::string text, int32_t file);
  Token next();

 private:
  void directive(const Token& t);

  Diagnostics& diag_;
  IncludeFn include_;
  DirectiveFn directive_;
  std::vector<std::unique_ptr<Lexer>> stack_;
  std::vector<std::string> names_;  // include chain, to refuse recursive includes
};

}  // namespace orv::script
