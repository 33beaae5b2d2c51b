/*
 * Keeps the column data types and guards their names. AddDataType and RenameDataType pass names
 * through CheckName, which applies NameError with the list's encoding. AddUnchecked skips that
 * check and is used by AddBuiltInTypes. IndexOfDataType compares ASCII letters without regard to
 * case, and both add paths use it to refuse duplicates. FitsEncoding asks iconv whether a name can
 * be written in the target encoding.
 */
#include "model/KvDataTypeList.h"

#include "base/Exception.h"
#include "base/TextUtil.h"

#include <cerrno>
#include <iconv.h>
#include <libxml/tree.h>

namespace {

struct TBuiltInType {
    const char *Name;
    int32_t MaxLen, MinLen, DefaultLen;
    bool HasJD;
};

// Fields are MaxLen, MinLen, DefaultLen, HasJD. For example, Char allows 1 to 255 with 50 by
// default. Decimal is the only type with decimal places, and Blob and Text carry no lengths.
constexpr TBuiltInType BuiltInTypes[TKvDataTypeList::BuiltInCount] = {
    {"Blob", 0, 0, 0, false},     {"BigInt", 8, 8, 8, false},      {"Char", 255, 1, 50, false},
    {"DateTime", 8, 8, 8, false}, {"Decimal", 30, 5, 5, true},     {"Double", 8, 8, 8, false},
    {"Float", 4, 4, 4, false},    {"Graphic", 127, 1, 50, false},  {"Integer", 4, 4, 4, false},
    {"Real", 4, 4, 4, false},     {"Varchar", 4000, 1, 50, false}, {"VarGraphic", 2000, 1, 50, false},
    {"SmallInt", 4, 4, 4, false}, {"Text", 0, 0, 0, false},        {"TimeStamp", 8, 8, 8, false},
};

// True when iconv can write every character of the UTF-8 text in the encoding; an encoding iconv
// does not know cannot be judged here (the save reports it).
bool FitsEncoding(const std::string &text, const std::string &encoding)
{
    iconv_t cd = ::iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return true;
    // iconv needs a non-const input pointer, so the text is copied.
    std::string in = text;
    char *inPtr = in.data();
    size_t inLeft = in.size();
    bool ok = true;
    // The output goes into a 256-byte buffer that is discarded each round; only whether conversion
    // succeeds matters.
    while (inLeft > 0) {
        char buf[256];
        char *outPtr = buf;
        size_t outLeft = sizeof buf;
        // E2BIG only means the buffer filled, so the loop goes on with a fresh one. Any other
        // failure means a character cannot be written or the input is incomplete.
        if (::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    return ok;
}

} // namespace

TKvDataTypeInfo *TKvDataTypeList::AddDataType(const std::string &name)
{
    // The duplicate test comes first, so an existing name returns nullptr without raising, even if
    // it is invalid.
    if (IndexOfDataType(name) != -1)
        return nullptr;
    CheckName(name);
    return AddUnchecked(name);
}

TKvDataTypeInfo *TKvDataTypeList::AddUnchecked(const std::string &name)
{
    // Duplicates are refused here too, so built-in names already in the list are skipped.
    if (IndexOfDataType(name) != -1)
        return nullptr;
    auto info = std::make_unique<TKvDataTypeInfo>();
    info->Name = name;
    FItems.push_back(std::move(info));
    return FItems.back().get();
}

void TKvDataTypeList::ClearDataTypes() { FItems.clear(); }

void TKvDataTypeList::DeleteDataType(const std::string &name)
{
    const int i = IndexOfDataType(name);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

TKvDataTypeInfo *TKvDataTypeList::DataTypeItems(int index) const
{
    if (index < 0 || index >= DataTypeCount())
        return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

void TKvDataTypeList::RenameDataType(int index, const std::string &newName)
{
    TKvDataTypeInfo *info = DataTypeItems(index);
    if (!info)
        return;
    // The name is checked before assignment, so a rejected name leaves the old one in place.
    CheckName(newName);
    info->Name = newName;
}

int TKvDataTypeList::IndexOfDataType(const std::string &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameTextAscii(FItems[i]->Name, name))
            return static_cast<int>(i);
    return -1;
}

void TKvDataTypeList::AddBuiltInTypes()
{
    for (const TBuiltInType &t : BuiltInTypes)
        if (TKvDataTypeInfo *info = AddUnchecked(t.Name)) {
            info->MaxLen = t.MaxLen;
            info->MinLen = t.MinLen;
            info->DefaultLen = t.DefaultLen;
            info->HasJD = t.HasJD;
        }
}

std::string TKvDataTypeList::NameError(const std::string &name, const std::string &encoding)
{
    // xmlValidateNCName returns 0 for a valid name, and NCName excludes the colon. The empty name
    // is rejected before the call.
    if (name.empty() || xmlValidateNCName(reinterpret_cast<const xmlChar *>(name.c_str()), 0) != 0)
        return "类型名称“" + name +
               "”无效：名称须以字母、汉字或下划线开头，只能由字母、汉字、数字、下划线、连字符和点组成，"
               "不能含有空格、冒号或其他符号";
    if (!FitsEncoding(name, encoding))
        return "类型名称“" + name + "”无效：名称含有配置文件的编码（" + encoding + "）无法保存的字符";
    return {};
}

void TKvDataTypeList::CheckName(const std::string &name) const
{
    // Uses the list's encoding, which stays "gbk" until SetNameEncoding changes it.
    const std::string error = NameError(name, FNameEncoding);
    if (!error.empty())
        throw Exception(error);
}
