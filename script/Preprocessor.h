#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/Lexer.h"

namespace orv::script {

// Sits between the lexer and the parser: follows {$I file} / {$INCLUDE file} into included texts,
// does conditional compilation ({$DEFINE}, {$UNDEF}, {$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF}) and hands
// every other directive of the compiled text to the directive callback.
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
  bool conditional(const std::string& word, const std::string& arg, const Token& t);
  bool skipping() const { return !conds_.empty() && !conds_.back().active; }

  struct Cond {
    bool active;  // this branch is compiled
    bool outer;   // the enclosing text is compiled
    bool seenElse = false;
    Loc loc;
  };

  Diagnostics& diag_;
  IncludeFn include_;
  DirectiveFn directive_;
  std::vector<std::unique_ptr<Lexer>> stack_;
  std::vector<std::string> names_;  // include chain, to refuse recursive includes
  std::vector<Cond> conds_;
  std::set<std::string> defines_;  // upper case
};

}  // namespace orv::script
