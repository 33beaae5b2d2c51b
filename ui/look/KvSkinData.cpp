/*
 * Keeps four skins, each a map from role name to colour or length. The current skin becomes the
 * application palette and a style sheet. The sheet is read from resources, with its ${role}
 * placeholders filled from the skin. TKvSkinData holds the skin index and whether tooltips are
 * skinned; changing either reapplies the palette and then the style sheet to the application.
 * TKvSkinHint drives one TKvSkinData's tooltip setting from its own active flag, and resets it to
 * unskinned when it is detached or destroyed.
 */
#include "ui/look/KvSkinData.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <utility>

// Registers the compiled-in resource file with Qt's resource system; ReadResource calls this
// before every read.
void InitUiResources() { Q_INIT_RESOURCE(resources); }

namespace {

using Palette = std::map<QString, QString>;

// Each skin function gives the same role names. "radius" is a length rather than a colour, and is
// filled into the sheet the same way.
Palette Top3D()
{
    return {{"window", "#d4d0c8"},       {"panel", "#e6e3dc"},      {"base", "#ffffff"},       {"text", "#1a1a1a"},
            {"textDisabled", "#8c8a85"}, {"barTop", "#efeee9"},     {"barBottom", "#cdc9bf"},  {"barText", "#111111"},
            {"border", "#9d9a92"},       {"accent", "#0a246a"},     {"accentText", "#ffffff"}, {"hover", "#c9d5ee"},
            {"menu", "#f6f5f1"},         {"tab", "#dcd8cf"},        {"tabText", "#333333"},    {"buttonTop", "#f6f5f1"},
            {"buttonBottom", "#cfcbc2"}, {"buttonText", "#111111"}, {"heading", "#0a246a"},    {"link", "#0033cc"},
            {"scroll", "#b5b1a8"},       {"radius", "0px"},         {"tip", "#ffffe1"},        {"tipText", "#000000"},
            {"tipBorder", "#767676"}};
}

Palette Charm()
{
    return {{"window", "#f6eef3"},       {"panel", "#fbf5f8"},      {"base", "#ffffff"},       {"text", "#3a2a35"},
            {"textDisabled", "#a9959f"}, {"barTop", "#fdf7fa"},     {"barBottom", "#ecd7e3"},  {"barText", "#4a2a40"},
            {"border", "#d7b9ca"},       {"accent", "#b0457f"},     {"accentText", "#ffffff"}, {"hover", "#f3dbe8"},
            {"menu", "#fffafc"},         {"tab", "#f1e2ea"},        {"tabText", "#6a4a5c"},    {"buttonTop", "#ffffff"},
            {"buttonBottom", "#f0dde7"}, {"buttonText", "#4a2a40"}, {"heading", "#8e2f63"},    {"link", "#b0457f"},
            {"scroll", "#dcbfcf"},       {"radius", "4px"},         {"tip", "#4a2a40"},        {"tipText", "#ffffff"},
            {"tipBorder", "#b0457f"}};
}

Palette Impulse()
{
    return {{"window", "#2b2f36"},       {"panel", "#252930"},      {"base", "#1f2328"},       {"text", "#e4e6ea"},
            {"textDisabled", "#6d737d"}, {"barTop", "#3a3f48"},     {"barBottom", "#2c3038"},  {"barText", "#e8eaee"},
            {"border", "#14171b"},       {"accent", "#e8832e"},     {"accentText", "#1a1a1a"}, {"hover", "#474d58"},
            {"menu", "#2f343c"},         {"tab", "#343941"},        {"tabText", "#b4b9c2"},    {"buttonTop", "#464c56"},
            {"buttonBottom", "#363b44"}, {"buttonText", "#eef0f3"}, {"heading", "#f0a35e"},    {"link", "#f0a35e"},
            {"scroll", "#4d535e"},       {"radius", "3px"},         {"tip", "#1a1d22"},        {"tipText", "#f4d3b4"},
            {"tipBorder", "#e8832e"}};
}

Palette Optima2()
{
    return {{"window", "#e8eef5"},       {"panel", "#f1f5fa"},      {"base", "#ffffff"},       {"text", "#1d2b3a"},
            {"textDisabled", "#8c99a8"}, {"barTop", "#f7fafd"},     {"barBottom", "#d5e1ee"},  {"barText", "#1d3550"},
            {"border", "#a9bcd0"},       {"accent", "#2f6fb3"},     {"accentText", "#ffffff"}, {"hover", "#d8e6f5"},
            {"menu", "#fbfdff"},         {"tab", "#dde7f1"},        {"tabText", "#3b526b"},    {"buttonTop", "#fbfdff"},
            {"buttonBottom", "#d9e4ef"}, {"buttonText", "#1d3550"}, {"heading", "#1f5a96"},    {"link", "#1f63b0"},
            {"scroll", "#b7c8da"},       {"radius", "3px"},         {"tip", "#eef5fc"},        {"tipText", "#1d3550"},
            {"tipBorder", "#2f6fb3"}};
}

// Unskinned hints still need their own colours: the skins' text colour must not reach them.
const char *const PlainHintSheet =
    "QToolTip { background: #ffffdc; color: #000000; border: 1px solid #767676; padding: 2px 4px; }\n";

// A path that cannot be opened reads as an empty string.
QString ReadResource(const QString &path)
{
    InitUiResources();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Every ${role} is replaced by that role's value; in Charm, ${accent} becomes #b0457f. ${name}
// then takes the skin's file name. A placeholder with no matching role stays as written.
QString Fill(QString sheet, const TKvSkin &skin)
{
    for (const auto &[role, value] : skin.Colors)
        sheet.replace("${" + role + "}", value);
    return sheet.replace("${name}", skin.CompressedFileName);
}

} // namespace

const std::vector<TKvSkin> &KvSkinList()
{
    // The list's order gives the skin indices that SetSkinIndex takes, from 0 to 3.
    static const std::vector<TKvSkin> list = {
        {"Top3D.skn", "bsSkin0", Top3D()},
        {"Charm.skn", "bsSkin2", Charm()},
        {"Impulse.skn", "bsSkin4", Impulse()},
        {"Optima2.skn", "bsSkin5", Optima2()},
    };
    return list;
}

TKvSkinData::TKvSkinData(QObject *parent) : QObject(parent) {}

int TKvSkinData::SkinCount() const { return static_cast<int>(KvSkinList().size()); }

void TKvSkinData::SetSkinIndex(int index)
{
    // An out-of-range index is ignored, with no reapply and no signal. Setting the current index
    // again still reapplies and signals.
    if (index < 0 || index >= SkinCount())
        return;
    FSkinIndex = index;
    Apply();
    emit SkinChanged();
}

const TKvSkin &TKvSkinData::CurrentSkin() const { return KvSkinList().at(static_cast<size_t>(FSkinIndex)); }

QString TKvSkinData::Color(const QString &role) const
{
    // Extra role names that are read from existing skin roles, such as "button" from buttonBottom.
    static const std::map<QString, QString> aliases = {{"button", "buttonBottom"},
                                                       {"buttonHighlight", "border"},
                                                       {"windowText", "text"}};
    const auto a = aliases.find(role);
    const auto &colors = CurrentSkin().Colors;
    const auto c = colors.find(a == aliases.end() ? role : a->second);
    // A role that neither the aliases nor the skin know gives an empty string.
    return c == colors.end() ? QString() : c->second;
}

void TKvSkinData::SetHintSkinned(bool on)
{
    // An unchanged setting returns without reapplying the style sheet.
    if (FHintSkinned == on)
        return;
    FHintSkinned = on;
    Apply();
}

QString TKvSkinData::StyleSheet() const
{
    // Both sheets are read from resources once, on the first call, and then reused for every skin.
    static const QString main = ReadResource(":/ui/skin.qss");
    static const QString hint = ReadResource(":/ui/skin-hint.qss");
    // The hint sheet is filled from the same skin only while tooltips are skinned; otherwise the
    // fixed plain sheet follows the main one.
    return Fill(main, CurrentSkin()) + (FHintSkinned ? Fill(hint, CurrentSkin()) : QString(PlainHintSheet));
}

QPalette TKvSkinData::Palette() const
{
    // Each palette role and the skin colour it takes.
    static const std::pair<QPalette::ColorRole, const char *> roles[] = {{QPalette::Window, "window"},
                                                                         {QPalette::WindowText, "text"},
                                                                         {QPalette::Base, "base"},
                                                                         {QPalette::AlternateBase, "panel"},
                                                                         {QPalette::Text, "text"},
                                                                         {QPalette::Button, "buttonBottom"},
                                                                         {QPalette::ButtonText, "buttonText"},
                                                                         {QPalette::Highlight, "accent"},
                                                                         {QPalette::HighlightedText, "accentText"},
                                                                         {QPalette::ToolTipBase, "tip"},
                                                                         {QPalette::ToolTipText, "tipText"},
                                                                         {QPalette::Link, "link"}};
    // Setting a colour without a group sets it for every group; the disabled text colours are then
    // overridden after the loop.
    QPalette p;
    for (const auto &[role, colour] : roles)
        p.setColor(role, QColor(Color(colour)));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(Color("textDisabled")));
    return p;
}

void TKvSkinData::Apply()
{
    // Without an application object nothing is applied. The index and hint setting are still kept
    // and take effect at the next change made once one exists.
    if (!qApp)
        return;
    // The style sheet draws most controls; drop-down lists and spin boxes are left to the style, which
    // draws their arrows and buttons in the palette's colours.
    qApp->setPalette(Palette());
    // The palette is set first and the sheet second; the sheet draws most controls, while the
    // style draws the rest in the palette's colours.
    qApp->setStyleSheet(StyleSheet());
}

// A destroyed hint leaves its skin data's tooltips unskinned.
TKvSkinHint::~TKvSkinHint() { SetSkinData(nullptr); }

// The previous skin data is reset to unskinned before the switch. The new one then takes this
// hint's active flag, and a null pointer simply detaches.
void TKvSkinHint::SetSkinData(TKvSkinData *data)
{
    if (FSkinData == data)
        return;
    if (FSkinData)
        FSkinData->SetHintSkinned(false);
    FSkinData = data;
    Refresh();
}

void TKvSkinHint::SetActive(bool on)
{
    // Refresh passes the flag on only while skin data is attached; otherwise it is kept for the
    // next SetSkinData.
    FActive = on;
    Refresh();
}

void TKvSkinHint::Refresh()
{
    if (FSkinData)
        FSkinData->SetHintSkinned(FActive);
}
