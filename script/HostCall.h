#pragma once
// What a host routine sees when a script calls it: the arguments as the declaration says them
// (var and out arguments by reference), the object for methods, and the place for the result.
#include <memory>
#include <string>
#include <type_traits>

#include "script/ComponentHost.h"
#include "script/Runtime.h"

namespace orv::script {

// A script handle on a program object of the named class; `component` is the object as a component
// when it is one (the same object).
Value wrapHost(Runtime& rt, const std::string& className, std::weak_ptr<void> obj, ComponentHost* component = nullptr);

class HostCall {
 public:
  HostCall(Runtime& rt, const Routine& r, Value* self, Value* args, int argc, Value& result)
      : rt_(rt), routine_(r), self_(self), args_(args), argc_(argc), result_(result) {}

  int argc() const { return argc_; }
  // The argument itself; for var/out parameters the caller's variable.
  Value& arg(int i) const {
    Value& v = args_[i];
    return v.t == VT::Ref ? *v.ref : v;
  }
  int64_t argInt(int i) const { return arg(i).asInt(); }
  double argReal(int i) const { return arg(i).asReal(); }
  bool argBool(int i) const { return arg(i).i != 0; }
  const std::string& argStr(int i) const { return arg(i).s; }

  Value& result() { return result_; }
  void returnInt(int64_t v) { result_.setInt(v); }
  void returnReal(double v) { result_.setReal(v); }
  void returnBool(bool v) { result_.setBool(v); }
  void returnStr(std::string v) { result_.setStr(std::move(v)); }

  // For methods: the object (or class reference for constructors called on a class).
  bool hasSelf() const { return self_ != nullptr; }
  Value& self() const { return *self_; }
  // The host object behind `self`; raises a script error when it is gone. A component is cast with a
  // check (EInvalidCast when it is of another kind); other objects are checked by their script class
  // before a host routine runs.
  template <class T>
  std::shared_ptr<T> host() const {
    return hostOf<T>(*self_);
  }
  template <class T>
  static std::shared_ptr<T> hostOf(const Value& v) {
    std::shared_ptr<void> p = lockHost(v);
    if constexpr (std::is_base_of_v<ComponentHost, T>) {
      T* t = dynamic_cast<T*>(objOf(v)->component);
      if (!t) fault("EInvalidCast", "Invalid class typecast");
      return std::shared_ptr<T>(p, t);
    } else {
      return std::static_pointer_cast<T>(p);
    }
  }
  static std::shared_ptr<void> lockHost(const Value& v);

  // Constructors: gives the new script object its program object, owned by the script object.
  template <class T>
  void attach(std::shared_ptr<T> obj) {
    ObjectData* o = objOf(*self_);
    if (!o) return;
    if constexpr (std::is_base_of_v<ComponentHost, T>) o->component = obj.get();
    std::shared_ptr<void> any = obj;
    o->hostRaw = any.get();
    o->host = any;
    o->hostOwned = std::move(any);
    o->hasHost = true;
  }
  // A script handle on a program object that the program owns; it turns invalid when the object goes.
  Value wrap(const std::string& className, std::weak_ptr<void> obj) const;
  // The same for a component (held weakly as well).
  Value wrapComponent(const std::string& className, const std::shared_ptr<ComponentHost>& obj) const;

  // Waits `ms` milliseconds and wakes at once when the script is stopped (ending the call then).
  void sleep(int64_t ms) const { rt_.sleep(ms); }

  // Calls a procedural value the script gave (a comparison, a handler); var parameters come back in `args`.
  Value callBack(const Value& proc, std::vector<Value>& args) const;
  // Frees a script object as its Free would (its destructor runs).
  void freeObject(const Value& obj) const;

  const Routine& routine() const { return routine_; }
  Runtime& runtime() const { return rt_; }
  [[noreturn]] void raise(const std::string& msg, const std::string& cls = "Exception") const { fault(cls, msg); }

 private:
  Runtime& rt_;
  const Routine& routine_;
  Value* self_;
  Value* args_;
  int argc_;
  Value& result_;
};

}  // namespace orv::script
