/*
 * Registers the Variants unit: var* type codes as Integer constants, type tests on a value's
 * engine tag, one-dimensional variant arrays and conversion to text. VarType maps each engine tag
 * back to one of those codes, and VarArrayCreate turns a code into the starting value of every
 * element. registerDialogs adds the message-dialog enums and set type to Dialogs and the mr*
 * result constants to Controls.
 */
#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

void registerVariants(Registry& r) {
  const std::string u = "Variants";
  const std::pair<const char*, int> types[] = {{"varEmpty", 0},    {"varNull", 1},      {"varSmallint", 2},  {"varInteger", 3},
                                               {"varSingle", 4},   {"varDouble", 5},    {"varCurrency", 6},  {"varDate", 7},
                                               {"varOleStr", 8},   {"varBoolean", 11},  {"varVariant", 12},  {"varShortInt", 16},
                                               {"varByte", 17},    {"varWord", 18},     {"varLongWord", 19}, {"varInt64", 20},
                                               {"varString", 256}, {"varUString", 258}, {"varArray", 0x2000}};
  for (auto& [n, v] : types) r.addConst(u, n, "Integer", Value::ofInt(v));
  r.addRoutine(u, "function VarIsStr(const V: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Str); });
  // Booleans count as ordinal along with integers.
  r.addRoutine(u, "function VarIsOrdinal(const V: Variant): Boolean;",
               [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Int || c.arg(0).t == VT::Bool); });
  // Currency counts as a float here; a date does not.
  r.addRoutine(u, "function VarIsFloat(const V: Variant): Boolean;",
               [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Real || c.arg(0).t == VT::Cur); });
  r.addRoutine(u, "function VarIsArray(const A: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Arr); });
  r.addRoutine(u, "function VarArrayOf(const Values: array of Variant): Variant;", [](HostCall& c) {
    auto a = std::make_shared<ArrayData>();
    // The open array's items are copied; an argument that is not an array gives an empty array.
    if (ArrayData* src = arrOf(c.arg(0))) a->items = src->items;
    // Clearing first drops whatever the result held before the tag and the array handle are set.
    c.result().clear();
    c.result().t = VT::Arr;
    c.result().h = std::move(a);
  });
  // One dimension; its elements start as the empty value of their type.
  r.addRoutine(u, "function VarArrayCreate(const Bounds: array of Integer; AVarType: Integer): Variant;", [](HostCall& c) {
    ArrayData* b = arrOf(c.arg(0));
    if (!b || b->items.size() != 2) c.raise("Only one-dimensional variant arrays are supported: give two bounds", "EVariantError");
    int64_t lo = b->items[0].i, hi = b->items[1].i;
    // A high bound equal to lo-1 is allowed and gives an empty array; anything lower raises.
    // Bounds [1, 3] make three elements with low 1.
    if (hi < lo - 1) c.raise("Variant or safe array index out of bounds", "EVariantBadIndexError");
    checkSize(uint64_t(hi - lo + 1), sizeof(Value));
    auto a = std::make_shared<ArrayData>();
    a->low = lo;
    Value zero;
    // The starting value follows the type code: integer codes give 0, varSingle and varDouble give
    // 0.0, the string codes give an empty string; any other code, such as varVariant, leaves the
    // default Value.
    switch (c.argInt(1)) {
      case 2:
      case 3:
      case 16:
      case 17:
      case 18:
      case 19:
      case 20: zero.setInt(0); break;
      case 4:
      case 5: zero.setReal(0); break;
      case 6: zero = Value::ofCur(0); break;
      case 7: zero = Value::ofDate(0); break;
      case 8:
      case 256:
      case 258: zero.setStr(""); break;
      case 11: zero.setBool(false); break;
      default: break;
    }
    // Every element is a copy of the starting value.
    a->items.assign(size_t(hi - lo + 1), zero);
    c.result().clear();
    c.result().t = VT::Arr;
    c.result().h = std::move(a);
  });
  // Shared by both bound routines, and only dimension 1 exists. The high bound is low plus the
  // count minus 1, so low 1 with three items gives 3, and an empty array with low 5 gives 4.
  auto bound = [](HostCall& c, bool high) {
    ArrayData* a = arrOf(c.arg(0));
    if (!a) c.raise("Invalid argument", "EVariantInvalidArgError");
    if (c.argInt(1) != 1) c.raise("Variant or safe array index out of bounds", "EVariantBadIndexError");
    c.returnInt(high ? a->low + int64_t(a->items.size()) - 1 : a->low);
  };
  r.addRoutine(u, "function VarArrayLowBound(const A: Variant; Dim: Integer): Integer;", [bound](HostCall& c) { bound(c, false); });
  r.addRoutine(u, "function VarArrayHighBound(const A: Variant; Dim: Integer): Integer;", [bound](HostCall& c) { bound(c, true); });
  r.addRoutine(u, "function Null: Variant;", [](HostCall& c) { c.result() = Value::null(); });
  r.addRoutine(u, "function Unassigned: Variant;", [](HostCall& c) { c.result() = Value{}; });
  r.addRoutine(u, "function VarIsNull(const V: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Null); });
  r.addRoutine(u, "function VarIsEmpty(const V: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Empty); });
  r.addRoutine(u, "function VarToStr(const V: Variant): string;", [](HostCall& c) { c.returnStr(valueToText(c.arg(0))); });
  r.addRoutine(u, "function VarToStrDef(const V: Variant; const ADefault: string): string;", [](HostCall& c) {
    const Value& v = c.arg(0);
    // Null and Empty give ADefault; every other value goes through valueToText.
    c.returnStr(v.t == VT::Null || v.t == VT::Empty ? c.argStr(1) : valueToText(v));
  });
  r.addRoutine(u, "function VarType(const V: Variant): Integer;", [](HostCall& c) {
    // Every VT::Int reports varInt64 (20), and an array reports 0x200C, which is varArray combined
    // with varVariant (0x2000 + 12); any other tag gives 9.
    switch (c.arg(0).t) {
      case VT::Empty: return c.returnInt(0);
      case VT::Null: return c.returnInt(1);
      case VT::Int: return c.returnInt(20);
      case VT::Real: return c.returnInt(5);
      case VT::Date: return c.returnInt(7);
      case VT::Cur: return c.returnInt(6);
      case VT::Str: return c.returnInt(256);
      case VT::Bool: return c.returnInt(11);
      case VT::Arr: return c.returnInt(0x200C);
      default: return c.returnInt(9);
    }
  });
}

// The dialog enums and the set type go to Dialogs, while the mr* results are constants of
// Controls.
void registerDialogs(Registry& r) {
  // The dialog types that message-box routines of the program use; the boxes come with the program.
  r.addEnum("Dialogs", "TMsgDlgType", {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"});
  r.addEnum("Dialogs", "TMsgDlgBtn",
            {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp"});
  r.addType("Dialogs", "TMsgDlgButtons = set of TMsgDlgBtn");
  const std::pair<const char*, int> results[] = {{"mrNone", 0},  {"mrOk", 1},      {"mrCancel", 2},   {"mrAbort", 3},
                                                 {"mrRetry", 4}, {"mrIgnore", 5},  {"mrYes", 6},      {"mrNo", 7},
                                                 {"mrAll", 8},   {"mrNoToAll", 9}, {"mrYesToAll", 10}};
  for (auto& [n, v] : results) r.addConst("Controls", n, "Integer", Value::ofInt(v));
}

}  // namespace orv::script
