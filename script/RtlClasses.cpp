#include <algorithm>
#include <fstream>

#include "script/ComponentHost.h"
#include "script/HostCall.h"
#include "script/Rtl.h"
#include "script/TextFile.h"

namespace orv::script {

namespace {

// The list behind TStrings and TStringList.
struct StringList {
  std::vector<std::string> items;
  char delimiter = ',';
  char quote = '"';
  bool sorted = false;

  std::string text() const {
    std::string out;
    for (auto& s : items) out += s + "\n";
    return out;
  }
  void setText(const std::string& t) {
    items.clear();
    size_t b = 0;
    while (b < t.size()) {
      size_t e = t.find_first_of("\r\n", b);
      if (e == std::string::npos) {
        items.push_back(t.substr(b));
        break;
      }
      items.push_back(t.substr(b, e - b));
      b = e + ((t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ? 2 : 1);
    }
  }
  std::string delimited(char delim) const {
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k) out += delim;
      const std::string& s = items[k];
      bool needQuote = s.empty() ? false : s.find_first_of(std::string(" \"") + delim) != std::string::npos;
      if (needQuote || (!s.empty() && s.find(quote) != std::string::npos)) {
        out += quote;
        for (char c : s) {
          if (c == quote) out += quote;
          out += c;
        }
        out += quote;
      } else {
        out += s;
      }
    }
    return out;
  }
  void setDelimited(const std::string& t, char delim, bool spaceSplits) {
    items.clear();
    size_t i = 0, n = t.size();
    if (n == 0) return;
    for (;;) {
      while (spaceSplits && i < n && (unsigned char)t[i] <= ' ') ++i;
      std::string item;
      if (i < n && t[i] == quote) {
        ++i;
        while (i < n) {
          if (t[i] == quote) {
            if (i + 1 < n && t[i + 1] == quote) {
              item += quote;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += t[i++];
        }
      } else {
        while (i < n && t[i] != delim && !(spaceSplits && (unsigned char)t[i] <= ' ')) item += t[i++];
      }
      items.push_back(item);
      while (spaceSplits && i < n && (unsigned char)t[i] <= ' ' && t[i] != delim) ++i;
      if (i >= n) break;
      if (t[i] == delim) {
        ++i;
        if (i >= n) {
          items.emplace_back();
          break;
        }
      }
    }
  }
  void sort() {
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
      std::string x = a, y = b;
      for (auto& c : x) c = char(std::tolower((unsigned char)c));
      for (auto& c : y) c = char(std::tolower((unsigned char)c));
      return x < y;
    });
  }
};

std::shared_ptr<StringList> list(HostCall& c) { return c.host<StringList>(); }

void checkIndex(HostCall& c, const StringList& l, int64_t i) {
  if (i < 0 || size_t(i) >= l.items.size()) c.raise("List index out of bounds (" + std::to_string(i) + ")", "EStringListError");
}

}  // namespace

void registerClasses(Registry& r) {
  const std::string u = "Classes";
  size_t persistent = r.addClass(u, "TPersistent", "TObject");
  (void)persistent;
  size_t comp = r.addClass(u, "TComponent", "TPersistent");
  r.addMethod(comp, "constructor Create(AOwner: TComponent); virtual;", [](HostCall& c) {
    auto obj = std::make_shared<ComponentHost>();
    if (ObjectData* o = objOf(c.arg(0)); o && o->hasHost) obj->owner = o->host;
    c.attach(std::shared_ptr<ComponentHost>(obj));
  });
  r.addMethod(comp, "function TComponent_GetName: string;", [](HostCall& c) { c.returnStr(c.host<ComponentHost>()->name); });
  r.addMethod(comp, "procedure TComponent_PutName(const Value: string);", [](HostCall& c) { c.host<ComponentHost>()->name = c.argStr(0); });
  r.addMethod(comp, "function TComponent_GetTag: Integer;", [](HostCall& c) { c.returnInt(c.host<ComponentHost>()->tag); });
  r.addMethod(comp, "procedure TComponent_PutTag(const Value: Integer);", [](HostCall& c) { c.host<ComponentHost>()->tag = c.argInt(0); });
  r.addProperty(comp, "property Name:string read TComponent_GetName write TComponent_PutName;");
  r.addProperty(comp, "property Tag:Integer read TComponent_GetTag write TComponent_PutTag;");

  size_t strings = r.addClass(u, "TStrings", "TPersistent");
  r.addMethod(strings, "function Add(const S: string): Integer;", [](HostCall& c) {
    auto l = list(c);
    l->items.push_back(c.argStr(0));
    if (l->sorted) l->sort();
    c.returnInt(int64_t(l->items.size()) - 1);
  });
  r.addMethod(strings, "procedure Append(const S: string);", [](HostCall& c) { list(c)->items.push_back(c.argStr(0)); });
  r.addMethod(strings, "procedure Insert(Index: Integer; const S: string);", [](HostCall& c) {
    auto l = list(c);
    int64_t i = c.argInt(0);
    if (i < 0 || size_t(i) > l->items.size()) c.raise("List index out of bounds (" + std::to_string(i) + ")", "EStringListError");
    l->items.insert(l->items.begin() + i, c.argStr(1));
  });
  r.addMethod(strings, "procedure Clear;", [](HostCall& c) { list(c)->items.clear(); });
  r.addMethod(strings, "procedure Delete(Index: Integer);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    l->items.erase(l->items.begin() + c.argInt(0));
  });
  r.addMethod(strings, "function IndexOf(const S: string): Integer;", [](HostCall& c) {
    auto l = list(c);
    std::string want = c.argStr(0);
    for (auto& ch : want) ch = char(std::tolower((unsigned char)ch));
    for (size_t k = 0; k < l->items.size(); ++k) {
      std::string s = l->items[k];
      for (auto& ch : s) ch = char(std::tolower((unsigned char)ch));
      if (s == want) return c.returnInt(int64_t(k));
    }
    c.returnInt(-1);
  });
  r.addMethod(strings, "procedure Sort;", [](HostCall& c) { list(c)->sort(); });
  r.addMethod(strings, "procedure LoadFromFile(const FileName: string);", [](HostCall& c) {
    std::string text;
    if (!readTextFile(c.argStr(0), text)) c.raise("Cannot open file \"" + c.argStr(0) + "\"", "EInOutError");
    list(c)->setText(text);
  });
  r.addMethod(strings, "procedure SaveToFile(const FileName: string);", [](HostCall& c) {
    auto l = list(c);
    std::ofstream f(c.argStr(0), std::ios::binary | std::ios::trunc);
    if (!f) c.raise("Cannot create file \"" + c.argStr(0) + "\"", "EInOutError");
    f << l->text();
    if (!f) c.raise("Cannot write file \"" + c.argStr(0) + "\"", "EInOutError");
  });
  r.addMethod(strings, "function TStrings_GetCount: Integer;", [](HostCall& c) { c.returnInt(int64_t(list(c)->items.size())); });
  r.addMethod(strings, "function TStrings_GetStrings(Index: Integer): string;", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    c.returnStr(l->items[size_t(c.argInt(0))]);
  });
  r.addMethod(strings, "procedure TStrings_PutStrings(Index: Integer; const Value: string);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    l->items[size_t(c.argInt(0))] = c.argStr(1);
  });
  r.addMethod(strings, "function TStrings_GetText: string;", [](HostCall& c) { c.returnStr(list(c)->text()); });
  r.addMethod(strings, "procedure TStrings_PutText(const Value: string);", [](HostCall& c) { list(c)->setText(c.argStr(0)); });
  r.addMethod(strings, "function TStrings_GetCommaText: string;", [](HostCall& c) { c.returnStr(list(c)->delimited(',')); });
  r.addMethod(strings, "procedure TStrings_PutCommaText(const Value: string);", [](HostCall& c) { list(c)->setDelimited(c.argStr(0), ',', true); });
  r.addMethod(strings, "function TStrings_GetDelimitedText: string;", [](HostCall& c) {
    auto l = list(c);
    c.returnStr(l->delimited(l->delimiter));
  });
  r.addMethod(strings, "procedure TStrings_PutDelimitedText(const Value: string);", [](HostCall& c) {
    auto l = list(c);
    l->setDelimited(c.argStr(0), l->delimiter, true);
  });
  r.addMethod(strings, "function TStrings_GetDelimiter: Char;", [](HostCall& c) { c.returnInt((unsigned char)list(c)->delimiter); });
  r.addMethod(strings, "procedure TStrings_PutDelimiter(const Value: Char);", [](HostCall& c) { list(c)->delimiter = char(c.argInt(0)); });
  r.addMethod(strings, "function TStrings_GetSorted: Boolean;", [](HostCall& c) { c.returnBool(list(c)->sorted); });
  r.addMethod(strings, "procedure TStrings_PutSorted(const Value: Boolean);", [](HostCall& c) {
    auto l = list(c);
    l->sorted = c.argBool(0);
    if (l->sorted) l->sort();
  });
  r.addProperty(strings, "property Count:Integer read TStrings_GetCount;");
  r.addProperty(strings, "property Strings[Index: Integer]:string read TStrings_GetStrings write TStrings_PutStrings; default;");
  r.addProperty(strings, "property Text:string read TStrings_GetText write TStrings_PutText;");
  r.addProperty(strings, "property CommaText:string read TStrings_GetCommaText write TStrings_PutCommaText;");
  r.addProperty(strings, "property DelimitedText:string read TStrings_GetDelimitedText write TStrings_PutDelimitedText;");
  r.addProperty(strings, "property Delimiter:Char read TStrings_GetDelimiter write TStrings_PutDelimiter;");
  r.addProperty(strings, "property Sorted:Boolean read TStrings_GetSorted write TStrings_PutSorted;");

  size_t sl = r.addClass(u, "TStringList", "TStrings");
  r.addMethod(sl, "constructor Create;", [](HostCall& c) { c.attach(std::make_shared<StringList>()); });
}

}  // namespace orv::script
