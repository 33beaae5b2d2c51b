#pragma once
// Builds the window of a script form from its form file: one real Qt widget per object of the classes
// the program provides, with the properties the file sets. A class or property the program does not
// provide is an error naming it and the file, never a silent drop.
#include "script/FormFile.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

class QDialog;
class QTabWidget;

// A form file that names what the program cannot build: "file(line:col): message".
class EKvScriptFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One built component: its class name in the file and its Qt object (a widget, or a plain QObject for
// components without a window such as TDataSource).
struct TKvScriptComponent {
    QString ClassName;
    QPointer<QObject> Object;
    QString DataSet; // TDataSource: the component named by DataSet
    QString DataSource; // data controls: the component named by DataSource
    QHash<QString, QString> Events; // "OnClick" -> the name of the form's method handling it
};

class TKvScriptFormBuilder {
public:
    // Fills form (the form object's own properties) and creates its children. file names the source
    // in errors.
    static void Build(QDialog *form, const orv::script::FormObject &root, const std::string &file,
                      QHash<QString, TKvScriptComponent> &components);
    // Whether the class name is one the builder provides.
    static bool Provides(const std::string &className);
};

// The dynamic property of a built form that names the method handling one of its own events
// (OnCreate, OnShow, OnClose).
QByteArray KvFormEventProperty(const QString &event);

// The page control a tab sheet belongs to, or nullptr for any other widget.
QTabWidget *KvTabsOf(QWidget *page);

// A data navigator: the buttons nbFirst, nbPrior, nbNext and nbLast in a row, named so.
QWidget *KvMakeNavigator(QWidget *parent);

// Lays out the children of a widget by their Align property (alTop, alBottom, alLeft, alRight, alClient)
// whenever the widget is resized, in the order the children were created.
void KvSetAlign(QWidget *control, const QString &align);
