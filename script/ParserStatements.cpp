// The parser's statements and expressions.
#include "script/Parser.h"

namespace orv::script {

// ---------- statements ----------

StmtP Parser::parseCompound() {
  auto s = std::make_unique<AstStmt>();
  s->k = SK::Compound;
  // The block's location is the location of 'begin'.
  s->loc = expect(Tok::KwBegin).loc;
  parseStmtList(s->body, {Tok::KwEnd});
  expect(Tok::KwEnd);
  return s;
}

void Parser::parseStmtList(std::vector<StmtP>& out, std::initializer_list<Tok> stops) {
  // None of the stop tokens is consumed. The caller expects whichever one ended the list.
  auto atStop = [&] {
    for (Tok t : stops)
      if (is(t)) return true;
    return is(Tok::Eof);
  };
  while (!atStop()) {
    size_t before = consumed_;
    struct Progress {  // a statement that consumed nothing would loop forever: skip its token
      Parser& p;
      size_t before;
      // Runs after every iteration, including the continue below. For example, a stray 'except'
      // inside begin..end parses as an empty statement, the ';' check fails and sync() stops at
      // 'except' at once. Without this skip, the loop would then never move forward.
      ~Progress() {
        if (p.consumed_ == before && !p.is(Tok::Eof)) p.take();
      }
    };
    Progress progress{*this, before};
    try {
      out.push_back(parseStatement());
    } catch (ParseError&) {
      sync();
      continue;
    }
    // Statements are separated by ';'. An empty statement before a ';' or a stop token is allowed.
    if (accept(Tok::Semi)) continue;
    if (atStop()) break;
    // A missing ';' between two statements: report it and go on as if it were there.
    const Token& t = tok();
    // Reported without throwing, so the list goes on.
    error(t.loc, std::string("';' expected but ") + (t.kind == Tok::Ident ? "identifier '" + t.text + "'" : tokName(t.kind)) + " found");
    // If the token can start a statement, parsing continues from it. For "a := 1 b := 2", the
    // error is reported at b and "b := 2" is still parsed. Any other token is skipped with sync().
    if (t.kind != Tok::Ident && t.kind != Tok::KwBegin && t.kind != Tok::KwIf && t.kind != Tok::KwFor && t.kind != Tok::KwWhile &&
        t.kind != Tok::KwRepeat && t.kind != Tok::KwCase && t.kind != Tok::KwTry && t.kind != Tok::KwWith && t.kind != Tok::KwRaise &&
        t.kind != Tok::KwInherited)
      sync();
  }
}

StmtP Parser::parseStatement() {
  DepthGuard g(*this);
  auto s = std::make_unique<AstStmt>();
  s->loc = tok().loc;
  switch (tok().kind) {
    case Tok::KwBegin: return parseCompound();
    // These tokens can follow an empty statement. They give an empty statement without being
    // consumed, as in "begin end" or "if c then else x".
    case Tok::Semi:
    case Tok::KwEnd:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
    case Tok::KwElse: s->k = SK::Empty; return s;
    case Tok::KwIf:
      take();
      s->k = SK::If;
      s->a = parseExpr();
      expect(Tok::KwThen);
      s->s1 = parseStatement();
      // The nested statement is parsed first, so an else goes with the nearest if.
      if (accept(Tok::KwElse)) s->s2 = parseStatement();
      return s;
    case Tok::KwWhile:
      take();
      s->k = SK::While;
      s->a = parseExpr();
      expect(Tok::KwDo);
      s->s1 = parseStatement();
      return s;
    case Tok::KwRepeat:
      take();
      s->k = SK::Repeat;
      parseStmtList(s->body, {Tok::KwUntil});
      expect(Tok::KwUntil);
      s->a = parseExpr();
      return s;
    case Tok::KwFor:
      take();
      s->k = SK::For;
      s->a = std::make_unique<AstExpr>();
      s->a->k = EK::Name;
      s->a->loc = tok().loc;
      // The loop variable is a plain name only.
      s->a->name = expectIdent();
      if (is(Tok::KwIn)) fail("'for ... in' loops are not supported");
      expect(Tok::Assign);
      s->b = parseExpr();
      if (accept(Tok::KwDownto))
        s->downto = true;
      else
        expect(Tok::KwTo);
      s->c = parseExpr();
      expect(Tok::KwDo);
      s->s1 = parseStatement();
      return s;
    case Tok::KwCase: return parseCase();
    case Tok::KwTry: return parseTry();
    case Tok::KwWith:
      take();
      s->k = SK::With;
      for (;;) {
        s->withs.push_back(parseExpr());
        if (!accept(Tok::Comma)) break;
      }
      expect(Tok::KwDo);
      s->s1 = parseStatement();
      return s;
    case Tok::KwRaise:
      take();
      s->k = SK::Raise;
      // A bare "raise" comes before a token that ends a statement. In "raise E at Addr", the
      // address is parsed and then dropped.
      if (!is(Tok::Semi) && !is(Tok::KwEnd) && !is(Tok::KwElse) && !is(Tok::KwUntil) && !is(Tok::KwExcept) && !is(Tok::KwFinally)) {
        s->a = parseExpr();
        if (isWord("at")) {
          take();
          parseExpr();
        }
      }
      return s;
    case Tok::KwGoto: fail("'goto' is not supported");
    default: break;
  }
  // break, continue and exit are identifiers. Followed by ':=', they are assignments to a variable
  // of that name.
  if (isWord("break") && !is(Tok::Assign, 1)) {
    take();
    s->k = SK::Break;
    return s;
  }
  if (isWord("continue") && !is(Tok::Assign, 1)) {
    take();
    s->k = SK::Continue;
    return s;
  }
  if (isWord("exit") && !is(Tok::Assign, 1)) {
    take();
    s->k = SK::Exit;
    // "Exit(value)" stores the value. "Exit()" and "Exit" store none.
    if (accept(Tok::LParen)) {
      if (!is(Tok::RParen)) s->a = parseExpr();
      expect(Tok::RParen);
    }
    return s;
  }
  // The target is read with parseSimple, so an '=' is left unconsumed. That lets "x = 1" produce
  // the specific ':=' message instead of being read as a comparison used as a statement.
  ExprP e = parseSimple();
  if (accept(Tok::Assign)) {
    s->k = SK::Assign;
    s->a = std::move(e);
    s->b = parseExpr();
    return s;
  }
  if (is(Tok::Eq)) fail("':=' expected but '=' found");
  // Any other expression stands as a call statement, as in "Foo" or "Obj.Run(1)".
  s->k = SK::Call;
  s->a = std::move(e);
  return s;
}

StmtP Parser::parseCase() {
  auto s = std::make_unique<AstStmt>();
  s->k = SK::Case;
  s->loc = take().loc;
  s->a = parseExpr();
  expect(Tok::KwOf);
  while (!is(Tok::KwElse) && !is(Tok::KwEnd) && !is(Tok::Eof)) {
    AstCaseArm arm;
    for (;;) {
      // Each label is a value or a range. "1, 3..5: x" gives the pairs (1, null) and (3, 5).
      ExprP lo = parseExpr();
      ExprP hi;
      if (accept(Tok::DotDot)) hi = parseExpr();
      arm.labels.emplace_back(std::move(lo), std::move(hi));
      if (!accept(Tok::Comma)) break;
    }
    expect(Tok::Colon);
    arm.body = parseStatement();
    s->arms.push_back(std::move(arm));
    // Arms are separated by ';'. An arm without a ';' after it ends the list before 'else' or
    // 'end'.
    if (!accept(Tok::Semi)) break;
  }
  if (accept(Tok::KwElse)) {
    s->hasElse = true;
    parseStmtList(s->body2, {Tok::KwEnd});
  }
  expect(Tok::KwEnd);
  return s;
}

StmtP Parser::parseTry() {
  auto s = std::make_unique<AstStmt>();
  s->loc = take().loc;
  parseStmtList(s->body, {Tok::KwExcept, Tok::KwFinally, Tok::KwEnd});
  if (accept(Tok::KwFinally)) {
    s->k = SK::TryFinally;
    parseStmtList(s->body2, {Tok::KwEnd});
    expect(Tok::KwEnd);
    return s;
  }
  // With neither finally nor except after the body, this expect reports the error.
  expect(Tok::KwExcept);
  s->k = SK::TryExcept;
  if (isWord("on")) {
    while (isWord("on")) {
      AstHandler h;
      h.loc = take().loc;
      // The variable in "on E: EError do" is optional.
      if (is(Tok::Ident) && is(Tok::Colon, 1)) {
        h.var = take().text;
        take();
      }
      h.type = parseQualifiedName();
      expect(Tok::KwDo);
      h.body = parseStatement();
      s->handlers.push_back(std::move(h));
      if (!accept(Tok::Semi)) break;
    }
    if (accept(Tok::KwElse)) {
      s->hasElse = true;
      parseStmtList(s->body2, {Tok::KwEnd});
    }
  } else {
    s->hasElse = true;  // a bare except block handles everything
    parseStmtList(s->body2, {Tok::KwEnd});
  }
  expect(Tok::KwEnd);
  return s;
}

// ---------- expressions ----------

static ExprP binary(int op, Loc l, ExprP a, ExprP b) {
  // op holds the operator's token kind, cast to int.
  auto e = std::make_unique<AstExpr>();
  e->k = EK::Binary;
  e->op = op;
  e->loc = l;
  e->a = std::move(a);
  e->b = std::move(b);
  return e;
}

ExprP Parser::parseExpr() {
  DepthGuard g(*this);
  // This is the lowest precedence level: comparisons, 'in' and 'is'. It associates to the left, so
  // "a = b = c" becomes (a = b) = c.
  ExprP e = parseSimple();
  for (;;) {
    Tok t = tok().kind;
    if (t == Tok::Eq || t == Tok::Ne || t == Tok::Lt || t == Tok::Gt || t == Tok::Le || t == Tok::Ge || t == Tok::KwIn || t == Tok::KwIs) {
      Loc l = take().loc;
      e = binary(int(t), l, std::move(e), parseSimple());
    } else {
      return e;
    }
  }
}

ExprP Parser::parseSimple() {
  DepthGuard g(*this);
  // Adding operators, including or and xor, bind tighter than comparisons and looser than the
  // level below.
  ExprP e = parseTerm();
  for (;;) {
    Tok t = tok().kind;
    if (t == Tok::Plus || t == Tok::Minus || t == Tok::KwOr || t == Tok::KwXor) {
      Loc l = take().loc;
      e = binary(int(t), l, std::move(e), parseTerm());
    } else {
      return e;
    }
  }
}

ExprP Parser::parseTerm() {
  // Multiplying operators, including and, shl, shr and as. This level has no DepthGuard of its
  // own, because parseFactor and parseSimple around it count the depth.
  ExprP e = parseFactor();
  for (;;) {
    Tok t = tok().kind;
    if (t == Tok::Star || t == Tok::Slash || t == Tok::KwDiv || t == Tok::KwMod || t == Tok::KwAnd || t == Tok::KwShl || t == Tok::KwShr ||
        t == Tok::KwAs) {
      Loc l = take().loc;
      e = binary(int(t), l, std::move(e), parseFactor());
    } else {
      return e;
    }
  }
}

ExprP Parser::parseFactor() {
  DepthGuard g(*this);
  auto e = std::make_unique<AstExpr>();
  e->loc = tok().loc;
  switch (tok().kind) {
    case Tok::Int:
      e->k = EK::Int;
      e->ival = take().ival;
      return parsePostfix(std::move(e));
    case Tok::Real: {
      Token t = take();
      e->k = EK::Real;
      e->rval = t.rval;
      // A Real returns without postfix selectors, while Int and Str literals accept them.
      e->sval = t.text;  // the digits as written, which a Currency reads exactly
      return e;
    }
    case Tok::Str:
      e->k = EK::Str;
      e->sval = take().text;
      return parsePostfix(std::move(e));
    case Tok::KwNil:
      take();
      e->k = EK::Nil;
      return e;
    // 'string' is read as a name, so the postfix call in "string(x)" becomes a call.
    case Tok::KwString:
      e->k = EK::Name;
      e->name = take().text;
      return parsePostfix(std::move(e));
    case Tok::Ident:
      e->k = EK::Name;
      e->name = take().text;
      return parsePostfix(std::move(e));
    case Tok::LParen:
      take();
      e->k = EK::Paren;
      e->a = parseExpr();
      expect(Tok::RParen);
      return parsePostfix(std::move(e));
    case Tok::LBrack:
      take();
      e->k = EK::SetCons;
      if (!accept(Tok::RBrack)) {
        for (;;) {
          // In a set constructor, a range "a..b" becomes a Binary node whose operator is DotDot.
          ExprP lo = parseExpr();
          if (accept(Tok::DotDot)) {
            auto r = std::make_unique<AstExpr>();
            r->k = EK::Binary;
            r->op = int(Tok::DotDot);
            r->loc = lo->loc;
            r->a = std::move(lo);
            r->b = parseExpr();
            lo = std::move(r);
          }
          e->args.push_back(std::move(lo));
          if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RBrack);
      }
      return e;
    case Tok::KwNot:
    case Tok::Minus:
    case Tok::Plus: {
      // A unary operator applies to one factor. "-a * b" is (-a) * b, and "not a = b" is (not a) =
      // b.
      e->k = EK::Unary;
      e->op = int(take().kind);
      e->a = parseFactor();
      return e;
    }
    case Tok::At:
      take();
      e->k = EK::AddrOf;
      e->a = parseFactor();
      return e;
    case Tok::KwInherited:
      take();
      e->k = EK::Inherited;
      if (is(Tok::Ident)) e->name = take().text;
      return parsePostfix(std::move(e));
    // failExpected never returns, so no return is needed after it.
    default: failExpected("Expression");
  }
}

ExprP Parser::parsePostfix(ExprP e) {
  // Each selector nests the tree one level deeper, so a long chain counts like nesting.
  int saved = depth_;
  struct Restore {
    Parser& p;
    int depth;
    ~Restore() { p.depth_ = depth; }
  } restore{*this, saved};
  for (;;) {
    // "a.b[1]^" builds Deref(Index(Member(a, b), [1])), and each selector adds one level.
    if (++depth_ > kMaxNesting) tooDeep();
    if (is(Tok::Dot) && (is(Tok::Ident, 1) || is(Tok::KwString, 1))) {
      Loc l = take().loc;
      auto m = std::make_unique<AstExpr>();
      m->k = EK::Member;
      m->loc = l;
      m->name = take().text;
      m->a = std::move(e);
      e = std::move(m);
    } else if (is(Tok::LBrack)) {
      auto m = std::make_unique<AstExpr>();
      m->k = EK::Index;
      m->loc = take().loc;
      parseArgs(m->args, Tok::RBrack);
      m->a = std::move(e);
      e = std::move(m);
    } else if (is(Tok::LParen)) {
      auto m = std::make_unique<AstExpr>();
      m->k = EK::Call;
      m->loc = take().loc;
      // hasArgs tells "F()" apart from a plain "F".
      m->hasArgs = true;
      parseArgs(m->args, Tok::RParen);
      m->a = std::move(e);
      e = std::move(m);
    } else if (is(Tok::Caret)) {
      auto m = std::make_unique<AstExpr>();
      m->k = EK::Deref;
      m->loc = take().loc;
      m->a = std::move(e);
      e = std::move(m);
    } else {
      break;
    }
  }
  return e;
}

void Parser::parseArgs(std::vector<ExprP>& out, Tok close) {
  // An empty list ends here, leaving args empty.
  if (accept(close)) return;
  for (;;) {
    out.push_back(parseExpr());
    if (is(Tok::Colon)) {  // Str-style width specifiers are not supported
      fail("Format specifiers are not supported here");
    }
    if (!accept(Tok::Comma)) break;
  }
  expect(close);
}

}  // namespace orv::script
