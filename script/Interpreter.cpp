/*
 * Runs compiled script routines on a value stack owned by Runtime, whose slots are reserved with
 * mmap and constructed only as calls first reach them. Each call node (CallScript, CallHost,
 * CallProc, CallPlainInt) polls for a stop, resolves self and any virtual target, binds arguments
 * into a fresh frame through bindArgs, then either runScriptRoutine executes the body or
 * invokeHost runs the host routine. A guard restores the activation, pops the frame and leaves the
 * depth on every exit, including exceptions. Host exceptions become script faults, and host
 * objects are wrapped into script objects by class name.
 */
#include <sys/mman.h>
#include <sys/resource.h>

#include <exception>
#include <thread>

#include "script/Currency.h"
#include "script/HostCall.h"
#include "script/LargeStack.h"
#include "script/Nodes.h"

namespace orv::script {

// Class names are looked up lowercased, so matching is case-insensitive; the cast to unsigned char
// keeps tolower defined for bytes above 127.
static std::string lowerStr(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

namespace {
// How much of the native stack a run may use for nested calls before it is stopped as runaway
// recursion. Kept well below the usual 8 MB so that host code below the limit still has room.
constexpr uintptr_t kNativeStackBudget = 3u << 20;
}  // namespace

Routine::Routine() = default;
Routine::~Routine() = default;
TypeTable::TypeTable() = default;
TypeTable::~TypeTable() = default;

Runtime::Runtime(const StopFlag* stop, size_t stackSlots, int maxDepth, int64_t stopGraceMs)
    : stop_(stop), stopGraceMs_(stopGraceMs), maxDepth_(maxDepth) {
  // MAP_NORESERVE reserves address space for every slot, but only pages that grow actually
  // constructs into are committed.
  void* mem = ::mmap(nullptr, stackSlots * sizeof(Value), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mem == MAP_FAILED) throw std::bad_alloc();
  stack_ = static_cast<Value*>(mem);
  capacity_ = stackSlots;
  // on a run's large stack the limit is that stack's end; elsewhere a budget below this frame
  char probe;
  uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  uintptr_t large = largeStackLimit();
  // A frame 10 MB up a normal stack gets a limit at 7 MB; a frame lower than the 3 MB budget gets
  // 0, which leaves no native limit.
  nativeLimit_ = large && large < here ? large : here > kNativeStackBudget ? here - kNativeStackBudget : 0;
}

Runtime::~Runtime() {
  // Only the first built_ slots were ever constructed, so only those are destroyed before the
  // mapping goes.
  for (size_t k = 0; k < built_; ++k) stack_[k].~Value();
  ::munmap(stack_, capacity_ * sizeof(Value));
}

// Makes the slots a call needs, or ends the run past the limits. The slots made double each time
// from a few hundred, so that a short script touches little memory and a deep one grows in few steps.
void Runtime::grow(size_t n) {
  if (depth_ >= maxDepth_ || top_ + n > capacity_) stackOverflow();
  // From empty, a call needing 5 slots builds 256; once 256 are built, a call reaching slot 300
  // builds up to 512. The total is never more than capacity_.
  size_t want = std::min(capacity_, std::max(top_ + n, built_ + std::max<size_t>(built_, 256)));
  for (; built_ < want; ++built_) new (stack_ + built_) Value();
}

void Runtime::pollPending() {
  // Idle work on the stop flag runs before the request is checked, on every poll that reaches
  // here.
  stop_->runIdle();
  if (stop_->requested()) stopRequested();
}

// A stop unwinds the script through its finally blocks; while they run (unwindingStop_), the run
// goes on until a second request or the end of the grace time.
void Runtime::stopRequested() {
  if (unwindingStop_ == 0) {
    stopSeen_ = std::chrono::steady_clock::now();
    // The first request records its time and unwinds as ScriptStop.
    throw ScriptStop{};
  }
  // With grace 2000 ms, a poll 2500 ms after the first request throws ScriptKill even without a
  // second request.
  if (stop_->requests() >= 2 || std::chrono::steady_clock::now() - stopSeen_ >= std::chrono::milliseconds(stopGraceMs_)) throw ScriptKill{};
}

void Runtime::sleep(int64_t ms) {
  // A zero or negative wait sleeps not at all but still polls.
  if (ms <= 0) return poll();
  if (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  if (unwindingStop_ == 0 || !stop_->requested()) {
    stop_->waitFor(ms);
  } else {
    auto left = std::chrono::milliseconds(stopGraceMs_) - (std::chrono::steady_clock::now() - stopSeen_);
    // When a stop is already unwinding, the wait is cut to what is left of the grace time, never
    // below 0: with ms 5000, grace 2000 and 1500 ms gone, it waits 500 ms.
    stop_->waitFor(std::max<int64_t>(0, std::min<int64_t>(ms, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())), 2);
  }
  // The poll after the wait decides whether to stop or kill.
  poll();
}

void Runtime::stackOverflow() {
  forgetUnwoundFrames();
  throw ScriptFault{"EStackOverflow", "Stack overflow: the calls are nested too deeply"};
}

Value Runtime::newObject(const ClassInfo* cls) {
  auto o = std::make_shared<ObjectData>();
  o->cls = cls;
  o->fields.resize(cls->fieldTypes.size());
  // Each field gets its type's initial value; the object is also kept in created.
  for (size_t k = 0; k < cls->fieldTypes.size(); ++k) initValue(cls->fieldTypes[k], o->fields[k]);
  created.push_back(o);
  Value v;
  v.t = VT::Obj;
  v.h = std::move(o);
  return v;
}

// Turns a fault into a value a script except block can see: an object of the fault's class, else
// of the class named "exception", else just the message as a string when neither is found or there
// is no class table.
Value Runtime::materialize(const ScriptFault& f) {
  ClassInfo* cls = nullptr;
  if (classesByName) {
    auto it = classesByName->find(lowerStr(f.cls));
    if (it == classesByName->end()) it = classesByName->find("exception");
    if (it != classesByName->end()) cls = it->second;
  }
  if (!cls) return Value::ofStr(f.msg);
  Value v = newObject(cls);
  const Type* ft = nullptr;
  int idx = cls->findField("fmessage", &ft);
  // The message goes into FMessage only when the class has that field.
  if (idx >= 0) objOf(v)->fields[size_t(idx)].setStr(f.msg);
  return v;
}

// Returns the object only when the reference is set, the object was not freed and any host object
// it wraps still exists; each other case raises EAccessViolation.
ObjectData* liveObject(const Value& v) {
  ObjectData* o = objOf(v);
  if (!o) fault("EAccessViolation", "Access violation: the object reference is nil");
  if (o->freed) fault("EAccessViolation", "Access violation: the object has been freed");
  if (o->hasHost && o->host.expired()) fault("EAccessViolation", "The program object behind this reference no longer exists");
  return o;
}

std::shared_ptr<void> HostCall::lockHost(const Value& v) {
  ObjectData* o = liveObject(v);
  if (!o->hasHost) fault("EAccessViolation", "Access violation: the object has no program object");
  // The returned shared_ptr keeps the host object alive for the caller; the lock is checked again
  // because the object can go after liveObject's check.
  auto p = o->host.lock();
  if (!p) fault("EAccessViolation", "The program object behind this reference no longer exists");
  return p;
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
// Below this many nested calls the sanitizer's stack stays under the 64 MB it cleans itself.
constexpr int kSanitizerCleanDepth = 10000;
#endif

// Undoes a frame on normal return and during unwinding alike: restores the caller's activation,
// pops the slots and lowers the depth.
struct FrameGuard {
  Runtime& rt;
  Value* base;
  int n;
  Activation* saved;
  ~FrameGuard() {
#if defined(__SANITIZE_ADDRESS__)
    if (rt.depth() > kSanitizerCleanDepth && std::uncaught_exceptions()) forgetUnwoundFrames();
#endif
    rt.act = saved;
    rt.pop(base, n);
    rt.leave();
  }
};

// A host routine casts its object and its object arguments to the program's classes: each must be of
// the class the declaration names or one derived from it, whatever way it reached the script.
void checkHostClass(const Value& v, const ClassInfo* cls) {
  // A by-reference argument is checked through the variable it refers to; nil values and objects
  // without a class pass.
  const ObjectData* o = objOf(v.t == VT::Ref && v.ref ? *v.ref : v);
  if (o && o->cls && !o->cls->inherits(cls)) fault("EInvalidCast", "Invalid class typecast");
}

void invokeHost(Runtime& rt, Routine* fn, Value* self, std::vector<Arg>& args, Value& out) {
  int n = int(args.size());
  // Argument slots are the only slots a host frame has.
  Value* base = rt.push(n);
  rt.enter();
  FrameGuard g{rt, base, n, rt.act};
  bindArgs(rt, args, base);
  // Constructors are skipped since their self is the object being made.
  if (self && fn->owner && fn->kind != RK::Constructor) checkHostClass(*self, fn->owner);
  for (size_t k = 0; k < fn->params.size() && k < size_t(n); ++k)
    if (const Type* t = fn->params[k].type; t && t->kind == Kind::Class && t->cls) checkHostClass(base[k], t->cls);
  Value result;
  HostCall call(rt, *fn, self, base, n, result);
  try {
    fn->host(call);
  } catch (ScriptFault&) {
    forgetUnwoundFrames();
    throw;
  } catch (ScriptRaise&) {
    forgetUnwoundFrames();
    throw;
  } catch (ScriptStop&) {
    forgetUnwoundFrames();
    throw;
  } catch (ScriptKill&) {
    forgetUnwoundFrames();
    throw;
  } catch (std::bad_alloc&) {
    throw ScriptFault{"EOutOfMemory", "Out of memory"};
  } catch (std::exception& e) {
    throw ScriptFault{"Exception", e.what()};
  }
  if (fn->afterHostCall) {
    // a Currency result keeps four decimals, whatever number the program routine gave
    if (fn->result && fn->result->isCurrency && result.t != VT::Cur && result.isNumber()) result = Value::ofCur(currencyOf(result));
    // a program routine writes whole numbers: a variable of a smaller size keeps what fits it
    for (size_t k = 0; k < args.size(); ++k)
      if (args[k].narrowBack != IntWidth::None && base[k].t == VT::Ref && base[k].ref->t == VT::Int)
        base[k].ref->i = narrowTo(args[k].narrowBack, base[k].ref->i);
  }
  // out is written only after the host routine returned normally.
  out = std::move(result);
}
}  // namespace

// Fills one slot per argument in order: ordinals are evaluated as integers and tagged,
// by-reference arguments become references (reset for out parameters), and value arguments are
// evaluated, then copied when the parameter needs its own copy.
void bindArgs(Runtime& rt, std::vector<Arg>& args, Value* slots) {
  for (size_t k = 0; k < args.size(); ++k) {
    Arg& a = args[k];
    Value& slot = slots[k];
    if (a.ordinal != VT::Empty) {  // the slot was emptied when its last frame was popped
      slot.i = a.e->evalInt(rt);
      slot.t = a.ordinal;
      continue;
    }
    if (a.byRef) {
      bindRef(rt, *a.e, slot);
      if (a.clearOut) initValue(a.clearOut, *slot.ref);
      continue;
    }
    a.e->eval(rt, slot);
    if (a.copy) {
      Value tmp = slot;
      deepCopy(tmp, slot);
    } else if (a.copyArray && slot.h) {
      // The array gets a fresh holder with the same low bound and deep-copied items, so changes
      // the callee makes do not reach the caller's array.
      auto* src = static_cast<ArrayData*>(slot.h.get());
      auto copy = std::make_shared<ArrayData>();
      copy->low = src->low;
      copy->items.resize(src->items.size());
      for (size_t j = 0; j < src->items.size(); ++j) deepCopy(src->items[j], copy->items[j]);
      slot.h = std::move(copy);
    }
  }
}

void CallScript::call(Runtime& rt, Value* outp, int64_t* outInt) {
  rt.poll();
  // A plain call has no self: only the static link is followed and the body runs at once.
  if (plain) {
    Activation* up = nullptr;
    if (link >= 0) {
      up = rt.act;
      // link counts enclosing levels: with link 2 the frame is act->up->up; a negative link gives
      // no enclosing frame.
      for (int d = link; d > 0; --d) up = up->up;
    }
    runScriptRoutine(rt, fn, nullptr, args, up, outp, outInt);
    return;
  }
  Routine* target = fn;
  Value selfv;
  if (self) self->eval(rt, selfv);
  bool fresh = false;
  if (construct) {
    const ClassInfo* ci = ctorClass;
    // A class-reference self picks the class to build, so a virtual constructor called through a
    // class variable builds the derived class and runs its vtable entry.
    if (selfv.t == VT::Cls) ci = selfv.cls;
    if (!ci) fault("EAccessViolation", "Access violation: the class reference is nil");
    if (isVirtual && fn->vindex >= 0 && size_t(fn->vindex) < ci->vtable.size()) target = ci->vtable[size_t(fn->vindex)];
    selfv = rt.newObject(ci);
    fresh = true;
  } else if (fn->kind == RK::Destructor && isVirtual && args.empty() && selfv.t == VT::Obj) {
    // the outermost call of a destructor: BeforeDestruction runs first, and the object is freed after
    destroyObject(rt, selfv, fn->vindex);
    return;
  } else if (self && fn->owner && !fn->owner->isRecord) {
    if (selfv.t == VT::Cls) {
      if (!selfv.cls) fault("EAccessViolation", "Access violation: the class reference is nil");
      if (isVirtual && fn->vindex >= 0) target = selfv.cls->vtable[size_t(fn->vindex)];
    } else {
      ObjectData* o = liveObject(selfv);
      if (isVirtual && fn->vindex >= 0) target = o->cls->vtable[size_t(fn->vindex)];
    }
  }
  if (target->isHost()) {
    Value out;
    invokeHost(rt, target, self ? &selfv : nullptr, args, out);
    // AfterConstruction runs only for an object this call made; if it raises, the half-made object
    // is destroyed before the exception goes on.
    if (fresh) {
      try {
        callObjectHook(rt, selfv, kAfterConstructionSlot);
      } catch (ScriptRaise&) {
        destroyHalfMade(rt, selfv);
        throw;
      } catch (ScriptFault&) {
        destroyHalfMade(rt, selfv);
        throw;
      }
    }
    // Constructors give back the object, not what the host routine returned.
    if (construct || ctorOnSelf) out = selfv;
    // a virtual host constructor reached through a script class still announces the new object
    if (fresh && rt.onCreate) rt.onCreate(selfv);
    if (outInt)
      *outInt = out.asInt();
    else
      *outp = std::move(out);
    return;
  }
  Activation* up = nullptr;
  if (link >= 0) {
    up = rt.act;
    for (int d = link; d > 0; --d) up = up->up;
  }
  if (fresh) {
    // an exception in the constructor (or in AfterConstruction) frees the object it was making, then goes on
    try {
      runScriptRoutine(rt, target, &selfv, args, up, outp, outInt);
      callObjectHook(rt, selfv, kAfterConstructionSlot);
    } catch (ScriptRaise&) {
      destroyHalfMade(rt, selfv);
      forgetUnwoundFrames();
      throw;
    } catch (ScriptFault&) {
      destroyHalfMade(rt, selfv);
      forgetUnwoundFrames();
      throw;
    }
    if (rt.onCreate) rt.onCreate(selfv);
  } else {
    runScriptRoutine(rt, target, self ? &selfv : nullptr, args, up, outp, outInt);
  }
}

void runScriptRoutine(Runtime& rt, Routine* target, const Value* self, std::vector<Arg>& args, Activation* up, Value* out,
                      int64_t* outInt) {
  // An abstract routine faults before any frame is pushed.
  if (!target->defined) fault("EAbstractError", "Abstract method called: " + target->name);
  int n = target->frameSize;
  Value* base = rt.push(n);
  rt.enter();
  FrameGuard g{rt, base, n, rt.act};
  int k = 0;
  // Frame layout is self (when the routine has a slot for it), then arguments, then locals.
  if (target->selfSlot >= 0) base[k++] = self ? *self : Value{};
  bindArgs(rt, args, base + k);
  k += int(args.size());
  // slots come emptied from the last pop: plain types need only their tag
  for (; k < n; ++k) {
    VT tag = target->initTags[size_t(k)];
    if (tag != VT::Empty)
      base[k].t = tag;
    else
      initValue(target->slotTypes[size_t(k)], base[k]);
  }
  Activation act{base, up};
  rt.act = &act;
  if (target->single)
    runStmt(target->single, rt);
  else
    target->body->exec(rt);
  // Constructors return self, functions their result slot, procedures nothing.
  const Value* result = target->kind == RK::Constructor ? self : target->resultSlot >= 0 ? &base[target->resultSlot] : nullptr;
  if (!result) return;
  if (outInt)
    *outInt = result->asInt();
  else if (result == self)
    *out = *self;
  else
    *out = std::move(base[target->resultSlot]);
}

// Calls a procedural value from host code: each argument is a slot expression pointing into args,
// so by-reference parameters write back into the caller's vector. A wrong argument count throws
// logic_error before anything runs.
Value callProcWith(Runtime& rt, const Value& proc, std::vector<Value>& args) {
  ProcData* d = procOf(proc);
  if (d && d->fn->params.size() != args.size()) throw std::logic_error("Wrong number of arguments for '" + d->fn->name + "'");
  std::vector<Arg> bound(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    auto slot = std::make_unique<HostSlotE>();
    slot->p = &args[k];
    bound[k].byRef = d && d->fn->params[k].byRef();
    bound[k].e = std::move(slot);
  }
  Value out;
  callProcValue(rt, proc, bound, out);
  return out;
}

Value HostCall::callBack(const Value& proc, std::vector<Value>& args) const { return callProcWith(rt_, proc, args); }

void HostCall::freeObject(const Value& obj) const { destroyObject(rt_, obj, kDestroySlot); }

void CallProc::eval(Runtime& rt, Value& out) {
  rt.poll();
  Value pv;
  callee->eval(rt, pv);
  callProcValue(rt, pv, args, out);
}

void callProcValue(Runtime& rt, const Value& pv, std::vector<Arg>& args, Value& out) {
  ProcData* d = procOf(pv);
  if (!d) fault("EAccessViolation", "Access violation: the procedural variable is nil");
  Routine* fn = d->fn;
  Value selfv = d->self;
  // A bound method checks its object is still live before the call; procedural calls get no
  // enclosing frame.
  if (d->hasSelf && selfv.t == VT::Obj) liveObject(selfv);
  if (fn->isHost()) {
    invokeHost(rt, fn, d->hasSelf ? &selfv : nullptr, args, out);
    return;
  }
  runScriptRoutine(rt, fn, d->hasSelf ? &selfv : nullptr, args, nullptr, &out);
}

void MakeProcE::eval(Runtime& rt, Value& out) {
  auto d = std::make_shared<ProcData>();
  d->fn = fn;
  if (self) {
    self->eval(rt, d->self);
    d->hasSelf = true;
    const ClassInfo* cls = nullptr;
    if (d->self.t == VT::Cls)
      cls = d->self.cls;
    else
      cls = liveObject(d->self)->cls;
    // A virtual method is resolved when the pointer is made, from the class self has at that
    // moment.
    if (fn->vindex >= 0 && cls && size_t(fn->vindex) < cls->vtable.size()) d->fn = cls->vtable[size_t(fn->vindex)];
  }
  out.clear();
  out.t = VT::Ptr;
  // The kProcTag in i marks this Ptr as a procedural value.
  out.i = kProcTag;
  out.h = std::move(d);
}

// Fast path for routines whose slots need only a tag: no self, no enclosing frame,
// integer-evaluated arguments, and popPlain. result reads the result slot before the guard pops
// the frame.
template <class F>
auto CallPlainInt::run(Runtime& rt, F result) {
  rt.poll();
  Routine* r = fn;
  int n = r->frameSize;
  Value* base = rt.push(n);
  rt.enter();
  struct Guard {
    Runtime& rt;
    Value* base;
    int n;
    Activation* saved;
    ~Guard() {
      rt.act = saved;
      rt.popPlain(base, n);
      rt.leave();
    }
  } g{rt, base, n, rt.act};
  int k = 0;
  for (; size_t(k) < args.size(); ++k) {
    base[k].i = args[size_t(k)]->evalInt(rt);
    base[k].t = tags[size_t(k)];
  }
  for (; k < n; ++k) base[k].t = r->initTags[size_t(k)];
  Activation act{base, nullptr};
  rt.act = &act;
  if (r->single)
    runStmt(r->single, rt);
  else
    r->body->exec(rt);
  return result(base[r->resultSlot]);
}

int64_t CallPlainInt::evalInt(Runtime& rt) {
  return run(rt, [](const Value& v) { return v.asInt(); });
}
double CallPlainInt::evalReal(Runtime& rt) {
  return run(rt, [](const Value& v) { return v.asReal(); });
}
void CallPlainInt::eval(Runtime& rt, Value& out) {
  Value v = run(rt, [](const Value& x) { return x; });
  out = std::move(v);
}

// Skips a nil or already freed object; script exceptions from the destructor are dropped so the
// constructor's exception is the one rethrown.
void CallScript::destroyHalfMade(Runtime& rt, const Value& obj) {
  ObjectData* o = objOf(obj);
  if (!o || o->freed) return;
  try {
    destroyObject(rt, obj, destroySlot);
  } catch (ScriptRaise&) {
  } catch (ScriptFault&) {
  }
}

void CallHost::eval(Runtime& rt, Value& out) {
  rt.poll();
  Value selfv;
  if (self) self->eval(rt, selfv);
  if (construct) {
    const ClassInfo* ci = ctorClass;
    if (selfv.t == VT::Cls) ci = selfv.cls;
    if (!ci) fault("EAccessViolation", "Access violation: the class reference is nil");
    selfv = rt.newObject(ci);
  } else if (self && fn->owner && selfv.t != VT::Cls && fn->kind != RK::Constructor) {
    liveObject(selfv);
  }
  // A constructor called on an existing object reaches here with self set; only a newly built
  // object is announced through onCreate.
  invokeHost(rt, fn, self || construct ? &selfv : nullptr, args, out);
  if (fn->kind == RK::Constructor) {
    out = selfv;
    if (construct && rt.onCreate) rt.onCreate(selfv);
  }
}

}  // namespace orv::script

namespace orv::script {

// An expired host object gives a nil object value, and an unknown class faults. The script object
// holds only a weak reference, so it never keeps the host object alive, and unlike newObject it is
// not added to created.
Value wrapHost(Runtime& rt, const std::string& className, std::weak_ptr<void> obj, ComponentHost* component) {
  auto sp = obj.lock();
  if (!sp) {
    Value nil;
    nil.t = VT::Obj;
    return nil;
  }
  ClassInfo* cls = nullptr;
  if (rt.classesByName) {
    auto it = rt.classesByName->find(lowerStr(className));
    if (it != rt.classesByName->end()) cls = it->second;
  }
  if (!cls) fault("Exception", "Unknown class '" + className + "'");
  auto o = std::make_shared<ObjectData>();
  o->cls = cls;
  o->fields.resize(cls->fieldTypes.size());
  for (size_t k = 0; k < cls->fieldTypes.size(); ++k) initValue(cls->fieldTypes[k], o->fields[k]);
  o->host = obj;
  o->hostRaw = sp.get();
  o->component = component;
  o->hasHost = true;
  Value v;
  v.t = VT::Obj;
  v.h = std::move(o);
  return v;
}

Value HostCall::wrap(const std::string& className, std::weak_ptr<void> obj) const { return wrapHost(rt_, className, std::move(obj)); }
Value HostCall::wrapComponent(const std::string& className, const std::shared_ptr<ComponentHost>& obj) const {
  return wrapHost(rt_, className, std::static_pointer_cast<void>(obj), obj.get());
}

}  // namespace orv::script
