/*
 * Keeps a statement's parameters in order, found by name without regard to ASCII case. Rebuild
 * replaces the list with the scanned names in scan order and carries over the type and value of an
 * old parameter of the same name, so rescanning after a text change keeps values already set.
 * CopyTo passes names, types and values to the access layer.
 */
#include "dac/DbParams.h"

#include "base/Exception.h"
#include "base/TextUtil.h"

TDbParam *TDbParams::FindParam(const std::string &name)
{
    for (auto &p : FItems)
        if (SameTextAscii(p.Name, name))
            return &p;
    return nullptr;
}

TDbParam &TDbParams::ParamByName(const std::string &name)
{
    if (TDbParam *p = FindParam(name))
        return *p;
    throw EDatabaseError("Parameter '" + name + "' not found");
}

TDbParam &TDbParams::Add(const std::string &name)
{
    // No check for an existing name; when names are equal, FindParam finds the first.
    FItems.push_back(TDbParam{});
    FItems.back().Name = name;
    return FItems.back();
}

void TDbParams::Rebuild(const std::vector<TLiteParamDesc> &scanned)
{
    std::vector<TDbParam> items;
    items.reserve(scanned.size());
    for (const auto &s : scanned) {
        TDbParam p;
        // A name the scan lists twice takes the old value in both places; a new name starts with
        // fdtUnknown.
        if (const TDbParam *old = FindParam(s.Name))
            p = *old;
        // The scanned spelling replaces the old one, so a change of letter case in the text shows
        // in Name.
        p.Name = s.Name;
        items.push_back(std::move(p));
    }
    FItems = std::move(items);
}

void TDbParams::RebuildFrom(const std::string &sql)
{
    std::vector<TLiteParamDesc> scanned;
    TLiteCommand::ParseParams(sql, scanned);
    Rebuild(scanned);
}

void TDbParams::CopyTo(std::vector<TLiteParamDesc> &list) const
{
    list.clear();
    list.reserve(FItems.size());
    for (const auto &p : FItems)
        list.push_back(TLiteParamDesc{p.Name, p.DataType, p.Value});
}
