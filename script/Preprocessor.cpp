/*
 * Turns a source text into the parser's token stream. next pulls tokens from the innermost lexer
 * of an include stack, handles directive tokens itself, and drops tokens of branches that
 * conditional compilation switches off. An include pushes a lexer and its shown name, and the end
 * of that file pops both. start clears all state and must come before next.
 */
#include "script/Preprocessor.h"

#include <algorithm>

namespace orv::script {

namespace {
// Counts the lexers on the stack, the main text included, so at most 31 includes can be nested.
constexpr size_t kMaxIncludeDepth = 32;

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}
}  // namespace

Preprocessor::Preprocessor(Diagnostics& diag, IncludeFn inc, DirectiveFn dir)
    : diag_(diag), include_(std::move(inc)), directive_(std::move(dir)) {}

void Preprocessor::start(std::string text, int32_t file) {
  stack_.clear();
  names_.clear();
  conds_.clear();
  defines_.clear();
  stack_.push_back(std::make_unique<Lexer>(std::move(text), file, diag_));
  // Seeds the include chain with the main file's name, so a main file that includes itself is
  // refused as recursive.
  names_.push_back(diag_.files[size_t(file)]);
}

Token Preprocessor::next() {
  while (!stack_.empty()) {
    Token t = stack_.back()->next();
    if (t.kind == Tok::Directive) {
      directive(t);
      continue;
    }
    // The end of an included file resumes the file that included it; that Eof is never returned.
    if (t.kind == Tok::Eof && stack_.size() > 1) {
      stack_.pop_back();
      names_.pop_back();
      continue;
    }
    // At the main text's end, unclosed conditionals are reported once, at the innermost opening,
    // and dropped, so the Eof is returned even when a branch was off.
    if (t.kind == Tok::Eof && !conds_.empty()) {
      diag_.error(conds_.back().loc, "Missing {$ENDIF}");
      conds_.clear();
    }
    if (skipping() && t.kind != Tok::Eof) continue;
    return t;
  }
  return Token{};
}

void Preprocessor::directive(const Token& t) {
  std::string body = trim(t.text);
  size_t n = 0;
  while (n < body.size() && (std::isalnum((unsigned char)body[n]) || body[n] == '_')) ++n;
  std::string word = lower(body.substr(0, n));
  std::string arg = trim(body.substr(n));
  // Conditionals are handled even in skipped text so that nesting stays balanced; any other
  // directive in skipped text is ignored.
  if (conditional(word, arg, t) || skipping()) return;
  bool isInclude = (word == "include") || (word == "i" && !arg.empty() && arg[0] != '+' && arg[0] != '-');
  if (word == "i" && !isInclude) return;  // {$I+} / {$I-}: an I/O-check switch, nothing to do
  if (!isInclude) {
    if (directive_ && !directive_(body)) diag_.error(t.loc, "Unknown directive: '" + body + "'");
    return;
  }
  // One pair of matching quotes is removed: 'inc.pas' becomes inc.pas.
  if (arg.size() >= 2 && (arg.front() == '\'' || arg.front() == '"') && arg.back() == arg.front()) arg = arg.substr(1, arg.size() - 2);
  if (arg.empty()) {
    diag_.error(t.loc, "File name expected in include directive");
    return;
  }
  if (stack_.size() >= kMaxIncludeDepth) {
    diag_.error(t.loc, "Include files nested too deeply: '" + arg + "'");
    return;
  }
  std::string text, shown, error;
  if (!include_ || !include_(arg, text, shown, error)) {
    diag_.error(t.loc, error.empty() ? "File not found: '" + arg + "'" : error);
    return;
  }
  // Compared by shown name along the current chain only, so a file may be included again after it
  // has ended.
  if (std::find(names_.begin(), names_.end(), shown) != names_.end()) {
    diag_.error(t.loc, "Recursive include of '" + arg + "'");
    return;
  }
  int32_t id = diag_.addFile(shown);
  stack_.push_back(std::make_unique<Lexer>(std::move(text), id, diag_));
  names_.push_back(shown);
}

// The conditional-compilation directives; false for any other directive.
bool Preprocessor::conditional(const std::string& word, const std::string& arg, const Token& t) {
  // Only the first word of the argument counts, upper-cased to match defines_.
  std::string sym = arg.substr(0, arg.find_first_of(" \t\r\n"));
  for (auto& c : sym) c = char(std::toupper((unsigned char)c));
  bool on = !skipping();
  if (word == "ifdef" || word == "ifndef") {
    if (sym.empty()) diag_.error(t.loc, "Symbol expected in {$" + word + "}");
    bool has = defines_.count(sym) > 0;
    // Inside a skipped branch a new conditional starts with active and outer both false.
    conds_.push_back({on && (word == "ifdef" ? has : !has), on, false, t.loc});
    return true;
  }
  if (word == "else") {
    if (conds_.empty() || conds_.back().seenElse) {
      diag_.error(t.loc, "Misplaced {$ELSE}");
      return true;
    }
    Cond& c = conds_.back();
    c.seenElse = true;
    // The branch flips only when the enclosing text is compiled; with outer false, {$ELSE} leaves
    // active false.
    c.active = c.outer && !c.active;
    return true;
  }
  if (word == "endif" || word == "ifend") {
    if (conds_.empty())
      diag_.error(t.loc, "Misplaced {$ENDIF}");
    else
      conds_.pop_back();
    return true;
  }
  if (word == "define" || word == "undef") {
    if (!on) return true;
    if (sym.empty())
      diag_.error(t.loc, "Symbol expected in {$" + word + "}");
    else if (word == "define")
      defines_.insert(sym);
    else
      defines_.erase(sym);
    return true;
  }
  return false;
}

}  // namespace orv::script
