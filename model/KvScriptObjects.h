#pragma once
// Model objects as scripts see them. A script handle on an object the program owns is weak: it dies with
// the object, and using it afterwards is a script error, never a freed object. Objects a script creates
// itself are owned by their script object until the model adopts them.
#include "script/HostCall.h"
#include "base/Variant.h"

#include <memory>
#include <string>

namespace kvscript {

using orv::script::HostCall;
using orv::script::Value;

// A weak reference to a model object, alive exactly as long as the object.
template <class T> std::weak_ptr<void> Ref(T *object)
{
    if (!object)
        return {};
    std::shared_ptr<void> alive = object->AliveToken().lock();
    if (!alive)
        return {};
    return std::shared_ptr<void>(alive, static_cast<void *>(object));
}

// The script value for a model object (nil for none).
template <class T> Value Wrap(HostCall &c, const char *className, T *object) { return c.wrap(className, Ref(object)); }

// The object a method is called on; raises a script error when it is gone.
template <class T> T *Self(HostCall &c) { return static_cast<T *>(c.host<void>().get()); }

// An object argument: nullptr for nil; raises when the object is gone.
template <class T> T *Arg(HostCall &c, int i)
{
    const Value &v = c.arg(i);
    if (!orv::script::objOf(v))
        return nullptr;
    return static_cast<T *>(HostCall::lockHost(v).get());
}

// The deleter of a script-made object; released when the model adopts the object.
struct ScriptDeleter {
    void (*Delete)(void *) = nullptr;
    bool Released = false;
    void operator()(void *p) const
    {
        if (!Released)
            Delete(p);
    }
};

// Gives a constructor's new script object its model object, owned by the script object.
template <class T> void Attach(HostCall &c, T *object)
{
    c.attach(
        std::shared_ptr<void>(static_cast<void *>(object), ScriptDeleter{[](void *p) { delete static_cast<T *>(p); }}));
}

// Stops the script object owning its model object; false when it was not made by Attach.
bool ReleaseOwnership(orv::script::ObjectData &o);

// The model takes over an object the script made: the script object then holds it weakly. Returns the
// object, or nullptr when the script object does not own it.
template <class T> T *Adopt(const Value &v)
{
    orv::script::ObjectData *o = orv::script::objOf(v);
    if (!o || !o->hostOwned)
        return nullptr;
    T *object = static_cast<T *>(o->hostOwned.get());
    if (!ReleaseOwnership(*o))
        return nullptr;
    o->host = Ref(object);
    return object;
}

// Refuses to free an object the program owns: a script may free only what it made.
void CheckScriptOwned(HostCall &c);

Value FromVariant(const TVariant &v);
TVariant ToVariant(const Value &v);

} // namespace kvscript
