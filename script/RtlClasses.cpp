/*
 * Implements the Classes unit's TPersistent, TComponent, TStrings and TStringList on host objects.
 * Each script list object carries a StringList, which every registered method fetches from the
 * call's self and edits in place. The sorted flag, the duplicate rule and case sensitivity decide
 * how add, find and compare behave. Methods that would put a line at a chosen place refuse sorted
 * lists. Objects[] is a parallel vector that the list's own operations keep in step with the
 * lines.
 */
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
  std::vector<Value> objects;  // the object of each line (Objects[]); empty while no line has one
  char delimiter = ',';
  char quote = '"';
  char nameSeparator = '=';
  bool strictDelimiter = false;
  bool sorted = false;
  bool caseSensitive = false;
  int duplicates = 0;  // TDuplicates: dupIgnore, dupAccept, dupError

  // Objects follow their lines through every change of the list.
  Value& objectAt(size_t k) {
    // Grows the object vector to the line count on first use, so k must be below items.size().
    if (objects.size() < items.size()) objects.resize(items.size());
    return objects[k];
  }
  void inserted(size_t k) {
    // Nothing is done while no line has an object; the clamp keeps the position inside an object
    // vector shorter than the lines.
    if (!objects.empty()) objects.insert(objects.begin() + std::ptrdiff_t(std::min(k, objects.size())), Value{});
  }
  void erased(size_t k) {
    // An object vector shorter than the lines has no entry past its end to remove.
    if (k < objects.size()) objects.erase(objects.begin() + std::ptrdiff_t(k));
  }
  void exchange(size_t a, size_t b) {
    std::swap(items[a], items[b]);
    // objectAt grows the vector first, so both indices have slots.
    if (!objects.empty()) std::swap(objectAt(a), objectAt(b));
  }

  static std::string folded(std::string s) {
    for (auto& c : s) c = char(std::tolower((unsigned char)c));
    return s;
  }
  // Without case sensitivity both strings are lower-cased byte by byte with std::tolower, so "Abc"
  // equals "aBC"; only the sign of the result is used.
  int compare(const std::string& a, const std::string& b) const { return caseSensitive ? a.compare(b) : folded(a).compare(folded(b)); }
  // A linear scan even on a sorted list, returning the first match.
  int indexOf(const std::string& s) const {
    for (size_t k = 0; k < items.size(); ++k)
      if (compare(items[k], s) == 0) return int(k);
    return -1;
  }
  // "Name=Value" lines: the name and the value of line k ("" and "" without '=').
  std::string nameOf(const std::string& line) const {
    size_t eq = line.find(nameSeparator);
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
  }
  std::string valueOf(const std::string& line) const {
    size_t eq = line.find(nameSeparator);
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
  }
  // Names match under the list's case rule; lines without the separator never match.
  int indexOfName(const std::string& name) const {
    for (size_t k = 0; k < items.size(); ++k) {
      size_t eq = items[k].find(nameSeparator);
      if (eq != std::string::npos && compare(items[k].substr(0, eq), name) == 0) return int(k);
    }
    return -1;
  }

  std::string text() const {
    std::string out;
    // Every line, the last included, ends in "\n": {"a", "b"} gives "a\nb\n", and an empty list
    // gives "".
    for (auto& s : items) out += s + "\n";
    return out;
  }
  void setText(const std::string& t) {
    items.clear();
    objects.clear();
    size_t b = 0;
    while (b < t.size()) {
      // CR, LF and CR LF each end a line, so "a\r\n\r\nb" gives a, an empty line and b; a final
      // line break adds no empty line, so "a\nb\n" gives two lines.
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
      bool needQuote = false;
      // A line is quoted when it holds the delimiter, the quote or, unless StrictDelimiter is set,
      // a byte up to space. Quotes inside are doubled: a"b becomes "a""b".
      for (char ch : s) needQuote = needQuote || ch == delim || ch == quote || (!strictDelimiter && (unsigned char)ch <= ' ');
      if (needQuote || (!s.empty() && s.find(quote) != std::string::npos)) {
        out += quote;
        for (char c : s) {
          if (c == quote) out += quote;
          out += c;
        }
        out += quote;
      } else {
        // An empty line adds nothing between its delimiters.
        out += s;
      }
    }
    return out;
  }
  void setDelimited(const std::string& t, char delim, bool spaceSplits) {
    items.clear();
    objects.clear();
    size_t i = 0, n = t.size();
    // An empty text leaves no lines at all, not one empty line.
    if (n == 0) return;
    // With spaceSplits, leading blanks are skipped and blanks end an unquoted item as the
    // delimiter does, so "a b" gives two lines.
    for (;;) {
      while (spaceSplits && i < n && (unsigned char)t[i] <= ' ') ++i;
      std::string item;
      // A quoted item ends at a single quote, and a doubled quote stands for one quote; text after
      // the closing quote starts another item, so "a"b,c gives a, b and c.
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
      // Blanks after an item are then skipped up to the delimiter, so "a , b" gives a and b.
      items.push_back(item);
      while (spaceSplits && i < n && (unsigned char)t[i] <= ' ' && t[i] != delim) ++i;
      if (i >= n) break;
      if (t[i] == delim) {
        ++i;
        // A delimiter at the very end stands before an empty last item: "a," gives a and an empty
        // line.
        if (i >= n) {
          items.emplace_back();
          break;
        }
      }
    }
  }
  void sort() {
    // Without objects the lines are sorted in place; the sort is stable, so equal lines keep their
    // order.
    if (objects.empty()) {
      std::stable_sort(items.begin(), items.end(), [this](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
      return;
    }
    // Grows the objects to the line count so that every line has one to carry along.
    objectAt(0);
    std::vector<size_t> order(items.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorts indices, then rebuilds both vectors in that order, moving each object with its line.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return compare(items[a], items[b]) < 0; });
    std::vector<std::string> si;
    std::vector<Value> so;
    for (size_t k : order) {
      si.push_back(std::move(items[k]));
      so.push_back(std::move(objects[k]));
    }
    items = std::move(si);
    objects = std::move(so);
  }
  // Binary search of a sorted list: true when found; `at` is the line, or where it would go.
  bool find(const std::string& s, size_t& at) const {
    size_t lo = 0, hi = items.size();
    bool found = false;
    // A lower-bound search that keeps narrowing left after a match, so at is the first equal line.
    // For {a, c, e} and d: mid 1 (c < d) sets lo to 2, then mid 2 (e > d) sets hi to 2, so at is 2
    // and the result is false.
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      int c = compare(items[mid], s);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
        if (c == 0) found = true;
      }
    }
    at = lo;
    return found;
  }
  // Adds as the list's order and duplicate rule say; the index of the line, or of the one kept.
  int add(HostCall& c, const std::string& s) {
    if (!sorted) {
      items.push_back(s);
      inserted(items.size() - 1);
      return int(items.size()) - 1;
    }
    // Insertion goes at the lower bound, before any equal lines.
    auto at =
        std::lower_bound(items.begin(), items.end(), s, [this](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
    if (at != items.end() && compare(*at, s) == 0) {
      // Under dupIgnore nothing is added and the existing line's index is returned; under
      // dupAccept the new line goes in before its equal.
      if (duplicates == 0) return int(at - items.begin());
      // Under dupError the call raises EStringListError.
      if (duplicates == 2) c.raise("String list does not allow duplicates", "EStringListError");
    }
    size_t k = size_t(at - items.begin());
    items.insert(at, s);
    inserted(k);
    return int(k);
  }
};

std::shared_ptr<StringList> list(HostCall& c) { return c.host<StringList>(); }

void checkIndex(HostCall& c, const StringList& l, int64_t i) {
  if (i < 0 || size_t(i) >= l.items.size()) c.raise("List index out of bounds (" + std::to_string(i) + ")", "EStringListError");
}

// A sorted list keeps its order: a line may not be put at a place of the script's choosing.
void checkUnsorted(HostCall& c, const StringList& l) {
  if (l.sorted) c.raise("Operation not allowed on sorted list", "EStringListError");
}

// Adds the lines of another list, with their objects, as the list's order and duplicate rule say.
void addStrings(HostCall& c, StringList& l, const StringList& from) {
  std::vector<std::string> items = from.items;  // the same list may be added to itself
  std::vector<Value> objects = from.objects;
  for (size_t k = 0; k < items.size(); ++k) {
    int at = l.add(c, items[k]);
    // Only object values with a non-null handle are copied; other lines stay without an object.
    if (k < objects.size() && objects[k].t == VT::Obj && objects[k].h) l.objectAt(size_t(at)) = objects[k];
  }
}

// The list behind a TStrings argument; nil, or an object of another class, cannot be assigned from.
std::shared_ptr<StringList> source(HostCall& c, int i, const char* target) {
  const Value& v = c.arg(i);
  ObjectData* o = objOf(v);
  // Walks the class chain, so any descendant of TStrings is accepted.
  const ClassInfo* strings = o && !o->freed ? o->cls : nullptr;
  while (strings && strings->name != "TStrings") strings = strings->parent;
  if (!strings) c.raise(std::string("Cannot assign a ") + (o && !o->freed ? o->cls->name : "nil") + " to a " + target, "EConvertError");
  return HostCall::hostOf<StringList>(v);
}

// A Char property kept in the list: getter, setter and the property itself.
void addCharProperty(Registry& r, size_t cls, const std::string& name, char StringList::*field) {
  // The getter returns the byte unsigned, so characters above 127 come back as 128 to 255.
  r.addMethod(cls, "function TStrings_Get" + name + ": Char;",
              [field](HostCall& c) { c.returnInt((unsigned char)(list(c).get()->*field)); });
  r.addMethod(cls, "procedure TStrings_Put" + name + "(const Value: Char);",
              [field](HostCall& c) { list(c).get()->*field = char(c.argInt(0)); });
  r.addProperty(cls, "property " + name + ":Char read TStrings_Get" + name + " write TStrings_Put" + name + ";");
}

}  // namespace

void registerClasses(Registry& r) {
  const std::string u = "Classes";
  size_t persistent = r.addClass(u, "TPersistent", "TObject");
  (void)persistent;
  size_t comp = r.addClass(u, "TComponent", "TPersistent");
  // An owner that carries a host object is recorded; nil, or an owner without a host, leaves the
  // component with no owner.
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

  r.addType(u, "TNotifyEvent = procedure(Sender: TObject) of object");
  // The list's duplicates field reads these as 0, 1 and 2, in this order.
  r.addEnum(u, "TDuplicates", {"dupIgnore", "dupAccept", "dupError"});
  size_t strings = r.addClass(u, "TStrings", "TPersistent");
  r.addMethod(strings, "function Add(const S: string): Integer;", [](HostCall& c) { c.returnInt(list(c)->add(c, c.argStr(0))); });
  r.addMethod(strings, "procedure Append(const S: string);", [](HostCall& c) { list(c)->add(c, c.argStr(0)); });
  r.addMethod(strings, "procedure Insert(Index: Integer; const S: string);", [](HostCall& c) {
    auto l = list(c);
    checkUnsorted(c, *l);
    int64_t i = c.argInt(0);
    // Index may equal Count, which appends.
    if (i < 0 || size_t(i) > l->items.size()) c.raise("List index out of bounds (" + std::to_string(i) + ")", "EStringListError");
    l->items.insert(l->items.begin() + i, c.argStr(1));
    l->inserted(size_t(i));
  });
  r.addMethod(strings, "procedure Clear;", [](HostCall& c) {
    list(c)->items.clear();
    // Objects are dropped too, so the list is back to having none.
    list(c)->objects.clear();
  });
  r.addMethod(strings, "procedure Delete(Index: Integer);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    l->items.erase(l->items.begin() + c.argInt(0));
    l->erased(size_t(c.argInt(0)));
  });
  r.addMethod(strings, "function IndexOf(const S: string): Integer;", [](HostCall& c) { c.returnInt(list(c)->indexOf(c.argStr(0))); });
  r.addMethod(strings, "function IndexOfName(const Name: string): Integer;",
              [](HostCall& c) { c.returnInt(list(c)->indexOfName(c.argStr(0))); });
  r.addMethod(strings, "function TStrings_GetName(Index: Integer): string;", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    c.returnStr(l->nameOf(l->items[size_t(c.argInt(0))]));
  });
  r.addMethod(strings, "function TStrings_GetValueFromIndex(Index: Integer): string;", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    c.returnStr(l->valueOf(l->items[size_t(c.argInt(0))]));
  });
  r.addMethod(strings, "procedure TStrings_PutValueFromIndex(Index: Integer; const Value: string);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    checkUnsorted(c, *l);
    std::string& line = l->items[size_t(c.argInt(0))];
    // The name part is kept and the separator is put back, so a line without a separator becomes
    // "=" followed by the new value.
    line = l->nameOf(line) + l->nameSeparator + c.argStr(1);
  });
  r.addMethod(strings, "function TStrings_GetValue(const Name: string): string;", [](HostCall& c) {
    auto l = list(c);
    int k = l->indexOfName(c.argStr(0));
    c.returnStr(k < 0 ? std::string() : l->valueOf(l->items[size_t(k)]));
  });
  // An empty value deletes the line, as the dialect's lists do.
  r.addMethod(strings, "procedure TStrings_PutValue(const Name, Value: string);", [](HostCall& c) {
    auto l = list(c);
    int k = l->indexOfName(c.argStr(0));
    if (c.argStr(1).empty()) {
      if (k >= 0) {
        l->items.erase(l->items.begin() + k);
        l->erased(size_t(k));
      }
      return;
    }
    // the dialect adds a line and then puts the value there, which a sorted list refuses: refused
    // here before anything changes
    checkUnsorted(c, *l);
    // A new name goes through add, which appends because checkUnsorted has passed.
    std::string line = c.argStr(0) + l->nameSeparator + c.argStr(1);
    if (k >= 0)
      l->items[size_t(k)] = line;
    else
      l->add(c, line);
  });
  r.addMethod(strings, "function TStrings_GetCaseSensitive: Boolean;", [](HostCall& c) { c.returnBool(list(c)->caseSensitive); });
  r.addMethod(strings, "procedure TStrings_PutCaseSensitive(const Value: Boolean);", [](HostCall& c) {
    auto l = list(c);
    l->caseSensitive = c.argBool(0);
    // A sorted list is re-sorted under the new case rule, since find and add rely on that order.
    if (l->sorted) l->sort();
  });
  r.addMethod(strings, "function TStrings_GetDuplicates: TDuplicates;", [](HostCall& c) { c.returnInt(list(c)->duplicates); });
  // Only later adds follow the new rule; lines already in the list stay as they are.
  r.addMethod(strings, "procedure TStrings_PutDuplicates(const Value: TDuplicates);",
              [](HostCall& c) { list(c)->duplicates = int(c.argInt(0)); });
  r.addMethod(strings, "procedure Sort;", [](HostCall& c) { list(c)->sort(); });
  r.addMethod(strings, "procedure LoadFromFile(const FileName: string);", [](HostCall& c) {
    std::string text;
    if (!readTextFile(c.argStr(0), text)) c.raise("Cannot open file \"" + c.argStr(0) + "\"", "EInOutError");
    list(c)->setText(text);
  });
  r.addMethod(strings, "procedure SaveToFile(const FileName: string);", [](HostCall& c) {
    auto l = list(c);
    // Binary mode, so lines end in LF alone; an existing file is truncated first.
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
    checkUnsorted(c, *l);
    l->items[size_t(c.argInt(0))] = c.argStr(1);
  });
  r.addMethod(strings, "function TStrings_GetText: string;", [](HostCall& c) { c.returnStr(list(c)->text()); });
  r.addMethod(strings, "procedure TStrings_PutText(const Value: string);", [](HostCall& c) { list(c)->setText(c.argStr(0)); });
  r.addMethod(strings, "function TStrings_GetCommaText: string;", [](HostCall& c) { c.returnStr(list(c)->delimited(',')); });
  // CommaText always splits on commas and blanks, whatever Delimiter and StrictDelimiter say.
  r.addMethod(strings, "procedure TStrings_PutCommaText(const Value: string);",
              [](HostCall& c) { list(c)->setDelimited(c.argStr(0), ',', true); });
  r.addMethod(strings, "function TStrings_GetDelimitedText: string;", [](HostCall& c) {
    auto l = list(c);
    c.returnStr(l->delimited(l->delimiter));
  });
  r.addMethod(strings, "procedure TStrings_PutDelimitedText(const Value: string);", [](HostCall& c) {
    auto l = list(c);
    // Blanks split items only while StrictDelimiter is off.
    l->setDelimited(c.argStr(0), l->delimiter, !l->strictDelimiter);
  });
  addCharProperty(r, strings, "Delimiter", &StringList::delimiter);
  r.addMethod(strings, "function TStrings_GetSorted: Boolean;", [](HostCall& c) { c.returnBool(list(c)->sorted); });
  r.addMethod(strings, "procedure TStrings_PutSorted(const Value: Boolean);", [](HostCall& c) {
    auto l = list(c);
    l->sorted = c.argBool(0);
    // Turning Sorted on sorts at once; turning it off keeps the current order.
    if (l->sorted) l->sort();
  });
  r.addMethod(strings, "function AddObject(const S: string; AObject: TObject): Integer;", [](HostCall& c) {
    auto l = list(c);
    int k = l->add(c, c.argStr(0));
    // The object goes to the index that add returned, which under dupIgnore is the existing line,
    // so its object is replaced.
    l->objectAt(size_t(k)) = c.arg(1);
    c.returnInt(k);
  });
  r.addMethod(strings, "function IndexOfObject(AObject: TObject): Integer;", [](HostCall& c) {
    auto l = list(c);
    ObjectData* o = objOf(c.arg(0));
    // A nil argument matches only a slot whose value has object type; slots holding other values
    // are passed over.
    for (size_t k = 0; k < l->objects.size(); ++k)
      if (objOf(l->objects[k]) == o && (o || l->objects[k].t == VT::Obj)) return c.returnInt(int64_t(k));
    c.returnInt(-1);
  });
  r.addMethod(strings, "function TStrings_GetObject(Index: Integer): TObject;", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    Value v = l->objectAt(size_t(c.argInt(0)));
    // Whatever the slot holds comes back typed as an object.
    if (v.t != VT::Obj) v.t = VT::Obj;
    c.result() = v;
  });
  r.addMethod(strings, "procedure TStrings_PutObject(Index: Integer; const Value: TObject);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    l->objectAt(size_t(c.argInt(0))) = c.arg(1);
  });
  r.addMethod(strings, "procedure Exchange(Index1, Index2: Integer);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    checkIndex(c, *l, c.argInt(1));
    l->exchange(size_t(c.argInt(0)), size_t(c.argInt(1)));
  });
  r.addMethod(strings, "procedure Move(CurIndex, NewIndex: Integer);", [](HostCall& c) {
    auto l = list(c);
    checkIndex(c, *l, c.argInt(0));
    checkIndex(c, *l, c.argInt(1));
    checkUnsorted(c, *l);
    size_t from = size_t(c.argInt(0)), to = size_t(c.argInt(1));
    // Moves by adjacent exchanges so that objects travel with their lines: Move(0, 2) on a, b, c
    // gives b, c, a.
    for (; from < to; ++from) l->exchange(from, from + 1);
    for (; from > to; --from) l->exchange(from, from - 1);
  });
  r.addMethod(strings, "function Find(const S: string; var Index: Integer): Boolean;", [](HostCall& c) {
    size_t at;
    bool found = list(c)->find(c.argStr(0), at);
    // The var parameter gets the search position even when nothing is found, which is where the
    // line would be inserted.
    c.arg(1).setInt(int64_t(at));
    c.returnBool(found);
  });
  r.addMethod(strings, "procedure AddStrings(Strings: TStrings);", [](HostCall& c) { addStrings(c, *list(c), *source(c, 0, "TStrings")); });
  // The lines, their objects and the way of reading and writing them; a string list's order and rules.
  r.addMethod(strings, "procedure Assign(Source: TPersistent);", [](HostCall& c) {
    auto l = list(c);
    // The error message names the target's own class.
    auto from = source(c, 0, objOf(c.self())->cls->name.c_str());
    // Assigning a list to itself changes nothing.
    if (from == l) return;
    l->items.clear();
    l->objects.clear();
    l->delimiter = from->delimiter;
    l->quote = from->quote;
    l->nameSeparator = from->nameSeparator;
    l->strictDelimiter = from->strictDelimiter;
    // The lines are added while the target's earlier Sorted, CaseSensitive and Duplicates still
    // apply; the source's values for these are copied only afterwards.
    addStrings(c, *l, *from);
    l->caseSensitive = from->caseSensitive;
    l->duplicates = from->duplicates;
    l->sorted = from->sorted;
  });
  addCharProperty(r, strings, "QuoteChar", &StringList::quote);
  addCharProperty(r, strings, "NameValueSeparator", &StringList::nameSeparator);
  r.addMethod(strings, "function TStrings_GetStrictDelimiter: Boolean;", [](HostCall& c) { c.returnBool(list(c)->strictDelimiter); });
  r.addMethod(strings, "procedure TStrings_PutStrictDelimiter(const Value: Boolean);",
              [](HostCall& c) { list(c)->strictDelimiter = c.argBool(0); });
  r.addProperty(strings, "property StrictDelimiter:Boolean read TStrings_GetStrictDelimiter write TStrings_PutStrictDelimiter;");
  r.addProperty(strings, "property Objects[Index: Integer]:TObject read TStrings_GetObject write TStrings_PutObject;");
  r.addProperty(strings, "property Count:Integer read TStrings_GetCount;");
  // default lets a script write List[i] for Strings[i].
  r.addProperty(strings, "property Strings[Index: Integer]:string read TStrings_GetStrings write TStrings_PutStrings; default;");
  r.addProperty(strings, "property Text:string read TStrings_GetText write TStrings_PutText;");
  r.addProperty(strings, "property CommaText:string read TStrings_GetCommaText write TStrings_PutCommaText;");
  r.addProperty(strings, "property DelimitedText:string read TStrings_GetDelimitedText write TStrings_PutDelimitedText;");
  r.addProperty(strings, "property Sorted:Boolean read TStrings_GetSorted write TStrings_PutSorted;");
  r.addProperty(strings, "property Names[Index: Integer]:string read TStrings_GetName;");
  r.addProperty(strings, "property Values[const Name: string]:string read TStrings_GetValue write TStrings_PutValue;");
  r.addProperty(strings,
                "property ValueFromIndex[Index: Integer]:string read TStrings_GetValueFromIndex write TStrings_PutValueFromIndex;");
  r.addProperty(strings, "property CaseSensitive:Boolean read TStrings_GetCaseSensitive write TStrings_PutCaseSensitive;");
  r.addProperty(strings, "property Duplicates:TDuplicates read TStrings_GetDuplicates write TStrings_PutDuplicates;");

  size_t sl = r.addClass(u, "TStringList", "TStrings");
  // A new TStringList gets a fresh, empty StringList attached.
  r.addMethod(sl, "constructor Create;", [](HostCall& c) { c.attach(std::make_shared<StringList>()); });
  r.addType(u, "TStringListSortCompare = function(List: TStringList; Index1, Index2: Integer): Integer");
  // The dialect's quicksort, so that a comparison sees the lines where that sort has put them; a
  // sorted list keeps its order.
  r.addMethod(sl, "procedure CustomSort(Compare: TStringListSortCompare);", [](HostCall& c) {
    auto l = list(c);
    // Sorted lists, and lists with fewer than two lines, are left as they are.
    if (l->sorted || l->items.size() < 2) return;
    Value self = c.self(), cmpFn = c.arg(0);
    auto cmp = [&](int64_t a, int64_t b) {
      std::vector<Value> args{self, Value::ofInt(a), Value::ofInt(b)};
      // The script's compare function receives the list and two current line indices; only the
      // sign of its integer result is used.
      return c.callBack(cmpFn, args).i;
    };
    std::function<void(int64_t, int64_t)> quick = [&](int64_t lo, int64_t hi) {
      while (lo < hi) {
        int64_t i = lo, j = hi, p = (lo + hi) >> 1;
        do {
          while (i <= hi && cmp(i, p) < 0) ++i;
          while (j >= lo && cmp(j, p) > 0) --j;
          if (i <= j) {
            // The comparison runs script code that may change the list, so both indices are
            // checked before each exchange.
            checkIndex(c, *l, i);
            checkIndex(c, *l, j);
            if (i != j) l->exchange(size_t(i), size_t(j));
            // The pivot is tracked by index, so when an exchange moves it, p follows it to its new
            // place.
            if (p == i)
              p = j;
            else if (p == j)
              p = i;
            ++i;
            --j;
          }
        } while (i <= j);
        // Recurses into the smaller part and loops on the larger one, which keeps the recursion
        // depth logarithmic in the line count.
        if (j - lo > hi - i) {
          if (i < hi) quick(i, hi);
          hi = j;
        } else {
          if (lo < j) quick(lo, j);
          lo = i;
        }
      }
    };
    // Sorts the whole list; the early return ensures that hi is at least 1.
    quick(0, int64_t(l->items.size()) - 1);
  });
}

}  // namespace orv::script
