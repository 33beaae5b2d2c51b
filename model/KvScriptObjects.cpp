/*
 * Converts between the program's variants and script values, and ends a script object's ownership
 * of what it made. Attach installs a ScriptDeleter. ReleaseOwnership switches it off, so the model
 * keeps the object when the script object drops its strong pointer.
 */
#include "model/KvScriptObjects.h"

namespace kvscript {

using orv::script::VT;

bool ReleaseOwnership(orv::script::ObjectData &o)
{
    // Only a pointer made by Attach carries a ScriptDeleter; any other owner yields nullptr here.
    auto *deleter = std::get_deleter<ScriptDeleter>(o.hostOwned);
    if (!deleter)
        return false;
    // Set before reset: the flag lives in the shared control block, so whichever owner goes last
    // no longer deletes the object.
    deleter->Released = true;
    o.hostOwned.reset();
    return true;
}

void CheckScriptOwned(HostCall &c)
{
    orv::script::ObjectData *o = orv::script::objOf(c.self());
    if (!o || !o->hostOwned)
        c.raise("The program owns this object: a script cannot free it", "EInvalidPointer");
}

Value FromVariant(const TVariant &v)
{
    switch (v.Type()) {
    case TVarType::Empty:
        return Value{};
    case TVarType::Null:
        return Value::null();
    case TVarType::Boolean:
        return Value::ofBool(v.AsBoolean());
    case TVarType::Integer:
        return Value::ofInt(v.AsInt64());
    case TVarType::Float:
        return Value::ofReal(v.AsDouble());
    case TVarType::DateTime:
        return Value::ofDate(v.AsDateTime().Value);
    case TVarType::Bytes:
        // Byte arrays and blobs both reach scripts as string values holding the raw bytes.
        return Value::ofStr(std::string(v.Bytes()->begin(), v.Bytes()->end()));
    case TVarType::Blob:
        return Value::ofStr((*v.Blob())->Data);
    default:
        return Value::ofStr(v.AsString());
    }
}

TVariant ToVariant(const Value &v)
{
    switch (v.t) {
    case VT::Empty:
        return TVariant();
    case VT::Null:
        return TVariant::Null();
    case VT::Int:
        return TVariant(v.i);
    case VT::Real:
        return TVariant(v.r);
    case VT::Cur: // four decimals, as the nearest real number
        return TVariant(v.asReal());
    case VT::Bool:
        return TVariant(v.i != 0);
    case VT::Date:
        return TVariant(TDateTime{v.r});
    case VT::Str:
        return TVariant(v.s);
    default:
        return TVariant(orv::script::valueToText(v));
    }
}

} // namespace kvscript
