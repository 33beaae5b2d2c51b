#pragma once
#include <string>

#include "script/Location.h"
#include "script/Token.h"

namespace orv::script {

// Turns one source text into tokens. Identifiers keep their spelling; keywords are matched without
// regard to case. Directives ({$...} and (*$...*)) come out as Directive tokens for the preprocessor.
class Lexer {
 public:
  Lexer(std::string text, int32_t file, Diagnostics& diag);
  Token next();

 private:
  char peek(size_t k = 0) const { return pos_ + k < src_.size() ? src_[pos_ + k] : '\0'; }
  void advance();
  bool skipSpaceAndComments(Token& directive);
  Token lexNumber(Loc start);
  Token lexString(Loc start);
  void err(const Loc& l, const std::string& msg) { diag_.error(l, msg); }

  std::string src_;
  size_t pos_ = 0;
  int32_t file_;
  int32_t line_ = 1;
  int32_t col_ = 1;
  Diagnostics& diag_;
};

}  // namespace orv::script
