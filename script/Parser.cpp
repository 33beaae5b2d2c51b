/*
 * Parses a Pascal-style program or unit into an AST, and also parses the short declaration texts
 * used to register routines, properties, aliases and types. tok(k) fills a lookahead deque from
 * the preprocessor only as far as it is asked, and take() removes the front token and counts it.
 * fail() throws ParseError, which is caught at declaration and member boundaries, where sync()
 * skips the broken text. unsupported() and too deep nesting throw TooDeep instead, which only
 * parseModule and the *Text entry points catch, so that error ends the parse. DepthGuard counts
 * recursion through depth_.
 */
#include "script/Parser.h"

#include <cctype>
#include <cstring>

namespace orv::script {

namespace {
// Compares case-insensitively. Different lengths give false before any character is compared, so
// "vir" never matches "virtual".
bool ieq(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Words that isDirectiveWord recognises. Constant and type declarations skip them before ';', and
// parseDirectives reads them after a routine header.
const char* const kDirectives[] = {"forward",  "virtual",   "override", "abstract", "overload", "reintroduce", "stdcall", "cdecl",
                                   "register", "pascal",    "safecall", "static",   "inline",   "external",    "dynamic", "deprecated",
                                   "platform", "assembler", "far",      "near",     "export",   "final",       "message", "varargs"};

// Only identifier tokens can match, and the match ignores case, so "Virtual" and "VIRTUAL" both
// count.
bool isDirectiveWord(const Token& t) {
  if (t.kind != Tok::Ident) return false;
  for (const char* d : kDirectives)
    if (ieq(t.text, d)) return true;
  return false;
}
}  // namespace

Parser::DepthGuard::DepthGuard(Parser& parser) : p(parser) {
  // The count goes up before the test, so kMaxNesting levels are allowed and the next one ends the
  // parse.
  if (++p.depth_ > kMaxNesting) p.tooDeep();
}

// Too deep nesting ends the parse: recovering inside it would only report the same fault again.
void Parser::tooDeep() { unsupported("Nesting too deep"); }

// A construct the language here lacks ends the parse with one message naming it: the text after it
// would only give follow-on errors.
void Parser::unsupported(const std::string& what) {
  // The error is reported at the current token. TooDeep is not a ParseError, so the local recovery
  // points let it pass.
  error(tok().loc, what);
  throw TooDeep{};
}

Parser::Parser(Preprocessor& pp, Diagnostics& diag) : pp_(pp), diag_(diag) {}

const Token& Parser::tok(size_t k) {
  while (la_.size() <= k) la_.push_back(pp_.next());
  return la_[k];
}

Token Parser::take() {
  // Makes sure the front token exists. consumed_ lets parseStmtList tell whether a statement took
  // any tokens.
  tok();
  ++consumed_;
  Token t = std::move(la_.front());
  la_.pop_front();
  return t;
}

// Matches the contextual keywords the lexer returns as identifiers, such as "read" or "threadvar",
// ignoring case.
bool Parser::isWord(const char* w, size_t k) { return tok(k).kind == Tok::Ident && ieq(tok(k).text, w); }

bool Parser::accept(Tok t) {
  if (!is(t)) return false;
  take();
  return true;
}

void Parser::error(const Loc& l, const std::string& msg) {
  // A second message at exactly the same location is dropped. This happens when sync() stops at a
  // token and an enclosing rule then fails on that same token.
  if (l.file == lastError_.file && l.line == lastError_.line && l.col == lastError_.col) return;
  lastError_ = l;
  // A syntax error just after a lexical one (an unterminated string, say) follows from it.
  if (diag_.count() > seenErrors_) {
    const Loc& lex = diag_.errors.back().loc;
    seenErrors_ = diag_.count();
    if (lex.file == l.file && l.line - lex.line <= 1) return;
  }
  diag_.error(l, msg);
  seenErrors_ = diag_.count();
}

void Parser::fail(const std::string& msg) {
  // Reports at the current token, then unwinds to the nearest ParseError handler.
  error(tok().loc, msg);
  throw ParseError{};
}

void Parser::failExpected(const char* what) {
  const Token& t = tok();
  // An identifier is named by its text in the message, for example "identifier 'foo' found". Any
  // other token is named by its kind.
  std::string found = t.kind == Tok::Ident ? "identifier '" + t.text + "'" : std::string(tokName(t.kind));
  fail(std::string(what) + " expected but " + found + " found");
}

Token Parser::expect(Tok t) {
  // Returns the consumed token, so callers can keep its loc or text.
  if (!is(t)) failExpected(tokName(t));
  return take();
}

std::string Parser::expectIdent() {
  if (!is(Tok::Ident)) failExpected("Identifier");
  return take().text;
}

// Skips to the end of the broken statement or declaration.
void Parser::sync() {
  // Counts the block openers skipped, so that a ';' or 'end' inside them does not stop the skip.
  // For "( begin a; b end ; y", the ';' after a is passed over, the 'end' brings the depth back to
  // 0, and the ';' after it is consumed, leaving y.
  int depth = 0;
  for (;;) {
    switch (tok().kind) {
      case Tok::Eof: return;
      // Only a ';' at depth 0 is consumed. The tokens below are left in place, so the enclosing
      // rule can match them.
      case Tok::Semi:
        if (depth == 0) {
          take();
          return;
        }
        break;
      case Tok::KwBegin:
      case Tok::KwTry:
      case Tok::KwCase:
      case Tok::KwRepeat:
      case Tok::KwRecord: ++depth; break;
      case Tok::KwEnd:
      case Tok::KwUntil:
        if (depth == 0) return;
        --depth;
        break;
      case Tok::KwExcept:
      case Tok::KwFinally:
      case Tok::KwImplementation:
      case Tok::KwInitialization:
      case Tok::KwFinalization:
        if (depth == 0) return;
        break;
      default: break;
    }
    take();
  }
}

// ---------- modules ----------

std::unique_ptr<AstModule> Parser::parseModule() {
  // Everything runs inside one try block. On ParseError or TooDeep the module is returned as
  // filled so far, and its errors are already reported.
  auto m = std::make_unique<AstModule>();
  m->loc = tok().loc;
  try {
    if (is(Tok::KwUnit)) {
      m->isUnit = true;
      take();
      // A unit without a name (the shared-unit template has one) takes the module's name.
      if (is(Tok::Ident)) {
        m->name = expectIdent();
        while (accept(Tok::Dot)) m->name += "." + expectIdent();
        expect(Tok::Semi);
      }
      // 'interface' is optional. Declarations in the interface part are parsed without routine
      // bodies.
      accept(Tok::KwInterface);
      if (is(Tok::KwUses)) parseUses(m->uses);
      parseDecls(m->iface, true);
      if (!is(Tok::KwImplementation)) failExpected("'implementation'");
      take();
      if (is(Tok::KwUses)) parseUses(m->implUses);
      parseDecls(m->impl, false);
      // 'initialization' or 'begin' opens the unit's start-up code. A finalization part is read
      // only after it, and the statement list stops at either keyword.
      if (is(Tok::KwInitialization) || is(Tok::KwBegin)) {
        Loc l = take().loc;
        m->init = std::make_unique<AstStmt>();
        m->init->k = SK::Compound;
        m->init->loc = l;
        parseStmtList(m->init->body, {Tok::KwFinalization, Tok::KwEnd});
        if (is(Tok::KwFinalization)) {
          Loc fl = take().loc;
          m->fin = std::make_unique<AstStmt>();
          m->fin->k = SK::Compound;
          m->fin->loc = fl;
          parseStmtList(m->fin->body, {Tok::KwEnd});
        }
      }
      expect(Tok::KwEnd);
      expect(Tok::Dot);
      return m;
    }
    if (accept(Tok::KwProgram)) {
      m->name = expectIdent();
      // A program parameter list such as (input, output) is skipped token by token and not stored.
      if (accept(Tok::LParen)) {
        while (!is(Tok::RParen) && !is(Tok::Eof)) take();
        expect(Tok::RParen);
      }
      expect(Tok::Semi);
    }
    if (is(Tok::KwUses)) parseUses(m->uses);
    parseDecls(m->impl, false);
    if (!is(Tok::KwBegin)) failExpected("'begin'");
    // A program's main block is kept in init, the same field a unit's start-up code uses.
    m->init = parseCompound();
    expect(Tok::Dot);
  } catch (ParseError&) {
  } catch (TooDeep&) {
  }
  return m;
}

void Parser::parseUses(std::vector<AstUse>& out) {
  // The current token is 'uses'. Callers check for it before calling.
  take();  // uses
  // An empty list ("uses" followed directly by a declaration) is accepted: the shared-unit template has one.
  if (!is(Tok::Ident)) {
    accept(Tok::Semi);
    return;
  }
  for (;;) {
    AstUse u;
    u.loc = tok().loc;
    // Names may be dotted, as in A.B.C. An optional "in 'file'" must be a string token.
    u.name = expectIdent();
    while (accept(Tok::Dot)) u.name += "." + expectIdent();
    if (accept(Tok::KwIn)) u.inFile = expect(Tok::Str).text;
    out.push_back(std::move(u));
    if (!accept(Tok::Comma)) break;
  }
  expect(Tok::Semi);
}

void Parser::parseDecls(AstDecls& out, bool interfacePart) {
  // Reads sections until a token that cannot start a declaration, and returns with that token
  // unconsumed (begin, implementation, end and so on).
  for (;;) {
    try {
      switch (tok().kind) {
        case Tok::KwConst:
        case Tok::KwResourcestring:
          take();
          parseConstSection(out);
          continue;
        case Tok::KwVar:
          take();
          parseVarSection(out);
          continue;
        case Tok::KwType:
          take();
          parseTypeSection(out);
          continue;
        case Tok::KwLabel:
          // Labels are reported without throwing, and the label section is skipped.
          error(tok().loc, "Labels are not supported");
          sync();
          continue;
        case Tok::KwProcedure:
        case Tok::KwFunction:
        case Tok::KwConstructor:
        case Tok::KwDestructor:
        case Tok::KwClass: {
          // A 'class' not followed by procedure or function does not start a routine here, so the
          // declaration part ends.
          if (is(Tok::KwClass) && !(is(Tok::KwProcedure, 1) || is(Tok::KwFunction, 1))) return;
          AstDecl d;
          d.k = DK::Routine;
          d.loc = tok().loc;
          d.routine = parseRoutineHeader(false);
          // Bodies are read only in the implementation part, and never for forward or external
          // routines, whose declarations end at the header.
          if (!interfacePart && !d.routine->isForward && !d.routine->isExternal) parseRoutineBody(*d.routine);
          out.items.push_back(std::move(d));
          continue;
        }
        default:
          // threadvar is read as an ordinary var section.
          if (isWord("threadvar")) {
            take();
            parseVarSection(out);
            continue;
          }
          return;
      }
    } catch (ParseError&) {
      // An error in any section or routine is caught here. After sync(), the loop resumes with the
      // next declaration.
      sync();
    }
  }
}

void Parser::parseConstSection(AstDecls& out) {
  // Each constant has one name. A type after ':' makes it a typed constant, whose value may be a
  // parenthesised array or record. An untyped constant takes a plain expression.
  while (is(Tok::Ident)) {
    AstDecl d;
    d.k = DK::Const;
    d.loc = tok().loc;
    d.names.push_back(take().text);
    if (accept(Tok::Colon)) d.type = parseType();
    expect(Tok::Eq);
    d.value = d.type ? parseTypedConstValue() : parseExpr();
    while (isDirectiveWord(tok())) take();
    expect(Tok::Semi);
    out.items.push_back(std::move(d));
  }
}

// Whether the parentheses starting here hold a whole value: not when an operator follows the closing
// one, as in (1 + 2) * 3.
bool Parser::parenthesisedValue() {
  // Looks ahead without consuming anything. "(1, 2);" gives true, because ';' follows the matching
  // ')'. "(1 + 2) * 3" gives false, because '*' follows it. Running into Eof first gives true, so
  // the list path then reports the missing ')'.
  size_t depth = 0, k = 0;
  for (;; ++k) {
    Tok t = tok(k).kind;
    if (t == Tok::Eof) return true;
    if (t == Tok::LParen)
      ++depth;
    else if (t == Tok::RParen && --depth == 0)
      break;
  }
  const Token& next = tok(k + 1);
  return next.kind == Tok::Semi || next.kind == Tok::Comma || next.kind == Tok::RParen || next.kind == Tok::Eof || isDirectiveWord(next);
}

// A typed constant's value: an expression, a list of values in parentheses (an array's elements), or
// `field: value` pairs in parentheses (a record's fields); lists and records nest.
ExprP Parser::parseTypedConstValue() {
  DepthGuard g(*this);
  // "()" and parentheses followed by an operator are read as ordinary expressions.
  if (!is(Tok::LParen) || is(Tok::RParen, 1) || !parenthesisedValue()) return parseExpr();
  auto e = std::make_unique<AstExpr>();
  e->k = EK::SetCons;
  e->loc = take().loc;
  // An identifier followed by ':' marks a record value. For example, "(X: 1; Y: 2)" gives op 2
  // with two FieldInit children. A list of values gives op 1. Both use a SetCons node.
  if (is(Tok::Ident) && is(Tok::Colon, 1)) {
    e->op = 2;
    while (is(Tok::Ident)) {
      auto f = std::make_unique<AstExpr>();
      f->k = EK::FieldInit;
      f->loc = tok().loc;
      f->name = take().text;
      expect(Tok::Colon);
      f->a = parseTypedConstValue();
      e->args.push_back(std::move(f));
      // Pairs are separated by ';'. A ';' before ')' is accepted, because the loop also stops when
      // no identifier follows.
      if (!accept(Tok::Semi)) break;
    }
  } else {
    e->op = 1;
    for (;;) {
      e->args.push_back(parseTypedConstValue());
      if (!accept(Tok::Comma)) break;
    }
  }
  expect(Tok::RParen);
  return e;
}

void Parser::parseVarSection(AstDecls& out) {
  // Several names share one type and an optional initial value. Each declaration has its own try
  // block, so an error loses only that declaration.
  while (is(Tok::Ident)) {
    try {
      AstDecl d;
      d.k = DK::Var;
      d.loc = tok().loc;
      d.names.push_back(take().text);
      while (accept(Tok::Comma)) d.names.push_back(expectIdent());
      expect(Tok::Colon);
      d.type = parseType();
      if (accept(Tok::Eq)) d.value = parseTypedConstValue();
      expect(Tok::Semi);
      out.items.push_back(std::move(d));
    } catch (ParseError&) {
      sync();
    }
  }
}

void Parser::parseTypeSection(AstDecls& out) {
  while (is(Tok::Ident)) {
    try {
      AstDecl d;
      d.k = DK::Type;
      d.loc = tok().loc;
      d.names.push_back(take().text);
      expect(Tok::Eq);
      // This is a quoted use of the existing comment's wording elsewhere; here the optional 'type'
      // keyword is consumed and the result is built as a plain alias.
      accept(Tok::KwType);  // "type X = type Integer": a distinct copy, treated as an alias
      d.type = parseType();
      while (isDirectiveWord(tok())) take();
      expect(Tok::Semi);
      out.items.push_back(std::move(d));
    } catch (ParseError&) {
      sync();
    }
  }
}

// Outside a class, "TFoo.Bar" splits into className and name. Inside a class, a dot is not taken
// as a qualifier.
std::unique_ptr<AstRoutine> Parser::parseRoutineHeader(bool inClass) {
  DepthGuard g(*this);
  auto r = std::make_unique<AstRoutine>();
  r->loc = tok().loc;
  if (accept(Tok::KwClass)) r->isClassMethod = true;
  // The keyword token is taken unchecked, and any token other than function, constructor or
  // destructor gives a procedure.
  Tok kind = take().kind;
  r->kind = kind == Tok::KwFunction      ? RK::Function
            : kind == Tok::KwConstructor ? RK::Constructor
            : kind == Tok::KwDestructor  ? RK::Destructor
                                         : RK::Procedure;
  // The location moves to the routine's name, replacing the keyword's location.
  r->loc = tok().loc;
  r->name = expectIdent();
  if (!inClass && accept(Tok::Dot)) {
    r->className = r->name;
    r->name = expectIdent();
  }
  if (accept(Tok::LParen)) parseParams(r->params, Tok::RParen);
  if (accept(Tok::Colon)) {
    r->result = parseType();
    // A result type makes the routine a function, whatever keyword began it.
    r->kind = RK::Function;
  }
  // At Eof the ';' may be missing, so a registration text can end right after the header.
  if (!is(Tok::Eof)) expect(Tok::Semi);
  parseDirectives(*r);
  return r;
}

void Parser::parseDirectives(AstRoutine& r) {
  // Each directive may be followed by ';'. Without one, the loop ends. "virtual; abstract;" sets
  // both flags. Directives without their own case (stdcall, inline and others) are consumed and
  // ignored.
  while (isDirectiveWord(tok())) {
    std::string w = take().text;
    if (ieq(w, "forward"))
      r.isForward = true;
    else if (ieq(w, "virtual") || ieq(w, "dynamic"))
      r.isVirtual = true;
    else if (ieq(w, "override"))
      r.isOverride = true;
    else if (ieq(w, "abstract"))
      r.isAbstract = true;
    else if (ieq(w, "overload"))
      r.isOverload = true;
    else if (ieq(w, "external")) {
      r.isExternal = true;
      while (!is(Tok::Semi) && !is(Tok::Eof)) take();
    } else if (ieq(w, "message")) {
      // The message number is parsed and then dropped.
      parseExpr();
    }
    if (!accept(Tok::Semi)) break;
  }
}

void Parser::parseRoutineBody(AstRoutine& r) {
  DepthGuard g(*this);  // routines nest through their declaration parts
  r.decls = std::make_unique<AstDecls>();
  // Local declarations, including nested routines, come before the 'begin'.
  parseDecls(*r.decls, false);
  if (!is(Tok::KwBegin)) failExpected("'begin'");
  r.body = parseCompound();
  r.hasBody = true;
  expect(Tok::Semi);
}

void Parser::parseParams(std::vector<AstParam>& out, Tok close) {
  // close is ')' for routine parameters and ']' for property indexes. An empty list is accepted.
  if (accept(close)) return;
  for (;;) {
    AstParam p;
    p.loc = tok().loc;
    if (accept(Tok::KwConst))
      p.mode = ParamMode::Const;
    else if (accept(Tok::KwVar))
      p.mode = ParamMode::Var;
    else if (isWord("out") && is(Tok::Ident, 1)) {
      take();
      p.mode = ParamMode::Out;
    }
    p.loc = tok().loc;
    p.names.push_back(expectIdent());
    while (accept(Tok::Comma)) p.names.push_back(expectIdent());
    if (accept(Tok::Colon)) {
      // "array of T" is an open array, and "array of const" sets ofConst in place of an element
      // type.
      if (is(Tok::KwArray) && is(Tok::KwOf, 1)) {
        Loc l = take().loc;
        take();
        auto t = std::make_unique<AstType>();
        t->k = TK2::Array;
        t->loc = l;
        t->openArray = true;
        if (accept(Tok::KwConst))
          t->ofConst = true;
        else
          t->elem = parseType();
        p.type = std::move(t);
      } else {
        p.type = parseType();
      }
      if (accept(Tok::Eq)) p.def = parseExpr();
    } else if (p.mode == ParamMode::Value) {
      failExpected("':'");
    }
    out.push_back(std::move(p));
    if (accept(Tok::Semi)) continue;
    expect(close);
    return;
  }
}

std::vector<std::string> Parser::parseQualifiedName() {
  std::vector<std::string> q;
  q.push_back(expectIdent());
  // A dot not followed by an identifier is left in place for the caller.
  while (is(Tok::Dot) && is(Tok::Ident, 1)) {
    take();
    q.push_back(take().text);
  }
  return q;
}

TypeP Parser::parseType() {
  DepthGuard g(*this);
  auto t = std::make_unique<AstType>();
  t->loc = tok().loc;
  // 'packed' is accepted and has no effect on the result.
  accept(Tok::KwPacked);
  if (is(Tok::KwInterface) || isWord("dispinterface")) unsupported("Interfaces are not supported");
  switch (tok().kind) {
    case Tok::KwString:
      take();
      t->k = TK2::String;
      if (accept(Tok::LBrack)) {
        t->hi = parseExpr();
        expect(Tok::RBrack);
      }
      return t;
    case Tok::LParen:
      take();
      t->k = TK2::Enum;
      for (;;) {
        t->enumNames.push_back(expectIdent());
        // An enum value without '= expr' stores null, so enumNames and enumValues stay the same
        // length.
        t->enumValues.push_back(accept(Tok::Eq) ? parseExpr() : nullptr);
        if (!accept(Tok::Comma)) break;
      }
      expect(Tok::RParen);
      return t;
    case Tok::KwSet:
      take();
      expect(Tok::KwOf);
      t->k = TK2::Set;
      t->elem = parseType();
      return t;
    case Tok::KwArray:
      take();
      t->k = TK2::Array;
      if (accept(Tok::LBrack)) {
        for (;;) {
          // Each dimension is read as a type: a named type or a subrange.
          t->dims.push_back(parseType());
          if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RBrack);
      }
      expect(Tok::KwOf);
      if (accept(Tok::KwConst))
        t->ofConst = true;
      else
        t->elem = parseType();
      return t;
    case Tok::KwRecord:
      take();
      t->k = TK2::Record;
      parseRecordBody(*t);
      return t;
    case Tok::KwClass: take(); return parseClassType(t->loc);
    case Tok::Caret:
      take();
      t->k = TK2::Pointer;
      t->qname = parseQualifiedName();
      return t;
    case Tok::KwProcedure:
    case Tok::KwFunction: {
      t->k = TK2::ProcType;
      t->proc = std::make_unique<AstRoutine>();
      bool fn = take().kind == Tok::KwFunction;
      t->proc->kind = fn ? RK::Function : RK::Procedure;
      if (accept(Tok::LParen)) parseParams(t->proc->params, Tok::RParen);
      if (fn) {
        expect(Tok::Colon);
        t->proc->result = parseType();
      }
      if (accept(Tok::KwOf)) {
        if (!isWord("object")) failExpected("'object'");
        take();
        t->ofObject = true;
      }
      return t;
    }
    case Tok::Ident:
      // A name followed by '..', or written as "A.B" followed by '..', is the low bound of a
      // subrange.
      if (!is(Tok::DotDot, 1) && !(is(Tok::Dot, 1) && is(Tok::Ident, 2) && is(Tok::DotDot, 3))) {
        bool simple = true;
        // A name followed by an operator is the start of a constant expression of a subrange.
        for (size_t k = 1;; k += 2) {
          if (!is(Tok::Dot, k)) {
            Tok n = tok(k).kind;
            simple = !(n == Tok::Plus || n == Tok::Minus || n == Tok::Star || n == Tok::LParen);
            break;
          }
          if (!is(Tok::Ident, k + 1)) break;
        }
        if (simple) {
          t->k = TK2::Named;
          t->qname = parseQualifiedName();
          return t;
        }
      }
      [[fallthrough]];
    default:
      t->k = TK2::Subrange;
      // Bounds are read with parseSimple, so no comparison operator is taken into a bound.
      t->lo = parseSimple();
      expect(Tok::DotDot);
      t->hi = parseSimple();
      return t;
  }
}

TypeP Parser::parseClassType(Loc loc) {
  auto t = std::make_unique<AstType>();
  t->loc = loc;
  // "class of T" is a class reference type, with no body.
  if (accept(Tok::KwOf)) {
    t->k = TK2::ClassRef;
    t->qname = parseQualifiedName();
    return t;
  }
  t->k = TK2::Class;
  t->cls = std::make_unique<AstClassBody>();
  // 'abstract' and 'sealed' are consumed and not recorded.
  if (isWord("abstract") || isWord("sealed")) take();
  // "class;" is a forward declaration, with no body and no 'end'.
  if (is(Tok::Semi)) {
    t->cls->forward = true;
    return t;
  }
  if (accept(Tok::LParen)) {
    for (;;) {
      auto q = parseQualifiedName();
      std::string n;
      // Dotted parent names are joined back into one string, as in "A.B".
      for (auto& p : q) n += (n.empty() ? "" : ".") + p;
      t->cls->parents.push_back(n);
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::RParen);
    if (is(Tok::Semi)) return t;  // TFoo = class(TBar);
  }
  for (;;) {
    // Visibility words are skipped, so members keep no visibility.
    if (isWord("private") || isWord("protected") || isWord("public") || isWord("published") || isWord("strict") || isWord("automated")) {
      take();
      continue;
    }
    if (is(Tok::KwClass) && is(Tok::KwVar, 1)) unsupported("Class variables are not supported");
    if (is(Tok::KwProcedure) || is(Tok::KwFunction) || is(Tok::KwConstructor) || is(Tok::KwDestructor) ||
        (is(Tok::KwClass) && (is(Tok::KwProcedure, 1) || is(Tok::KwFunction, 1)))) {
      try {
        // Methods are headers only. Their bodies come later as TFoo.Bar routines in the
        // implementation part.
        t->cls->methods.push_back(parseRoutineHeader(true));
      } catch (ParseError&) {
        sync();
      }
      continue;
    }
    if (is(Tok::KwProperty) || (is(Tok::KwClass) && is(Tok::KwProperty, 1))) {
      // "class property" is stored as an ordinary property.
      accept(Tok::KwClass);
      try {
        t->cls->props.push_back(parseProperty());
      } catch (ParseError&) {
        sync();
      }
      continue;
    }
    if (accept(Tok::KwVar)) continue;
    if (is(Tok::Ident)) {
      try {
        parseFieldList(t->cls->fields, true);
      } catch (ParseError&) {
        sync();
      }
      continue;
    }
    // Any other token ends the member list, and that token must be 'end'.
    break;
  }
  expect(Tok::KwEnd);
  return t;
}

// Fields, then (in any order) visibility sections, more fields, methods and properties; the methods
// and properties go into a class body of the record.
void Parser::parseRecordBody(AstType& t) {
  // The class body is created only when the first method or property appears, so a record with
  // fields only keeps cls null.
  auto members = [&t]() -> AstClassBody& {
    if (!t.cls) t.cls = std::make_unique<AstClassBody>();
    return *t.cls;
  };
  for (;;) {
    if (isWord("private") || isWord("protected") || isWord("public") || isWord("published") || isWord("strict")) {
      take();
      continue;
    }
    // Variant parts are a ParseError, which can be recovered from. Operator overloading and class
    // variables end the whole parse.
    if (is(Tok::KwCase)) fail("Variant records are not supported");
    if (is(Tok::KwClass) && isWord("operator", 1)) unsupported("Operator overloading is not supported");
    if (is(Tok::KwClass) && is(Tok::KwVar, 1)) unsupported("Class variables are not supported");
    if (is(Tok::KwProcedure) || is(Tok::KwFunction) || is(Tok::KwConstructor) || is(Tok::KwDestructor) ||
        (is(Tok::KwClass) && (is(Tok::KwProcedure, 1) || is(Tok::KwFunction, 1)))) {
      try {
        members().methods.push_back(parseRoutineHeader(true));
      } catch (ParseError&) {
        sync();
      }
      continue;
    }
    if (is(Tok::KwProperty)) {
      try {
        members().props.push_back(parseProperty());
      } catch (ParseError&) {
        sync();
      }
      continue;
    }
    if (accept(Tok::KwVar)) continue;
    if (is(Tok::Ident)) {
      // Unlike in a class, a field error here is not caught, so it goes up to the enclosing
      // declaration's handler.
      parseFieldList(t.fields, true);
      continue;
    }
    break;
  }
  expect(Tok::KwEnd);
}

void Parser::parseFieldList(std::vector<AstField>& out, bool inClass) {
  while (is(Tok::Ident)) {
    // A visibility word stops the field list, so the member loop can consume it.
    if (inClass && (isWord("private") || isWord("protected") || isWord("public") || isWord("published") || isWord("strict"))) return;
    AstField f;
    f.loc = tok().loc;
    f.names.push_back(take().text);
    while (accept(Tok::Comma)) f.names.push_back(expectIdent());
    expect(Tok::Colon);
    f.type = parseType();
    out.push_back(std::move(f));
    // Field groups are separated by ';'. A group without a ';' after it ends the list.
    if (!accept(Tok::Semi)) break;
  }
  if (!inClass && is(Tok::KwCase)) fail("Variant records are not supported");
}

AstProperty Parser::parseProperty() {
  expect(Tok::KwProperty);
  AstProperty p;
  p.loc = tok().loc;
  p.name = expectIdent();
  // Index parameters are written in brackets, as in "property Items[i: Integer]".
  if (accept(Tok::LBrack)) parseParams(p.index, Tok::RBrack);
  // The type is optional.
  if (accept(Tok::Colon)) p.type = parseType();
  for (;;) {
    if (isWord("read")) {
      take();
      p.read = expectIdent();
      while (accept(Tok::Dot)) p.read += "." + expectIdent();
    } else if (isWord("write")) {
      take();
      p.write = expectIdent();
      while (accept(Tok::Dot)) p.write += "." + expectIdent();
    } else if (isWord("index")) {
      take();
      p.indexValue = parseExpr();
    } else if (isWord("stored") || isWord("implements")) {
      take();
      // The stored and implements arguments are parsed and then dropped.
      parseExpr();
    } else if (isWord("default")) {
      take();
      // A default value before the ';' is parsed and then dropped. "default" with no value leaves
      // the ';' for the check below.
      if (!is(Tok::Semi)) parseExpr();
    } else if (isWord("nodefault"))
      take();
    else
      break;
  }
  if (!is(Tok::Eof)) expect(Tok::Semi);
  // "default;" after the property's own ';' marks the default array property. For example,
  // "property Items[i: Integer]: T read Get; default;" sets isDefault.
  if (isWord("default") && is(Tok::Semi, 1)) {
    take();
    take();
    p.isDefault = true;
  }
  return p;
}

// ---------- registration texts ----------

bool Parser::atEnd() { return is(Tok::Eof); }

std::unique_ptr<AstRoutine> Parser::parseHeaderText() {
  try {
    if (!(is(Tok::KwProcedure) || is(Tok::KwFunction) || is(Tok::KwConstructor) || is(Tok::KwDestructor) || is(Tok::KwClass)))
      failExpected("'procedure' or 'function'");
    // The whole text must be one header. Trailing tokens or any error give null, and the message
    // is already reported.
    auto r = parseRoutineHeader(true);
    if (!is(Tok::Eof)) failExpected("End of declaration");
    return r;
  } catch (ParseError&) {
    return nullptr;
  } catch (TooDeep&) {
    return nullptr;
  }
}

std::optional<AstProperty> Parser::parsePropertyText() {
  try {
    AstProperty p = parseProperty();
    if (!is(Tok::Eof)) failExpected("End of declaration");
    return p;
  } catch (ParseError&) {
    return std::nullopt;
  } catch (TooDeep&) {
    return std::nullopt;
  }
}

std::optional<std::pair<std::string, TypeP>> Parser::parseAliasText() {
  try {
    std::string name = expectIdent();
    // Either ':' or '=' separates the name from the type.
    if (!accept(Tok::Colon)) expect(Tok::Eq);
    TypeP t = parseType();
    // A trailing ';' is optional.
    accept(Tok::Semi);
    if (!is(Tok::Eof)) failExpected("End of declaration");
    return std::make_pair(std::move(name), std::move(t));
  } catch (ParseError&) {
    return std::nullopt;
  } catch (TooDeep&) {
    return std::nullopt;
  }
}

TypeP Parser::parseTypeText() {
  try {
    TypeP t = parseType();
    accept(Tok::Semi);
    if (!is(Tok::Eof)) failExpected("End of declaration");
    return t;
  } catch (ParseError&) {
    return nullptr;
  } catch (TooDeep&) {
    return nullptr;
  }
}

}  // namespace orv::script
