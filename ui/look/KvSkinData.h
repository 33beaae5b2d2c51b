#pragma once
// The program's skins: four palettes over one style sheet, applied to the whole application at once.
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <map>
#include <vector>

struct TKvSkin {
    QString CompressedFileName; // "Charm.skn": the name the skin is known by
    QString Name; // the list item's name, "bsSkin2"
    std::map<QString, QString> Colors;
};

// The skin list: the four stored skins in list order.
const std::vector<TKvSkin> &KvSkinList();

// Makes the interface's built-in files (style sheets, pages) reachable under ":/ui/".
void InitUiResources();

class TKvSkinData : public QObject {
    Q_OBJECT
public:
    explicit TKvSkinData(QObject *parent = nullptr);

    int SkinCount() const;
    int SkinIndex() const { return FSkinIndex; }
    // Selects a skin and restyles every window; out-of-range indexes are refused.
    void SetSkinIndex(int index);
    const TKvSkin &CurrentSkin() const;
    // A colour of the current skin by its role ("base", "text", "button", "buttonHighlight", ...).
    QString Color(const QString &role) const;

    // Tool tips follow the skin only while a skinned hint component is active and bound here.
    void SetHintSkinned(bool on);
    bool HintSkinned() const { return FHintSkinned; }

    // The style sheet the application gets for the current state.
    QString StyleSheet() const;
    // The application palette of the current skin: what the style draws drop-down lists and spin boxes with.
    QPalette Palette() const;

signals:
    void SkinChanged();

private:
    void Apply();

    int FSkinIndex = 1;
    bool FHintSkinned = false;
};

// The skinned hint component: binds tool tips to a skin data while active.
class TKvSkinHint : public QObject {
    Q_OBJECT
public:
    explicit TKvSkinHint(QObject *parent = nullptr) : QObject(parent) {}
    ~TKvSkinHint() override;

    TKvSkinData *SkinData() const { return FSkinData; }
    void SetSkinData(TKvSkinData *data);
    bool Active() const { return FActive; }
    void SetActive(bool on);

private:
    void Refresh();

    QPointer<TKvSkinData> FSkinData;
    bool FActive = false;
};
