/*
 * Reads a form description by recursive descent. Reader keeps a byte cursor, the line number and
 * where that line starts, so every failure is a FormFileError that carries line:col. object,
 * property, value, str and number each consume their construct and the blanks after it, so the
 * next token is always at the cursor. Objects, lists and collection items carry a depth that is
 * checked against kMaxDepth. parseFormText runs one Reader over a text, and readFormFile loads the
 * file first.
 */
#include "script/FormFile.h"

#include <charconv>

#include "script/TextFile.h"

namespace orv::script {

namespace {

// Nesting of objects, lists and collections; deeper files are refused instead of exhausting the stack.
constexpr int kMaxDepth = 64;

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares ASCII letters case-insensitively and matches only when both strings end together, so
// "objects" is not "object".
bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return i == a.size() && !b[i];
}

// Writes the code point in 1 to 4 UTF-8 bytes; str has already refused surrogates and values above
// 0x10FFFF.
void appendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
}

class Reader {
 public:
  Reader(const std::string& text, const std::string& file) : s_(text), file_(file) {}

  FormObject document() {
    skip();
    FormObject o = object(0);
    skip();
    // Only blanks and comments may follow the root object's "end".
    if (p_ < s_.size()) fail("text after the last \"end\"");
    return o;
  }

 private:
  [[noreturn]] void fail(const std::string& msg) { throw FormFileError(file_, line_, col(), msg); }
  [[noreturn]] void failAt(int32_t l, int32_t c, const std::string& msg) { throw FormFileError(file_, l, c, msg); }
  int32_t col() const { return int32_t(p_ - lineStart_) + 1; }
  bool atEnd() const { return p_ >= s_.size(); }
  char cur() const { return atEnd() ? '\0' : s_[p_]; }

  // Only this step counts lines; other loops move p_ directly, and only over characters that
  // cannot be a newline. The cursor must not be at the end.
  void advance() {
    if (s_[p_] == '\n') {
      ++line_;
      lineStart_ = p_ + 1;
    }
    ++p_;
  }

  // Blanks and "//" comments up to the line's end.
  void skip() {
    while (!atEnd()) {
      char c = s_[p_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        advance();
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
        while (!atEnd() && s_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  std::string ident() {
    if (!isIdentStart(cur())) fail("identifier expected");
    size_t b = p_;
    while (!atEnd() && (isIdentStart(s_[p_]) || isDigit(s_[p_]))) ++p_;
    return s_.substr(b, p_ - b);
  }

  // Word at the cursor without consuming it.
  std::string peekWord() const {
    size_t q = p_;
    // An empty word matches no keyword, so callers can test the result directly.
    if (q >= s_.size() || !isIdentStart(s_[q])) return {};
    while (q < s_.size() && (isIdentStart(s_[q]) || isDigit(s_[q]))) ++q;
    return s_.substr(p_, q - p_);
  }

  void expect(char c) {
    if (cur() != c) fail(std::string("\"") + c + "\" expected");
    ++p_;
    skip();
  }

  int64_t order() {
    // "[n]" after a class name or "item"
    ++p_;
    skip();
    FormValue v = number();
    // A real or a hex number is accepted by number, but anything other than an integer is refused
    // at the number's position.
    if (v.kind != FormValue::Kind::Integer) failAt(v.line, v.col, "integer expected");
    skip();
    expect(']');
    return v.integer;
  }

  FormObject object(int depth) {
    if (depth > kMaxDepth) fail("objects nested too deeply");
    FormObject o;
    o.line = line_;
    o.col = col();
    std::string kw = peekWord();
    if (sameText(kw, "object")) {
      o.kind = FormObject::Kind::Object;
    } else if (sameText(kw, "inherited")) {
      o.kind = FormObject::Kind::Inherited;
    } else if (sameText(kw, "inline")) {
      o.kind = FormObject::Kind::Inline;
    } else {
      fail("\"object\" expected");
    }
    // The keyword is skipped without advance because a word holds no newline.
    p_ += kw.size();
    skip();
    std::string first = ident();
    skip();
    // "Name: Class" names the object; a lone identifier is the class of an unnamed object.
    if (cur() == ':') {
      ++p_;
      skip();
      o.name = first;
      o.className = ident();
      skip();
    } else {
      o.className = first;
    }
    if (cur() == '[') {
      o.order = order();
    }
    while (true) {
      skip();
      if (atEnd()) fail("\"end\" expected");
      std::string w = peekWord();
      // Whole words are compared, so a property named "EndX" is not taken for "end".
      if (sameText(w, "end")) {
        p_ += 3;
        return o;
      }
      // Children and properties may come in any mix; each list keeps its own order.
      if (sameText(w, "object") || sameText(w, "inherited") || sameText(w, "inline")) {
        o.children.push_back(object(depth + 1));
        continue;
      }
      o.properties.push_back(property(depth));
    }
  }

  FormProperty property(int depth) {
    FormProperty pr;
    pr.line = line_;
    pr.col = col();
    pr.name = ident();
    // The dotted parts are read with no skip, so no blank may stand around a dot.
    while (cur() == '.') {
      ++p_;
      pr.name += '.';
      pr.name += ident();
    }
    skip();
    expect('=');
    pr.value = value(depth);
    return pr;
  }

  FormValue value(int depth) {
    if (depth > kMaxDepth) fail("values nested too deeply");
    FormValue v;
    v.line = line_;
    v.col = col();
    char c = cur();
    if (c == '\'' || c == '#') {
      v.kind = FormValue::Kind::String;
      v.text = str();
    } else if (isDigit(c) || c == '-' || c == '+' || c == '$') {
      v = number();
    } else if (isIdentStart(c)) {
      v.kind = FormValue::Kind::Ident;
      v.text = ident();
      while (cur() == '.') {
        ++p_;
        v.text += '.';
        v.text += ident();
      }
    } else if (c == '[') {
      v.kind = FormValue::Kind::Set;
      ++p_;
      skip();
      // "[]" gives an empty set; a trailing comma fails in ident.
      if (cur() != ']') {
        while (true) {
          v.names.push_back(ident());
          skip();
          if (cur() == ']') break;
          expect(',');
        }
      }
      ++p_;
    } else if (c == '(') {
      v.kind = FormValue::Kind::List;
      ++p_;
      skip();
      // List items are separated by blanks alone, not by commas.
      while (cur() != ')') {
        if (atEnd()) fail("\")\" expected");
        v.items.push_back(value(depth + 1));
        skip();
      }
      ++p_;
    } else if (c == '<') {
      v.kind = FormValue::Kind::Collection;
      ++p_;
      skip();
      while (cur() != '>') {
        // Each item is "item", an optional [n], properties, then "end"; the same whole-word match
        // applies as for objects.
        if (!sameText(peekWord(), "item")) fail("\"item\" expected");
        p_ += 4;
        skip();
        FormItem it;
        if (cur() == '[') it.order = order();
        while (true) {
          skip();
          if (atEnd()) fail("\"end\" expected");
          if (sameText(peekWord(), "end")) {
            p_ += 3;
            break;
          }
          it.properties.push_back(property(depth + 1));
        }
        v.collection.push_back(std::move(it));
        skip();
      }
      ++p_;
    } else if (c == '{') {
      v.kind = FormValue::Kind::Binary;
      ++p_;
      // The hex digits may run over several lines, with blanks and comments between them; digits
      // are gathered as written.
      while (true) {
        skip();
        if (atEnd()) fail("\"}\" expected");
        if (cur() == '}') break;
        if (!isHex(cur())) fail("hexadecimal digit expected");
        v.text += cur();
        ++p_;
      }
      ++p_;
      // The error points at the opening brace, where the value started.
      if (v.text.size() % 2) failAt(v.line, v.col, "odd number of hexadecimal digits");
    } else {
      fail(atEnd() ? "value expected" : "value expected, found \"" + std::string(1, c) + "\"");
    }
    skip();
    return v;
  }

  // Quoted pieces and #nnn characters, joined directly or by "+" (also across lines).
  std::string str() {
    std::string out;
    while (true) {
      if (cur() == '\'') {
        ++p_;
        while (true) {
          // A single quoted piece cannot span lines; only joined pieces can.
          if (atEnd() || s_[p_] == '\n' || s_[p_] == '\r') fail("unterminated string");
          if (s_[p_] == '\'') {
            // A doubled quote inside a piece stands for one quote: 'it''s' reads as it's.
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
              out += '\'';
              p_ += 2;
              continue;
            }
            ++p_;
            break;
          }
          out += s_[p_++];
        }
      } else if (cur() == '#') {
        ++p_;
        uint32_t cp = 0;
        // "#65" is decimal and "#$41" is hexadecimal; both give the same character.
        bool hex = cur() == '$';
        if (hex) ++p_;
        size_t b = p_;
        while (!atEnd() && (hex ? isHex(s_[p_]) : isDigit(s_[p_]))) {
          cp = cp * (hex ? 16 : 10) + uint32_t(isDigit(s_[p_]) ? s_[p_] - '0' : lower(s_[p_]) - 'a' + 10);
          // Checking after each digit keeps cp far below the uint32 limit: at most 0x10FFFF * 16 +
          // 15.
          if (cp > 0x10FFFF) fail("character code out of range");
          ++p_;
        }
        if (p_ == b) fail("character code expected");
        if (cp >= 0xD800 && cp <= 0xDFFF) fail("character code out of range");
        appendUtf8(out, cp);
      } else {
        return out;
      }
      // Looks past the piece for a join. "+" joins across blanks and lines, and a piece right
      // against the last one ('a'#13#10) joins directly. Any other case rewinds the cursor and the
      // line state, since skip may have counted newlines that the caller's own skip will count
      // again.
      size_t save = p_;
      int32_t saveLine = line_;
      size_t saveStart = lineStart_;
      skip();
      if (cur() == '+') {
        ++p_;
        skip();
        if (cur() != '\'' && cur() != '#') fail("string expected after \"+\"");
      } else if (!(cur() == '\'' || cur() == '#') || p_ != save) {
        p_ = save;
        line_ = saveLine;
        lineStart_ = saveStart;
        return out;
      }
    }
    return out;
  }

  FormValue number() {
    FormValue v;
    v.line = line_;
    v.col = col();
    bool neg = false;
    if (cur() == '-' || cur() == '+') {
      neg = cur() == '-';
      ++p_;
    }
    if (cur() == '$') {
      ++p_;
      size_t b = p_;
      while (!atEnd() && isHex(s_[p_])) ++p_;
      if (p_ == b) fail("hexadecimal digit expected");
      uint64_t u = 0;
      auto r = std::from_chars(s_.data() + b, s_.data() + p_, u, 16);
      // More than 16 digits is refused even when leading zeros would let from_chars fit it.
      if (r.ec != std::errc() || p_ - b > 16) failAt(v.line, v.col, "number out of range");
      v.kind = FormValue::Kind::Integer;
      // Values above INT64_MAX wrap: $FFFFFFFFFFFFFFFF gives -1.
      v.integer = neg ? int64_t(0 - u) : int64_t(u);
      return v;
    }
    size_t b = p_;
    while (!atEnd() && isDigit(s_[p_])) ++p_;
    if (p_ == b) fail("digit expected");
    bool real = false;
    // '.' makes a real only when a digit follows, so the '.' in "1." is left unread.
    if (cur() == '.' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1])) {
      real = true;
      ++p_;
      while (!atEnd() && isDigit(s_[p_])) ++p_;
    }
    // An 'e' with no digit after it is not taken as an exponent.
    if (cur() == 'e' || cur() == 'E') {
      size_t q = p_ + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < s_.size() && isDigit(s_[q])) {
        real = true;
        p_ = q;
        while (!atEnd() && isDigit(s_[p_])) ++p_;
      }
    }
    // The digits are parsed from after the sign, and the sign is applied afterwards.
    const char* first = s_.data() + b;
    const char* last = s_.data() + p_;
    if (real) {
      v.kind = FormValue::Kind::Float;
      auto r = std::from_chars(first, last, v.real);
      if (r.ec != std::errc()) failAt(v.line, v.col, "number out of range");
      if (neg) v.real = -v.real;
      // Currency, single, double and extended suffixes
      char s = lower(cur());
      // The suffix is dropped and its type is not kept. It is taken only after a real, so "2.0c"
      // is 2.0 while "2c" fails below.
      if (s == 'c' || s == 's' || s == 'd' || s == 'e') ++p_;
    } else {
      v.kind = FormValue::Kind::Integer;
      uint64_t u = 0;
      auto r = std::from_chars(first, last, u);
      // One past INT64_MAX is allowed only for a negative value, so -9223372036854775808 can be
      // read.
      if (r.ec != std::errc() || u > uint64_t(INT64_MAX) + (neg ? 1 : 0)) failAt(v.line, v.col, "number out of range");
      v.integer = neg ? int64_t(0 - u) : int64_t(u);
    }
    // A letter right after the number, as in "12px", is an error rather than a separate token.
    if (isIdentStart(cur())) fail("unexpected character after a number");
    return v;
  }

  // Only a reference is held, so the text must outlive the Reader; parseFormText keeps both for
  // the one call.
  const std::string& s_;
  std::string file_;
  size_t p_ = 0;
  int32_t line_ = 1;
  size_t lineStart_ = 0;
};

}  // namespace

const FormProperty* FormObject::find(const std::string& prop) const {
  for (const FormProperty& p : properties)
    if (sameText(p.name, prop.c_str())) return &p;
  return nullptr;
}

FormFileError::FormFileError(const std::string& f, int32_t l, int32_t c, const std::string& msg)
    : std::runtime_error(f + "(" + std::to_string(l) + ":" + std::to_string(c) + "): " + msg), file(f), line(l), col(c), message(msg) {}

FormObject parseFormText(const std::string& text, const std::string& file) {
  Reader r(text, file);
  return r.document();
}

FormObject readFormFile(const std::string& path) {
  std::string text;
  if (!readTextFile(path, text)) throw FormFileError(path, 0, 0, "cannot read the form file");
  return parseFormText(text, path);
}

}  // namespace orv::script
