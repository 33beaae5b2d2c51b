/*
 * Fills the registry's item list from host registrations. Each call appends one item, or one
 * member to a class item, and parses its declaration text at once unless parsing is deferred.
 * parseText runs a throwaway preprocessor and parser over a single text and turns any error into
 * std::invalid_argument; the three parseDecl functions choose what the parser reads. Members are
 * attached through the index that addClass returned.
 */
#include "script/Registry.h"

#include <cctype>
#include <stdexcept>

#include "script/Parser.h"

namespace orv::script {

namespace {
template <class F>
auto parseText(const std::string& text, F f) {
  Diagnostics diag;
  int32_t id = diag.addFile("declaration");
  // There is no include callback, so an include directive in a registration text fails; every
  // other directive is accepted.
  Preprocessor pp(diag, nullptr, [](const std::string&) { return true; });
  pp.start(text, id);
  Parser p(pp, diag);
  auto r = f(p);
  // The first recorded error becomes the message; a parse with no errors but no result reads as an
  // invalid declaration.
  if (diag.count() > 0 || !r) {
    std::string msg = diag.count() > 0 ? diag.errors[0].text : std::string("invalid declaration");
    throw std::invalid_argument("Cannot register \"" + text + "\": " + msg);
  }
  return r;
}
}  // namespace

std::unique_ptr<AstRoutine> parseDeclHeader(const std::string& text) {
  return parseText(text, [](Parser& p) { return p.parseHeaderText(); });
}

AstProperty parseDeclProperty(const std::string& text) {
  return *parseText(text, [](Parser& p) { return p.parsePropertyText(); });
}

std::pair<std::string, TypeP> parseDeclAlias(const std::string& text) {
  return std::move(*parseText(text, [](Parser& p) { return p.parseAliasText(); }));
}

size_t Registry::addRoutine(const std::string& unit, const std::string& decl, HostRoutine fn) {
  RegItem it;
  it.k = RegItem::Routine;
  it.unit = unit;
  it.text = decl;
  // Only the name is taken now, and the whole text is kept in it.text for a later parse: for
  // "function Foo(X: Integer): Integer;" the name is Foo.
  if (deferParsing) {
    // the name after "function" or "procedure"
    size_t b = decl.find_first_of(" \t");
    b = decl.find_first_not_of(" \t", b);
    size_t e = b;
    while (e < decl.size() && (std::isalnum((unsigned char)decl[e]) || decl[e] == '_')) ++e;
    it.name = decl.substr(b, e - b);
  } else {
    it.routine = parseDeclHeader(decl);
    it.name = it.routine->name;
  }
  it.fn = std::move(fn);
  items.push_back(std::move(it));
  // Indices are positions in items and stay valid until clear.
  return items.size() - 1;
}

size_t Registry::addClass(const std::string& unit, const std::string& name, const std::string& parent) {
  RegItem it;
  it.k = RegItem::Class;
  it.unit = unit;
  it.name = name;
  // An empty parent means TObject.
  it.parent = parent.empty() ? "TObject" : parent;
  items.push_back(std::move(it));
  return items.size() - 1;
}

void Registry::addMethod(size_t cls, const std::string& decl, HostRoutine fn) {
  // The index must be one that addClass returned; any other index throws.
  if (cls >= items.size() || items[cls].k != RegItem::Class) throw std::invalid_argument("not a registered class");
  RegMember m;
  m.text = decl;
  m.routine = parseDeclHeader(decl);
  m.fn = std::move(fn);
  items[cls].members.push_back(std::move(m));
}

void Registry::addProperty(size_t cls, const std::string& decl) {
  if (cls >= items.size() || items[cls].k != RegItem::Class) throw std::invalid_argument("not a registered class");
  RegMember m;
  m.text = decl;
  m.prop = parseDeclProperty(decl);
  // A property text that parses but names no type also throws.
  if (!m.prop->type) throw std::invalid_argument("Cannot register \"" + decl + "\": the property has no type");
  items[cls].members.push_back(std::move(m));
}

size_t Registry::addAlias(const std::string& unit, const std::string& decl) {
  RegItem it;
  it.k = RegItem::Alias;
  it.unit = unit;
  it.text = decl;
  auto [name, type] = parseDeclAlias(decl);
  it.name = name;
  it.type = std::move(type);
  items.push_back(std::move(it));
  return items.size() - 1;
}

size_t Registry::addType(const std::string& unit, const std::string& decl) {
  // Parsed exactly as an alias; only the recorded kind differs.
  size_t k = addAlias(unit, decl);
  items[k].k = RegItem::TypeDecl;
  return k;
}

size_t Registry::addEnum(const std::string& unit, const std::string& name, std::vector<std::string> values) {
  RegItem it;
  it.k = RegItem::Enum;
  it.unit = unit;
  it.name = name;
  it.enumNames = std::move(values);
  items.push_back(std::move(it));
  return items.size() - 1;
}

size_t Registry::addConst(const std::string& unit, const std::string& name, const std::string& typeName, Value v) {
  RegItem it;
  it.k = RegItem::Const;
  it.unit = unit;
  it.name = name;
  it.typeName = typeName;
  it.value = std::move(v);
  items.push_back(std::move(it));
  return items.size() - 1;
}

size_t Registry::addVar(const std::string& unit, const std::string& name, const std::string& typeName, std::function<Value()> get,
                        std::function<void(const Value&)> set) {
  RegItem it;
  it.k = RegItem::Var;
  it.unit = unit;
  it.name = name;
  it.typeName = typeName;
  it.get = std::move(get);
  it.set = std::move(set);
  items.push_back(std::move(it));
  return items.size() - 1;
}

}  // namespace orv::script
