// Classes' TList and Contnrs' TObjectList: lists of pointers, which in a script are objects, nil, or
// numbers typecast to Pointer. A TObjectList that owns its objects frees each one it lets go of.
#include <algorithm>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

// Host state attached to each TList or TObjectList: the items in script order, and whether letting
// go of one frees it. TList's constructor leaves ownsObjects false, so a plain TList never frees
// anything through release.
struct PointerList {
  std::vector<Value> items;
  bool ownsObjects = false;
};

std::shared_ptr<PointerList> plist(HostCall& c) { return c.host<PointerList>(); }

bool isNil(const Value& v) {
  // Nil is an object value with no handle, a pointer with neither handle nor number, the integer
  // 0, or an empty value. So Pointer(0) counts as nil here, and Pack drops all of these.
  return (v.t == VT::Obj && !v.h) || (v.t == VT::Ptr && !v.h && v.i == 0) || (v.t == VT::Int && v.i == 0) || v.t == VT::Empty;
}

// Pointers are the same when both are nil, the same object (or program object), or the same number.
bool samePointer(const Value& a, const Value& b) {
  // Nil of any kind matches only nil, so a nil object reference and the number 0 are the same
  // pointer.
  if (isNil(a) || isNil(b)) return isNil(a) && isNil(b);
  ObjectData *x = objOf(a), *y = objOf(b);
  // Once either side resolves to an object, both must. They match as the same object data, or as
  // two objects wrapping the same host pointer.
  if (x || y) return x && y && (x == y || (x->hasHost && y->hasHost && x->hostRaw == y->hostRaw));
  // Values carrying a handle match only by that handle; plain numbers match by value.
  if (a.h || b.h) return a.h == b.h;
  return a.i == b.i;
}

// Linear search with samePointer. The first match wins, so with duplicates Remove and Extract take
// the lowest index; -1 means absent.
int64_t indexOf(const PointerList& l, const Value& item) {
  for (size_t k = 0; k < l.items.size(); ++k)
    if (samePointer(l.items[k], item)) return int64_t(k);
  return -1;
}

// An index of an item, or with `orEnd` also the place after the last one.
void checkIndex(HostCall& c, const PointerList& l, int64_t i, bool orEnd = false) {
  // With orEnd the bound is one past the last item: for 3 items, index 3 passes only for Insert,
  // which then appends. Any failure raises EListError naming the index.
  if (i < 0 || i >= int64_t(l.items.size()) + (orEnd ? 1 : 0))
    c.raise("List index out of bounds (" + std::to_string(i) + ")", "EListError");
}

// Frees the objects a list let go of, when it owns them; taken out of the list first, so that a
// destructor that looks at the list sees it without them.
void release(HostCall& c, const PointerList& l, std::vector<Value> gone) {
  // Non-owning lists keep everything. Numbers and objects already marked freed are skipped.
  if (!l.ownsObjects) return;
  for (Value& v : gone)
    if (ObjectData* o = objOf(v); o && !o->freed) c.freeObject(v);
}

void removeAt(HostCall& c, PointerList& l, int64_t i) {
  // The value is moved out and erased before release, so the list no longer holds it when its
  // destructor runs. Callers have already checked i.
  Value v = std::move(l.items[size_t(i)]);
  l.items.erase(l.items.begin() + i);
  release(c, l, {std::move(v)});
}

void setCount(HostCall& c, PointerList& l, int64_t n) {
  // checkSize is given the new length and the size of one Value before the vector can grow.
  if (n < 0) c.raise("List count out of bounds (" + std::to_string(n) + ")", "EListError");
  checkSize(uint64_t(n), sizeof(Value));
  std::vector<Value> gone;
  // Items from index n on are moved out before the resize drops them: Count := 2 on 5 items
  // gathers items 2, 3 and 4, which are freed only after the list is already short.
  for (size_t k = size_t(n); k < l.items.size(); ++k) gone.push_back(std::move(l.items[k]));
  // Growth pads with nil of type Ptr, so Count := 7 on 5 items adds two slots that read back as
  // nil pointers.
  Value nil;
  nil.t = VT::Ptr;
  l.items.resize(size_t(n), nil);
  release(c, l, std::move(gone));
}

// The dialect's quicksort on the items, with the comparison the script gave: equal items end where
// that sort puts them. The smaller part is sorted by recursion, so that it never nests deeply.
void quickSort(HostCall& c, PointerList& l, const Value& compare, int64_t lo, int64_t hi) {
  // Each comparison calls the script's function with the two items and takes its integer result;
  // only the sign matters below.
  auto cmp = [&](const Value& a, const Value& b) {
    std::vector<Value> args{a, b};
    return c.callBack(compare, args).i;
  };
  while (lo < hi) {
    int64_t i = lo, j = hi;
    // The pivot is copied from the middle slot (lo 0, hi 5 gives slot 2) because the swaps below
    // may move that item away.
    Value pivot = l.items[size_t((lo + hi) >> 1)];
    do {
      while (cmp(l.items[size_t(i)], pivot) < 0) ++i;
      while (cmp(l.items[size_t(j)], pivot) > 0) --j;
      // Equal indices are not swapped but still step past each other, so the do-loop ends with j
      // below i.
      if (i <= j) {
        if (i != j) std::swap(l.items[size_t(i)], l.items[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // With lo 0, hi 9, j 2 and i 4, the left part (2) is smaller than the right (5), so it
    // recurses on 0..2 and loops on with lo 4.
    if (j - lo < hi - i) {
      if (lo < j) quickSort(c, l, compare, lo, j);
      lo = i;
    } else {
      if (i < hi) quickSort(c, l, compare, i, hi);
      hi = j;
    }
  }
}

Value asObject(HostCall& c, const Value& v) {
  // Objects pass through unchanged and nil of any kind becomes a nil object. Any other pointer or
  // number raises EInvalidCast, so a TObjectList never hands out a number as a TObject.
  if (v.t == VT::Obj) return v;
  if (!isNil(v)) c.raise("Invalid class typecast", "EInvalidCast");
  Value nil;
  nil.t = VT::Obj;
  return nil;
}

void add(HostCall& c) {
  auto l = plist(c);
  checkSize(uint64_t(l->items.size()) + 1, sizeof(Value));
  l->items.push_back(c.arg(0));
  // The new item's index is the count before adding.
  c.returnInt(int64_t(l->items.size()) - 1);
}

// Takes the item out without freeing it; nil when it is not there. A TObjectList gives it as an object.
void extract(HostCall& c, bool object) {
  auto l = plist(c);
  int64_t i = indexOf(*l, c.arg(0));
  Value out;
  // The result starts as nil of the method's type and stays nil when the item is absent.
  out.t = object ? VT::Obj : VT::Ptr;
  if (i >= 0) {
    // The cast comes before the erase, so an item that is not an object raises and stays in the
    // list. The erase bypasses release, so an owning list does not free the item.
    out = object ? asObject(c, l->items[size_t(i)]) : l->items[size_t(i)];
    l->items.erase(l->items.begin() + i);
  }
  c.result() = out;
}

void firstOrLast(HostCall& c, bool last, bool object) {
  auto l = plist(c);
  // On an empty list First checks index 0 and Last checks -1, so both raise EListError instead of
  // reading an absent item.
  checkIndex(c, *l, last ? int64_t(l->items.size()) - 1 : 0);
  const Value& v = last ? l->items.back() : l->items.front();
  c.result() = object ? asObject(c, v) : v;
}

}  // namespace

void registerLists(Registry& r) {
  r.addType("Classes", "TListSortCompare = function(Item1, Item2: Pointer): Integer");
  size_t list = r.addClass("Classes", "TList", "TObject");
  r.addMethod(list, "constructor Create;", [](HostCall& c) { c.attach(std::make_shared<PointerList>()); });
  r.addMethod(list, "function Add(Item: Pointer): Integer;", add);
  r.addMethod(list, "procedure Insert(Index: Integer; Item: Pointer);", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0), true);
    checkSize(uint64_t(l->items.size()) + 1, sizeof(Value));
    l->items.insert(l->items.begin() + c.argInt(0), c.arg(1));
  });
  r.addMethod(list, "procedure Delete(Index: Integer);", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    removeAt(c, *l, c.argInt(0));
  });
  r.addMethod(list, "function Remove(Item: Pointer): Integer;", [](HostCall& c) {
    auto l = plist(c);
    int64_t i = indexOf(*l, c.arg(0));
    // Remove returns the index the item had, or -1; an owning list frees the item.
    if (i >= 0) removeAt(c, *l, i);
    c.returnInt(i);
  });
  r.addMethod(list, "function Extract(Item: Pointer): Pointer;", [](HostCall& c) { extract(c, false); });
  r.addMethod(list, "function IndexOf(Item: Pointer): Integer;", [](HostCall& c) { c.returnInt(indexOf(*plist(c), c.arg(0))); });
  r.addMethod(list, "procedure Exchange(Index1, Index2: Integer);", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    checkIndex(c, *l, c.argInt(1));
    std::swap(l->items[size_t(c.argInt(0))], l->items[size_t(c.argInt(1))]);
  });
  r.addMethod(list, "procedure Move(CurIndex, NewIndex: Integer);", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    checkIndex(c, *l, c.argInt(1));
    // Move erases first, then inserts into the shortened list: [A,B,C,D] with Move(0, 2) becomes
    // [B,C,D], then [B,C,A,D]. NewIndex Count - 1 is then the end, so it is still valid.
    Value v = std::move(l->items[size_t(c.argInt(0))]);
    l->items.erase(l->items.begin() + c.argInt(0));
    l->items.insert(l->items.begin() + c.argInt(1), std::move(v));
  });
  // Clear shrinks to zero through setCount, so an owning list frees every object.
  r.addMethod(list, "procedure Clear;", [](HostCall& c) { setCount(c, *plist(c), 0); });
  r.addMethod(list, "procedure Pack;", [](HostCall& c) {
    auto l = plist(c);
    // Pack drops nil-like items without release, since they hold nothing to free.
    l->items.erase(std::remove_if(l->items.begin(), l->items.end(), isNil), l->items.end());
  });
  r.addMethod(list, "procedure Sort(Compare: TListSortCompare);", [](HostCall& c) {
    auto l = plist(c);
    // Lists of zero or one item are left alone, and the comparison is never called.
    if (l->items.size() > 1) quickSort(c, *l, c.arg(0), 0, int64_t(l->items.size()) - 1);
  });
  r.addMethod(list, "function First: Pointer;", [](HostCall& c) { firstOrLast(c, false, false); });
  r.addMethod(list, "function Last: Pointer;", [](HostCall& c) { firstOrLast(c, true, false); });
  r.addMethod(list, "function TList_GetCount: Integer;", [](HostCall& c) { c.returnInt(int64_t(plist(c)->items.size())); });
  r.addMethod(list, "procedure TList_PutCount(const Value: Integer);", [](HostCall& c) { setCount(c, *plist(c), c.argInt(0)); });
  r.addMethod(list, "function TList_GetCapacity: Integer;", [](HostCall& c) { c.returnInt(int64_t(plist(c)->items.capacity())); });
  r.addMethod(list, "procedure TList_PutCapacity(const Value: Integer);", [](HostCall& c) {
    auto l = plist(c);
    // A capacity below Count raises EListError. reserve never shrinks, so lowering it to a value
    // at least Count keeps the storage.
    if (c.argInt(0) < int64_t(l->items.size())) c.raise("List capacity out of bounds (" + std::to_string(c.argInt(0)) + ")", "EListError");
    checkSize(uint64_t(c.argInt(0)), sizeof(Value));
    l->items.reserve(size_t(c.argInt(0)));
  });
  r.addMethod(list, "function TList_GetItems(Index: Integer): Pointer;", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    c.result() = l->items[size_t(c.argInt(0))];
  });
  r.addMethod(list, "procedure TList_PutItems(Index: Integer; const Value: Pointer);", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    // The old item is released only when it differs from the new one, so storing the same object
    // back into an owning list keeps it alive. TObjectList's Items property writes through this
    // too.
    Value old = std::exchange(l->items[size_t(c.argInt(0))], c.arg(1));
    if (!samePointer(old, c.arg(1))) release(c, *l, {std::move(old)});
  });
  r.addProperty(list, "property Count:Integer read TList_GetCount write TList_PutCount;");
  r.addProperty(list, "property Capacity:Integer read TList_GetCapacity write TList_PutCapacity;");
  r.addProperty(list, "property Items[Index: Integer]:Pointer read TList_GetItems write TList_PutItems; default;");

  size_t objects = r.addClass("Contnrs", "TObjectList", "TList");
  auto create = [](HostCall& c) {
    auto l = std::make_shared<PointerList>();
    // Create without an argument owns objects. argc is tested first, so argBool is read only when
    // that overload passed one.
    l->ownsObjects = c.argc() == 0 || c.argBool(0);
    c.attach(l);
  };
  r.addMethod(objects, "constructor Create; overload;", create);
  r.addMethod(objects, "constructor Create(AOwnsObjects: Boolean); overload;", create);
  // Destroy clears through setCount, freeing owned objects.
  r.addMethod(objects, "destructor Destroy; override;", [](HostCall& c) { setCount(c, *plist(c), 0); });
  r.addMethod(objects, "function Add(AObject: TObject): Integer;", add);
  r.addMethod(objects, "function Extract(Item: TObject): TObject;", [](HostCall& c) { extract(c, true); });
  r.addMethod(objects, "function First: TObject;", [](HostCall& c) { firstOrLast(c, false, true); });
  r.addMethod(objects, "function Last: TObject;", [](HostCall& c) { firstOrLast(c, true, true); });
  r.addMethod(objects, "function TObjectList_GetItems(Index: Integer): TObject;", [](HostCall& c) {
    auto l = plist(c);
    checkIndex(c, *l, c.argInt(0));
    // Reading an item that is not an object raises EInvalidCast.
    c.result() = asObject(c, l->items[size_t(c.argInt(0))]);
  });
  r.addMethod(objects, "function TObjectList_GetOwnsObjects: Boolean;", [](HostCall& c) { c.returnBool(plist(c)->ownsObjects); });
  r.addMethod(objects, "procedure TObjectList_PutOwnsObjects(const Value: Boolean);",
              [](HostCall& c) { plist(c)->ownsObjects = c.argBool(0); });
  // Writing reuses TList_PutItems, which stores any pointer value, not only objects.
  r.addProperty(objects, "property Items[Index: Integer]:TObject read TObjectList_GetItems write TList_PutItems; default;");
  r.addProperty(objects, "property OwnsObjects:Boolean read TObjectList_GetOwnsObjects write TObjectList_PutOwnsObjects;");
}

}  // namespace orv::script
