#pragma once
// What a host routine sees when a script calls it: the arguments as the declaration says them
// (var and out arguments by reference), the object for methods, and the place for the result.
#include <memory>
#include <string>

#include "script/Runtime.h"

namespace orv::script {

Value wrapHost(Runtime& rt, const std::string& className, std::weak_ptr<void> obj);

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
  int64_t argInt(int i) const { const Value& v = arg(i); return v.t == VT::Real || v.t == VT::Date ? realToInt(v.r) : v.i; }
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
  // The host object behind `self`; raises a script error when it is gone.
  template <class T>
  std::shared_ptr<T> host() const {
    return std::static_pointer_cast<T>(lockHost(*self_));
  }
  template <class T>
  static std::shared_ptr<T> hostOf(const Value& v) {
    return std::static_pointer_cast<T>(lockHost(v));
  }
  static std::shared_ptr<void> lockHost(const Value& v);

  // Constructors: gives the new script object its program object, owned by the script object.
  void attach(std::shared_ptr<void> obj) {
    ObjectData* o = objOf(*self_);
    if (!o) return;
    o->hostRaw = obj.get();
    o->host = obj;
    o->hostOwned = std::move(obj);
    o->hasHost = true;
  }
  // A script handle on a program object that the program owns; it turns invalid when the object goes.
  Value wrap(const std::string& className, std::weak_ptr<void> obj) const;

  // Waits `ms` milliseconds and wakes at once when the script is stopped (ending the call then).
  void sleep(int64_t ms) const { rt_.sleep(ms); }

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
