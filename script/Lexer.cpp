/*
 * Turns source text into tokens one call at a time: next skips blanks and comments, hands back
 * {$...} directives as tokens, then reads identifiers and keywords case-insensitively, numbers,
 * strings and symbols. advance keeps the line and column of every token. Errors go to Diagnostics
 * and lexing goes on, so one pass can report several. tokName gives token names for messages.
 */
#include "script/Lexer.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace orv::script {

namespace {

const std::unordered_map<std::string, Tok>& keywords() {
  // Keys are lowercase; next lowercases a word before looking it up.
  static const std::unordered_map<std::string, Tok> k = {
      {"and", Tok::KwAnd},
      {"array", Tok::KwArray},
      {"as", Tok::KwAs},
      {"begin", Tok::KwBegin},
      {"case", Tok::KwCase},
      {"class", Tok::KwClass},
      {"const", Tok::KwConst},
      {"constructor", Tok::KwConstructor},
      {"destructor", Tok::KwDestructor},
      {"div", Tok::KwDiv},
      {"do", Tok::KwDo},
      {"downto", Tok::KwDownto},
      {"else", Tok::KwElse},
      {"end", Tok::KwEnd},
      {"except", Tok::KwExcept},
      {"finalization", Tok::KwFinalization},
      {"finally", Tok::KwFinally},
      {"for", Tok::KwFor},
      {"function", Tok::KwFunction},
      {"goto", Tok::KwGoto},
      {"if", Tok::KwIf},
      {"implementation", Tok::KwImplementation},
      {"in", Tok::KwIn},
      {"inherited", Tok::KwInherited},
      {"initialization", Tok::KwInitialization},
      {"interface", Tok::KwInterface},
      {"is", Tok::KwIs},
      {"label", Tok::KwLabel},
      {"mod", Tok::KwMod},
      {"nil", Tok::KwNil},
      {"not", Tok::KwNot},
      {"of", Tok::KwOf},
      {"or", Tok::KwOr},
      {"packed", Tok::KwPacked},
      {"procedure", Tok::KwProcedure},
      {"program", Tok::KwProgram},
      {"property", Tok::KwProperty},
      {"raise", Tok::KwRaise},
      {"record", Tok::KwRecord},
      {"repeat", Tok::KwRepeat},
      {"resourcestring", Tok::KwResourcestring},
      {"set", Tok::KwSet},
      {"shl", Tok::KwShl},
      {"shr", Tok::KwShr},
      {"string", Tok::KwString},
      {"then", Tok::KwThen},
      {"to", Tok::KwTo},
      {"try", Tok::KwTry},
      {"type", Tok::KwType},
      {"unit", Tok::KwUnit},
      {"until", Tok::KwUntil},
      {"uses", Tok::KwUses},
      {"var", Tok::KwVar},
      {"while", Tok::KwWhile},
      {"with", Tok::KwWith},
      {"xor", Tok::KwXor},
  };
  return k;
}

// Bytes from 0x80 up count as letters, so a UTF-8 encoded letter is read into an identifier whole.
bool isIdStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (unsigned char)c >= 0x80; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only valid after isHex: c | 0x20 lowercases A to F, so 'B' gives 'b' and then 11.
int hexVal(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// cp must be at most 0x10FFFF. 0xE9 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

const char* tokName(Tok t) {
  switch (t) {
    case Tok::Eof: return "end of file";
    case Tok::Ident: return "identifier";
    case Tok::Int: return "integer";
    case Tok::Real: return "real number";
    case Tok::Str: return "string";
    case Tok::Directive: return "directive";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Gt: return "'>'";
    case Tok::Le: return "'<='";
    case Tok::Ge: return "'>='";
    case Tok::Assign: return "':='";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBrack: return "'['";
    case Tok::RBrack: return "']'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Colon: return "':'";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::Caret: return "'^'";
    case Tok::At: return "'@'";
    default: break;
  }
  // Keywords are found by a linear search; the text lives in a per-thread buffer that the next
  // keyword name on the same thread overwrites.
  for (const auto& [name, kw] : keywords())
    if (kw == t) {
      static thread_local std::string buf;
      buf = "'" + name + "'";
      return buf.c_str();
    }
  return "token";
}

Lexer::Lexer(std::string text, int32_t file, Diagnostics& diag) : src_(std::move(text)), file_(file), diag_(diag) {}

void Lexer::advance() {
  if (pos_ >= src_.size()) return;
  char c = src_[pos_++];
  if (c == '\n') {
    ++line_;
    col_ = 1;
  } else if ((unsigned char)c < 0x80 || (unsigned char)c >= 0xC0) {
    ++col_;  // columns count characters, not UTF-8 continuation bytes
  }
}

// Skips blanks and comments. Returns true when a directive was read into `directive`.
bool Lexer::skipSpaceAndComments(Token& directive) {
  // Comments do not nest: the first closer of the same kind ends one, so "{ a { b }" ends at the
  // only brace.
  for (;;) {
    char c = peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      advance();
    } else if (c == '/' && peek(1) == '/') {
      while (pos_ < src_.size() && peek() != '\n') advance();
    } else if (c == '{' || (c == '(' && peek(1) == '*')) {
      Loc start{file_, line_, col_};
      bool brace = c == '{';
      advance();
      if (!brace) advance();
      bool isDir = peek() == '$';
      // The directive body excludes the dollar sign and the closer.
      size_t bodyStart = pos_ + (isDir ? 1 : 0);
      size_t bodyEnd = std::string::npos;
      while (pos_ < src_.size()) {
        if (brace && peek() == '}') {
          bodyEnd = pos_;
          advance();
          break;
        }
        if (!brace && peek() == '*' && peek(1) == ')') {
          bodyEnd = pos_;
          advance();
          advance();
          break;
        }
        advance();
      }
      if (bodyEnd == std::string::npos) {
        err(start, "Unterminated comment");
        // An unterminated comment leaves the position at the end, so the caller then produces the
        // end token.
        return false;
      }
      if (isDir) {
        directive.kind = Tok::Directive;
        directive.loc = start;
        directive.text = src_.substr(bodyStart, bodyEnd - bodyStart);
        return true;
      }
    } else {
      return false;
    }
  }
}

Token Lexer::next() {
  Token t;
  if (skipSpaceAndComments(t)) return t;
  t.loc = Loc{file_, line_, col_};
  // At the end of the text the token keeps the kind it was constructed with.
  if (pos_ >= src_.size()) return t;
  char c = peek();
  if (isIdStart(c)) {
    size_t b = pos_;
    while (pos_ < src_.size() && (isIdStart(peek()) || isDigit(peek()))) advance();
    t.text = src_.substr(b, pos_ - b);
    std::string low = t.text;
    for (auto& ch : low) ch = char(std::tolower((unsigned char)ch));
    auto it = keywords().find(low);
    t.kind = it == keywords().end() ? Tok::Ident : it->second;
    return t;
  }
  // A dollar sign followed by a hex digit is a hex number; a lone dollar sign falls to the illegal
  // character case.
  if (isDigit(c) || (c == '$' && isHex(peek(1)))) return lexNumber(t.loc);
  if (c == '\'' || c == '#') return lexString(t.loc);
  advance();
  switch (c) {
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '=': t.kind = Tok::Eq; break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBrack; break;
    case ']': t.kind = Tok::RBrack; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semi; break;
    case '^': t.kind = Tok::Caret; break;
    case '@': t.kind = Tok::At; break;
    case '<':
      if (peek() == '>') {
        advance();
        t.kind = Tok::Ne;
      } else if (peek() == '=') {
        advance();
        t.kind = Tok::Le;
      } else
        t.kind = Tok::Lt;
      break;
    case '>':
      if (peek() == '=') {
        advance();
        t.kind = Tok::Ge;
      } else
        t.kind = Tok::Gt;
      break;
    case ':':
      if (peek() == '=') {
        advance();
        t.kind = Tok::Assign;
      } else
        t.kind = Tok::Colon;
      break;
    case '.':
      if (peek() == '.') {
        advance();
        t.kind = Tok::DotDot;
      } else if (peek() == ')') {
        advance();
        // ".)" reads as a closing bracket.
        t.kind = Tok::RBrack;
      } else
        t.kind = Tok::Dot;
      break;
    default:
      // Characters that cannot be printed are shown as #code; the character is skipped and the
      // next token is returned instead.
      err(t.loc, std::string("Illegal character in input file: '") +
                     (std::isprint((unsigned char)c) ? std::string(1, c) : "#" + std::to_string((unsigned char)c)) + "'");
      return next();
  }
  return t;
}

Token Lexer::lexNumber(Loc start) {
  Token t;
  t.loc = start;
  t.kind = Tok::Int;
  if (peek() == '$') {
    advance();
    uint64_t v = 0;
    bool overflow = false;
    while (isHex(peek())) {
      // v >> 60 is nonzero when the next digit would push v past 64 bits; the value still wraps,
      // and 16 digits fit.
      if (v >> 60) overflow = true;
      v = v * 16 + uint64_t(hexVal(peek()));
      advance();
    }
    if (overflow) err(start, "Integer constant too large");
    // Values from 0x8000000000000000 up come out negative.
    t.ival = int64_t(v);
    return t;
  }
  size_t b = pos_;
  while (isDigit(peek())) advance();
  bool real = false;
  // A dot counts only when a digit follows it, so "1..5" reads as 1, '..', 5.
  if (peek() == '.' && isDigit(peek(1))) {
    real = true;
    advance();
    while (isDigit(peek())) advance();
  }
  // An exponent needs a digit after its optional sign, so in "1e" the 'e' is left for the next
  // token.
  if ((peek() == 'e' || peek() == 'E') && (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
    real = true;
    advance();
    if (peek() == '+' || peek() == '-') advance();
    while (isDigit(peek())) advance();
  }
  std::string txt = src_.substr(b, pos_ - b);
  if (real) {
    t.kind = Tok::Real;
    t.rval = std::strtod(txt.c_str(), nullptr);
    t.text = txt;
    return t;
  }
  uint64_t v = 0;
  bool overflow = false;
  for (char ch : txt) {
    uint64_t d = uint64_t(ch - '0');
    // Checks before multiplying: 18446744073709551616 sets overflow.
    if (v > (UINT64_MAX - d) / 10) overflow = true;
    v = v * 10 + d;
  }
  // Integers above INT64_MAX, such as 9223372036854775808, become real tokens.
  if (overflow || v > uint64_t(INT64_MAX)) {
    t.kind = Tok::Real;
    t.rval = std::strtod(txt.c_str(), nullptr);
    return t;
  }
  t.ival = int64_t(v);
  return t;
}

// 'abc', '' inside quotes, #13, #$0A, in any sequence without blanks between them.
Token Lexer::lexString(Loc start) {
  Token t;
  t.loc = start;
  t.kind = Tok::Str;
  for (;;) {
    if (peek() == '\'') {
      advance();
      for (;;) {
        // A newline inside quotes ends the token with an error and the text read so far.
        if (pos_ >= src_.size() || peek() == '\n' || peek() == '\r') {
          err(start, "Unterminated string");
          return t;
        }
        if (peek() == '\'') {
          if (peek(1) == '\'') {
            t.text += '\'';
            advance();
            advance();
            continue;
          }
          advance();
          break;
        }
        t.text += peek();
        advance();
      }
    } else if (peek() == '#') {
      Loc l{file_, line_, col_};
      advance();
      uint32_t v = 0;
      bool any = false;
      if (peek() == '$') {
        advance();
        while (isHex(peek())) {
          // Digits stop adding once v passes 0x1000000, so a huge code cannot wrap back into
          // range: #99999999 stays too large and becomes '?'.
          if (v < 0x1000000) v = v * 16 + uint32_t(hexVal(peek()));
          any = true;
          advance();
        }
      } else {
        while (isDigit(peek())) {
          if (v < 0x1000000) v = v * 10 + uint32_t(peek() - '0');
          any = true;
          advance();
        }
      }
      if (!any) {
        err(l, "Character code expected after '#'");
        return t;
      }
      if (v > 0x10FFFF) {
        err(l, "Character code out of range");
        v = '?';
      }
      // Codes below 256 are added as one raw byte, not as UTF-8: #233 gives the byte 0xE9, while
      // #$100 gives two UTF-8 bytes.
      if (v < 256)
        t.text += char(v);
      else
        appendUtf8(t.text, v);
    } else {
      return t;
    }
  }
}

}  // namespace orv::script
