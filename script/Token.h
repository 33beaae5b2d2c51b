/*
 * Declares the lexer's vocabulary: a one-byte kind for each literal form, directive, symbol and
 * reserved word. It also declares the token record, which carries its kind, its source location,
 * its text and the numeric value of a number literal. tokName gives a kind's printable name.
 */
#pragma once
#include <cstdint>
#include <string>

#include "script/Location.h"

namespace orv::script {

// Literal kinds and Directive come first, then the symbols, then the keywords in alphabetical
// order.
enum class Tok : uint8_t {
  Eof,
  Ident,
  Int,
  Real,
  Str,
  Directive,
  // symbols
  Plus,
  Minus,
  Star,
  Slash,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Assign,
  LParen,
  RParen,
  LBrack,
  RBrack,
  Comma,
  Semi,
  Colon,
  Dot,
  DotDot,
  Caret,
  At,
  // keywords
  KwAnd,
  KwArray,
  KwAs,
  KwBegin,
  KwCase,
  KwClass,
  KwConst,
  KwConstructor,
  KwDestructor,
  KwDiv,
  KwDo,
  KwDownto,
  KwElse,
  KwEnd,
  KwExcept,
  KwFinalization,
  KwFinally,
  KwFor,
  KwFunction,
  KwGoto,
  KwIf,
  KwImplementation,
  KwIn,
  KwInherited,
  KwInitialization,
  KwInterface,
  KwIs,
  KwLabel,
  KwMod,
  KwNil,
  KwNot,
  KwOf,
  KwOr,
  KwPacked,
  KwProcedure,
  KwProgram,
  KwProperty,
  KwRaise,
  KwRecord,
  KwRepeat,
  KwResourcestring,
  KwSet,
  KwShl,
  KwShr,
  KwString,
  KwThen,
  KwTo,
  KwTry,
  KwType,
  KwUnit,
  KwUntil,
  KwUses,
  KwVar,
  KwWhile,
  KwWith,
  KwXor,
};

struct Token {
  Tok kind = Tok::Eof;
  Loc loc;
  std::string text;  // identifier as written, string literal bytes, directive body
  // Holds the value of an Int token, while rval holds that of a Real token.
  int64_t ival = 0;
  double rval = 0;
};

const char* tokName(Tok t);

}  // namespace orv::script
