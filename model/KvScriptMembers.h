#pragma once
// One table row per script-visible member of a host class. A property row stands for its getter, its
// setter when it can be written, and the property itself, spelled by the accessor naming rule:
//   function C_GetP:T;  procedure C_PutP(const Value: T);  property P:T read C_GetP write C_PutP;
#include "script/Registry.h"

#include <string>
#include <vector>

namespace kvscript {

using orv::script::HostRoutine;
using orv::script::Registry;

struct TMember {
    std::string Decl; // a method's declaration text; empty for a property
    std::string Name; // a property's name
    std::string Type; // a property's type, spelled as registered
    std::string Index; // an indexed property's index type
    HostRoutine Fn; // a method
    HostRoutine Get;
    HostRoutine Put; // none: read-only
};

inline TMember Method(std::string decl, HostRoutine fn)
{
    return TMember{std::move(decl), {}, {}, {}, std::move(fn), {}, {}};
}
inline TMember Prop(std::string name, std::string type, HostRoutine get, HostRoutine put = nullptr)
{
    return TMember{{}, std::move(name), std::move(type), {}, {}, std::move(get), std::move(put)};
}
inline TMember IndexedProp(std::string name, std::string type, std::string index, HostRoutine get)
{
    return TMember{{}, std::move(name), std::move(type), std::move(index), {}, std::move(get), {}};
}

// Registers the rows on class cls (named C) in table order.
void RegisterMembers(Registry &r, size_t cls, const std::string &C, const std::vector<TMember> &rows);

} // namespace kvscript
