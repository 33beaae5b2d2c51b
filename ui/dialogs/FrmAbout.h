#pragma once
// The about box: product, version, and a few facts about this machine.
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    // "内存：" + whole megabytes + "MB"; the remainder is dropped.
    static QString MemoryText(std::uint64_t bytes);

    QLabel *Image1;
    QLabel *bsSkinStdLabel3, *bsSkinStdLabel5, *bsSkinStdLabel6, *bsSkinStdLabel7;
    QPushButton *bsSkinButton1;

protected:
    void showEvent(QShowEvent *event) override;
};
