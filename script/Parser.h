#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "script/Ast.h"
#include "script/Preprocessor.h"

namespace orv::script {

// Recursive-descent parser for programs, units and the declaration texts of host registrations.
// After a syntax error it skips to the next statement or declaration, so that each real error is
// reported once.
class Parser {
 public:
  Parser(Preprocessor& pp, Diagnostics& diag);

  std::unique_ptr<AstModule> parseModule();

  // Registration texts. Each returns null/empty after reporting an error.
  std::unique_ptr<AstRoutine> parseHeaderText();                  // "function F(a: T): R; stdcall;"
  std::optional<AstProperty> parsePropertyText();                 // "property P[i: T]: T read G write S;"
  std::optional<std::pair<std::string, TypeP>> parseAliasText();  // "Name:Type" or "Name = Type"
  TypeP parseTypeText();                                          // "Type"
  bool atEnd();

 private:
  struct ParseError {};
  struct TooDeep {};  // ends the whole parse
  [[noreturn]] void tooDeep();
  [[noreturn]] void unsupported(const std::string& what);

  const Token& tok(size_t k = 0);
  Token take();
  bool is(Tok t, size_t k = 0) { return tok(k).kind == t; }
  bool isWord(const char* w, size_t k = 0);
  bool accept(Tok t);
  Token expect(Tok t);
  std::string expectIdent();
  [[noreturn]] void fail(const std::string& msg);
  [[noreturn]] void failExpected(const char* what);
  void error(const Loc& l, const std::string& msg);
  void sync();

  // Deep enough for any written program (an else-if chain of hundreds of branches), shallow enough
  // that the parser, the binder and the interpreter stay far from the end of the native stack.
  static constexpr int kMaxNesting = 500;
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser);
    ~DepthGuard() { --p.depth_; }
  };

  void parseUses(std::vector<AstUse>& out);
  void parseDecls(AstDecls& out, bool interfacePart);
  void parseConstSection(AstDecls& out);
  void parseVarSection(AstDecls& out);
  void parseTypeSection(AstDecls& out);
  std::unique_ptr<AstRoutine> parseRoutineHeader(bool inClass);
  void parseDirectives(AstRoutine& r);
  void parseRoutineBody(AstRoutine& r);
  void parseParams(std::vector<AstParam>& out, Tok close);
  TypeP parseType();
  TypeP parseClassType(Loc loc);
  void parseRecordBody(AstType& t);
  ExprP parseTypedConstValue();
  bool parenthesisedValue();
  void parseFieldList(std::vector<AstField>& out, bool inClass);
  AstProperty parseProperty();
  std::vector<std::string> parseQualifiedName();

  StmtP parseCompound();
  void parseStmtList(std::vector<StmtP>& out, std::initializer_list<Tok> stops);
  StmtP parseStatement();
  StmtP parseCase();
  StmtP parseTry();

  ExprP parseExpr();
  ExprP parseSimple();
  ExprP parseTerm();
  ExprP parseFactor();
  ExprP parsePostfix(ExprP e);
  void parseArgs(std::vector<ExprP>& out, Tok close);

  Preprocessor& pp_;
  Diagnostics& diag_;
  std::deque<Token> la_;
  int depth_ = 0;
  Loc lastError_{-1, -1, -1};
  size_t seenErrors_ = 0;
  size_t consumed_ = 0;
};

}  // namespace orv::script
