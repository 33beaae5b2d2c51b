/*
 * Builds a dialog and its controls from a parsed form description, and records each named object
 * in a name-to-component map. A static table maps lower-cased class names to a factory, a setter
 * for the class's own properties and a flag saying whether the class may hold controls. Build
 * applies the root's properties, then Children recursively makes each object, fills its properties
 * and descends. Cross-checks that need the whole form, such as data sources and active pages, run
 * after all objects exist. Any unknown class, property or bad value throws EKvScriptFormError with
 * the file and position, and a filter on each parent keeps aligned children in place.
 */
#include "ui/scriptforms/KvScriptFormBuilder.h"

#include "ui/grid/KvDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <functional>
#include <map>

using orv::script::FormObject;
using orv::script::FormProperty;
using orv::script::FormValue;

namespace {

using K = FormValue::Kind;

// Names are matched case-insensitively: "Caption" and "CAPTION" both become "caption".
QString Lower(const std::string &s) { return QString::fromStdString(s).toLower(); }

// Shared by every build step: the file name for messages and the component map being filled.
struct TBuildContext {
    const std::string &File;
    QHash<QString, TKvScriptComponent> &Components;
    // Every format error ends here as one exception, such as "form.txt(12:5): the property ...",
    // so the first bad entry stops the whole build.
    [[noreturn]] void Fail(int line, int col, const std::string &msg) const
    {
        throw EKvScriptFormError(File + "(" + std::to_string(line) + ":" + std::to_string(col) + "): " + msg);
    }
};

// Keeps the aligned children of one parent in place when it is resized.
class TAlignFilter : public QObject {
public:
    // Parented to the watched widget, so it dies with it, and AlignFilterOf finds it among that
    // widget's children.
    explicit TAlignFilter(QWidget *parent) : QObject(parent) { parent->installEventFilter(this); }
    // Children are laid out in creation order, and each aligned child takes a band off the
    // remaining rectangle. In a 400×300 rectangle, a 40-high altop child gets rows 0–39. A 30-high
    // albottom child gets rows 270–299. The client then gets (0,40), sized 400×230. Children with
    // alnone or no alignment are not moved.
    void Arrange()
    {
        auto *p = static_cast<QWidget *>(parent());
        QRect r = p->contentsRect();
        // A group box's title takes the top of its contents, so the bands start one font height
        // lower.
        if (auto *g = qobject_cast<QGroupBox *>(p))
            r.setTop(r.top() + g->fontMetrics().height());
        QWidget *client = nullptr;
        for (QObject *o : p->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Top-level windows parented here are not laid out.
            if (!w || w->isWindow())
                continue;
            const QString a = w->property("KvAlign").toString();
            if (a == "altop") {
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
            } else if (a == "albottom") {
                w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
            } else if (a == "alleft") {
                w->setGeometry(r.left(), r.top(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
            } else if (a == "alright") {
                w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
                r.setRight(r.right() - w->width());
            } else if (a == "alclient") {
                client = w;
            }
        }
        // The client is placed after all bands, wherever it stands in the child order. With
        // several alclient children, only the last one is placed.
        if (client)
            client->setGeometry(r);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Arranges on resize and on show. Returning false lets the event reach the widget as
        // usual.
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            Arrange();
        return false;
    }
};

// Lets KvSetAlign add at most one filter per parent.
TAlignFilter *AlignFilterOf(QWidget *w)
{
    for (QObject *o : w->children())
        if (auto *f = dynamic_cast<TAlignFilter *>(o))
            return f;
    return nullptr;
}

// Both the value and each item are checked; a list with one non-string item fails at that item's
// position.
QStringList Strings(const TBuildContext &c, const FormProperty &p)
{
    if (p.value.kind != K::List)
        c.Fail(p.line, p.col, "the property \"" + p.name + "\" needs a list of strings");
    QStringList out;
    for (const FormValue &v : p.value.items) {
        if (v.kind != K::String)
            c.Fail(v.line, v.col, "the property \"" + p.name + "\" needs a list of strings");
        out << QString::fromStdString(v.text);
    }
    return out;
}

// The 64-bit value is returned as is; callers narrow it themselves.
int64_t Int(const TBuildContext &c, const FormProperty &p)
{
    if (p.value.kind != K::Integer)
        c.Fail(p.value.line, p.value.col, "the property \"" + p.name + "\" needs an integer");
    return p.value.integer;
}

QString Text(const TBuildContext &c, const FormProperty &p)
{
    if (p.value.kind != K::String)
        c.Fail(p.value.line, p.value.col, "the property \"" + p.name + "\" needs a string");
    return QString::fromStdString(p.value.text);
}

// Only the identifiers True and False, in any case, are accepted; a string "true" or a number
// fails.
bool Bool(const TBuildContext &c, const FormProperty &p)
{
    if (p.value.kind == K::Ident) {
        const QString v = Lower(p.value.text);
        if (v == "true" || v == "false")
            return v == "true";
    }
    // Fail never returns, so nothing follows it.
    c.Fail(p.value.line, p.value.col, "the property \"" + p.name + "\" needs True or False");
}

QString Ident(const TBuildContext &c, const FormProperty &p)
{
    if (p.value.kind != K::Ident)
        c.Fail(p.value.line, p.value.col, "the property \"" + p.name + "\" needs a name");
    return QString::fromStdString(p.value.text);
}

// The named colours a form file uses most; other names are refused.
QColor Color(const TBuildContext &c, const FormProperty &p)
{
    // Red sits in the low byte: 255 (0x0000FF) gives red, and 0xFF0000 gives blue.
    if (p.value.kind == K::Integer) {
        const auto v = uint32_t(p.value.integer);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); // stored as BGR
    }
    // Built once on first use. The three system colour names map to an invalid QColor, which
    // callers skip so the skin's colour stays.
    static const std::map<QString, QColor> named = {
        {"clblack", Qt::black},
        {"clwhite", Qt::white},
        {"clred", Qt::red},
        {"clgreen", QColor(0, 128, 0)},
        {"clblue", Qt::blue},
        {"clyellow", Qt::yellow},
        {"clgray", Qt::gray},
        {"clsilver", QColor(192, 192, 192)},
        {"clnavy", QColor(0, 0, 128)},
        {"clmaroon", QColor(128, 0, 0)},
        {"clwindow", QColor()},
        {"clbtnface", QColor()},
        {"clwindowtext", QColor()},
    };
    // A named colour must be an identifier; anything else fails in Ident.
    auto it = named.find(Ident(c, p).toLower());
    if (it == named.end())
        c.Fail(p.value.line, p.value.col, "the colour \"" + p.value.text + "\" is not provided by this program");
    return it->second;
}

// Properties of the format that only the form designer uses; reading them changes nothing here.
bool DesignOnly(const QString &name)
{
    // These are consumed without effect. Any name that begins with "explicit" counts too.
    static const QStringList names = {"pixelsperinch", "textheight",  "oldcreateorder", "designsize", "font.charset",
                                      "parentfont",    "parentcolor", "taborder",       "anchors",    "tabstop",
                                      "bevelouter",    "bevelinner",  "borderstyle",    "scaled",     "formstyle"};
    return names.contains(name) || name.startsWith("explicit");
}

// What the form file sets explicitly on a control's look. The program's skin is an application-wide style
// sheet, which outranks palettes and fonts set in code, so these go into the control's own sheet: the
// background on the control only (its children stay skinned), text colour and font also on its
// children, which take their parent's font unless they set their own.
void SetOwnStyle(QWidget *w, const char *key, const QString &value)
{
    // Each aspect is kept as a property, and the whole sheet is rebuilt from all of them on each
    // call. Setting a font later therefore keeps an earlier background.
    w->setProperty(key, value);
    auto decl = [w](const char *k, const char *css) {
        const QString v = w->property(k).toString();
        // An unset aspect adds nothing; a background alone gives no "*" rule at all.
        return v.isEmpty() ? QString() : QString(css) + ": " + v + ";";
    };
    const QString own = decl("KvOwnBackground", "background-color");
    const QString inherited =
        decl("KvOwnText", "color") + decl("KvOwnFontFamily", "font-family") + decl("KvOwnFontSize", "font-size");
    // A value of this control's own, so that a child with a sheet of its own does not match.
    const QString id = QString::number(quintptr(w), 16);
    w->setProperty("KvOwnStyle", id);
    // The "*" rule reaches the control and its children. The attribute rule matches only the
    // widget carrying this id, so the background stays on the control.
    w->setStyleSheet((inherited.isEmpty() ? QString() : "* {" + inherited + "} ") +
                     (own.isEmpty() ? QString() : "*[KvOwnStyle=\"" + id + "\"] {" + own + "}"));
}

// The properties every control shares. True when the property was one of them.
bool CommonProperty(const TBuildContext &c, QWidget *w, const FormProperty &p, const QString &name)
{
    // Position and size are set one coordinate at a time, so left, top, width and height may come
    // in any order. "visible" is only stored, for Children to apply once the control is filled.
    // showhint is checked and dropped.
    if (name == "left")
        w->move(int(Int(c, p)), w->y());
    else if (name == "top")
        w->move(w->x(), int(Int(c, p)));
    else if (name == "width")
        w->resize(int(Int(c, p)), w->height());
    else if (name == "height")
        w->resize(w->width(), int(Int(c, p)));
    else if (name == "visible")
        w->setProperty("KvVisible", Bool(c, p));
    else if (name == "enabled")
        w->setEnabled(Bool(c, p));
    else if (name == "hint")
        w->setToolTip(Text(c, p));
    else if (name == "showhint")
        Bool(c, p);
    else if (name == "align")
        KvSetAlign(w, Ident(c, p));
    else if (name == "color") {
        const QColor col = Color(c, p);
        // An invalid colour, which comes from the system colour names, leaves the background to
        // the skin.
        if (col.isValid())
            SetOwnStyle(w, "KvOwnBackground", col.name());
    } else if (name == "font.name") {
        const QString family = Text(c, p);
        QFont f = w->font();
        f.setFamily(family);
        w->setFont(f);
        // Quotes and backslashes are removed before the family is quoted, so the name cannot end
        // the sheet's string early.
        SetOwnStyle(w, "KvOwnFontFamily", "\"" + QString(family).remove('"').remove('\\') + "\"");
    } else if (name == "font.height" || name == "font.size") {
        QFont f = w->font();
        const int64_t v = Int(c, p);
        // Zero and values beyond ±199 are ignored. A negative value counts by its size: -11
        // becomes 11 pixels for font.height, or 11 points for font.size.
        if (v != 0 && v > -200 && v < 200) {
            const int size = int(v < 0 ? -v : v);
            if (name == "font.size")
                f.setPointSize(size);
            else
                f.setPixelSize(size);
            SetOwnStyle(w, "KvOwnFontSize", QString::number(size) + (name == "font.size" ? "pt" : "px"));
        }
        // setFont runs even when the size was ignored, which leaves the font as it was.
        w->setFont(f);
    } else if (name == "font.style") {
        if (p.value.kind != K::Set)
            c.Fail(p.value.line, p.value.col, "the property \"" + p.name + "\" needs a set");
        QFont f = w->font();
        // Styles are only added. Unknown names in the set are ignored, and a style set earlier is
        // never cleared.
        for (const std::string &s : p.value.names) {
            const QString v = Lower(s);
            if (v == "fsbold")
                f.setBold(true);
            else if (v == "fsitalic")
                f.setItalic(true);
            else if (v == "fsunderline")
                f.setUnderline(true);
            else if (v == "fsstrikeout")
                f.setStrikeOut(true);
        }
        w->setFont(f);
    } else if (name == "font.color") {
        const QColor col = Color(c, p);
        if (col.isValid())
            SetOwnStyle(w, "KvOwnText", col.name());
    } else
        return false;
    // True tells Fill that the property was consumed.
    return true;
}

using TSetter = std::function<bool(const TBuildContext &, QObject *, const FormProperty &, const QString &)>;
using TFactory = std::function<QObject *(QWidget *parent)>;

// One class-table entry: how to make the object, how to set its own properties, and whether it may
// hold controls.
struct TClassInfo {
    TFactory Make;
    TSetter Set; // the class's own properties; false: not one of them
    // Set only for panels, group boxes, page controls and tab sheets.
    bool Container = false;
};

// An unchecked cast; each setter receives only objects made by its own factory.
template <class W> W *As(QObject *o) { return static_cast<W *>(o); }

// Built on first call and never changed afterwards; the keys are lower-case class names.
const std::map<QString, TClassInfo> &Classes()
{
    static const std::map<QString, TClassInfo> classes = [] {
        std::map<QString, TClassInfo> m;
        m["tlabel"] = {[](QWidget *p) { return new QLabel(p); },
                       [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                           // autosize and transparent are validated and otherwise ignored.
                           if (n == "caption")
                               As<QLabel>(o)->setText(Text(c, p));
                           else if (n == "autosize" || n == "transparent")
                               Bool(c, p);
                           else
                               return false;
                           return true;
                       }};
        m["tedit"] = {[](QWidget *p) { return new QLineEdit(p); },
                      [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                          // A maxlength of zero or less becomes 32767.
                          if (n == "text")
                              As<QLineEdit>(o)->setText(Text(c, p));
                          else if (n == "readonly")
                              As<QLineEdit>(o)->setReadOnly(Bool(c, p));
                          else if (n == "maxlength")
                              As<QLineEdit>(o)->setMaxLength(int(Int(c, p)) > 0 ? int(Int(c, p)) : 32767);
                          else
                              return false;
                          return true;
                      }};
        m["tmemo"] = {[](QWidget *p) { return new QPlainTextEdit(p); },
                      [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                          // The memo's lines are joined with newlines. scrollbars is checked and
                          // ignored.
                          if (n == "lines.strings")
                              As<QPlainTextEdit>(o)->setPlainText(Strings(c, p).join('\n'));
                          else if (n == "readonly")
                              As<QPlainTextEdit>(o)->setReadOnly(Bool(c, p));
                          else if (n == "scrollbars")
                              Ident(c, p);
                          else
                              return false;
                          return true;
                      }};
        m["tbutton"] = {[](QWidget *p) { return new QPushButton(p); },
                        [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                            // modalresult and cancel are only stored as properties; this code does
                            // not act on them.
                            if (n == "caption")
                                As<QPushButton>(o)->setText(Text(c, p));
                            else if (n == "modalresult")
                                o->setProperty("KvModalResult", qint64(Int(c, p)));
                            else if (n == "default")
                                As<QPushButton>(o)->setDefault(Bool(c, p));
                            else if (n == "cancel")
                                o->setProperty("KvCancel", Bool(c, p));
                            else
                                return false;
                            return true;
                        }};
        // Shared by check boxes and radio buttons through their common button base.
        auto checkable = [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
            auto *b = static_cast<QAbstractButton *>(o);
            if (n == "caption")
                b->setText(Text(c, p));
            else if (n == "checked")
                b->setChecked(Bool(c, p));
            else
                return false;
            return true;
        };
        m["tcheckbox"] = {[](QWidget *p) { return new QCheckBox(p); }, checkable};
        m["tradiobutton"] = {[](QWidget *p) { return new QRadioButton(p); }, checkable};
        m["tcombobox"] = {[](QWidget *p) { return new QComboBox(p); },
                          [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                              auto *b = As<QComboBox>(o);
                              // The list is replaced, so a second items.strings does not append.
                              if (n == "items.strings") {
                                  b->clear();
                                  b->addItems(Strings(c, p));
                              } else if (n == "itemindex") {
                                  b->setCurrentIndex(int(Int(c, p)));
                              } else if (n == "text") {
                                  // Setting text makes the box editable. A later style entry can
                                  // undo that, since properties apply in file order.
                                  b->setEditable(true);
                                  b->setEditText(Text(c, p));
                              } else if (n == "style") {
                                  // Only csdropdownlist gives a fixed list; any other style is
                                  // editable.
                                  b->setEditable(Ident(c, p).toLower() != "csdropdownlist");
                              } else {
                                  return false;
                              }
                              return true;
                          }};
        m["tlistbox"] = {[](QWidget *p) { return new QListWidget(p); },
                         [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                             auto *b = As<QListWidget>(o);
                             if (n == "items.strings") {
                                 b->clear();
                                 b->addItems(Strings(c, p));
                             } else if (n == "itemindex") {
                                 // itemindex selects that row.
                                 b->setCurrentRow(int(Int(c, p)));
                             } else {
                                 return false;
                             }
                             return true;
                         }};
        // A raised panel frame. Its caption is stored but not drawn.
        m["tpanel"] = {[](QWidget *p) {
                           auto *f = new QFrame(p);
                           f->setFrameShape(QFrame::Panel);
                           f->setFrameShadow(QFrame::Raised);
                           return f;
                       },
                       [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                           if (n == "caption")
                               o->setProperty("KvCaption", Text(c, p));
                           else
                               return false;
                           return true;
                       },
                       true};
        m["tgroupbox"] = {[](QWidget *p) { return new QGroupBox(p); },
                          [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                              if (n == "caption")
                                  As<QGroupBox>(o)->setTitle(Text(c, p));
                              else
                                  return false;
                              return true;
                          },
                          true};
        m["tpagecontrol"] = {[](QWidget *p) { return new QTabWidget(p); },
                             [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                                 // The named sheet may not exist yet, so Build resolves it after
                                 // every child is made.
                                 if (n == "activepage")
                                     o->setProperty("KvActivePage", Ident(c, p)); // its sheet is made later
                                 else
                                     return false;
                                 return true;
                             },
                             true};
        // The sheet joins its page control at once with an empty tab text; a caption entry fills
        // the text later.
        m["ttabsheet"] = {[](QWidget *p) {
                              auto *page = new QWidget(p);
                              if (auto *tabs = qobject_cast<QTabWidget *>(p))
                                  tabs->addTab(page, QString());
                              return page;
                          },
                          [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                              auto *page = As<QWidget>(o);
                              // Non-null here, because Children makes a tab sheet only under a
                              // page control.
                              QTabWidget *tabs = KvTabsOf(page);
                              if (n == "caption")
                                  tabs->setTabText(tabs->indexOf(page), Text(c, p));
                              else if (n == "tabvisible")
                                  tabs->setTabVisible(tabs->indexOf(page), Bool(c, p));
                              else if (n == "pageindex" || n == "imageindex")
                                  Int(c, p);
                              else
                                  return false;
                              return true;
                          },
                          true};
        // One entry serves both grid classes.
        auto grid =
            TClassInfo{[](QWidget *p) { return new TKvDBGrid(p); },
                       [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                           // The data source is recorded by name in the component map, and Build
                           // checks it once the form is complete. Title-font and column entries
                           // are accepted and ignored.
                           if (n == "datasource")
                               c.Components[o->objectName()].DataSource = Ident(c, p);
                           else if (n == "readonly")
                               As<TKvDBGrid>(o)->setEditTriggers(Bool(c, p) ? QAbstractItemView::NoEditTriggers
                                                                            : QAbstractItemView::DoubleClicked |
                                                                                  QAbstractItemView::EditKeyPressed);
                           else if (n == "titlefont.name" || n == "titlefont.height" || n == "titlefont.charset" ||
                                    n == "titlefont.style" || n == "titlefont.color" || n == "columns")
                               ;
                           else
                               return false;
                           return true;
                       }};
        m["tdbedit"] = {[](QWidget *p) {
                            auto *e = new QLineEdit(p);
                            e->setReadOnly(true); // shows the field; edits are not written back
                            return e;
                        },
                        [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                            if (n == "datasource")
                                c.Components[o->objectName()].DataSource = Ident(c, p);
                            else if (n == "datafield")
                                o->setProperty("KvDataField", Text(c, p));
                            else if (n == "readonly" || n == "autosize")
                                Bool(c, p);
                            else if (n == "maxlength")
                                Int(c, p);
                            else
                                return false;
                            return true;
                        }};
        m["tdbnavigator"] = {[](QWidget *p) { return KvMakeNavigator(p); },
                             [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                                 if (n == "datasource") {
                                     c.Components[o->objectName()].DataSource = Ident(c, p);
                                 } else if (n == "visiblebuttons") {
                                     if (p.value.kind != K::Set)
                                         c.Fail(p.value.line, p.value.col,
                                                "the property \"" + p.name + "\" needs a set");
                                     QStringList shown;
                                     // Button names match case-insensitively. A set of nbFirst and
                                     // nbNext hides nbPrior and nbLast.
                                     for (const std::string &b : p.value.names)
                                         shown << Lower(b);
                                     for (auto *b : o->findChildren<QAbstractButton *>())
                                         b->setVisible(shown.contains(b->objectName().toLower()));
                                 } else if (n == "flat") {
                                     Bool(c, p);
                                 } else {
                                     return false;
                                 }
                                 return true;
                             }};
        m["tdbgrid"] = grid;
        m["tdbgrideh"] = grid;
        // Non-visual components are plain QObjects parented to the form: they can be found by name
        // but are never shown. left and top are read and dropped here, because the shared
        // properties apply to widgets only.
        m["tdatasource"] = {[](QWidget *p) { return new QObject(p); },
                            [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                                if (n == "dataset")
                                    c.Components[o->objectName()].DataSet = Ident(c, p);
                                else if (n == "left" || n == "top")
                                    Int(c, p);
                                else
                                    return false;
                                return true;
                            }};
        // Data sets placed on a form: the form's loader makes the script components behind them.
        m["tdbtable"] = {[](QWidget *p) { return new QObject(p); },
                         [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                             if (n == "tablename")
                                 o->setProperty("KvTableName", Text(c, p));
                             else if (n == "left" || n == "top")
                                 Int(c, p);
                             else
                                 return false;
                             return true;
                         }};
        m["tdbquery"] = {[](QWidget *p) { return new QObject(p); },
                         [](const TBuildContext &c, QObject *o, const FormProperty &p, const QString &n) {
                             // The query's lines are joined with newlines into one SQL text.
                             if (n == "sql.strings")
                                 o->setProperty("KvSQL", Strings(c, p).join('\n'));
                             else if (n == "left" || n == "top")
                                 Int(c, p);
                             else
                                 return false;
                             return true;
                         }};
        return m;
    }();
    return classes;
}

// The events a class's controls raise, by the property naming them.
bool HasEvent(const QObject *o, const QString &event)
{
    // onclick belongs to every button kind, check and radio buttons included. onchange belongs to
    // line edits, memos and combos, and ondblclick to any widget. A non-visual object has no
    // events.
    if (event == "onclick")
        return qobject_cast<const QAbstractButton *>(o) != nullptr;
    if (event == "onchange")
        return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QPlainTextEdit *>(o) ||
               qobject_cast<const QComboBox *>(o);
    if (event == "ondblclick")
        return o->isWidgetType();
    return false;
}

// Each property is tried in a fixed order: event, then class property, then shared property, then
// design-only; anything else fails. An event is stored under its name as written, such as
// "OnClick", with the handler's name.
void Fill(const TBuildContext &c, QObject *o, const TClassInfo *info, const FormObject &obj, const std::string &cls)
{
    auto *w = qobject_cast<QWidget *>(o);
    for (const FormProperty &p : obj.properties) {
        const QString n = Lower(p.name);
        if (HasEvent(o, n)) {
            c.Components[o->objectName()].Events.insert(QString::fromStdString(p.name), Ident(c, p));
            continue;
        }
        // Class setters go first, so a class can claim a shared name for itself, as the data sets
        // do with left and top.
        if (info && info->Set(c, o, p, n))
            continue;
        // Non-visual objects never reach the shared properties.
        if (w && CommonProperty(c, w, p, n))
            continue;
        if (DesignOnly(n))
            continue;
        c.Fail(p.line, p.col, "the property \"" + p.name + "\" of " + cls + " is not provided by this program");
    }
}

// Every check runs before the object is made, so a refused child is never created.
void Children(const TBuildContext &c, QWidget *parent, const FormObject &obj, bool container)
{
    for (const FormObject &child : obj.children) {
        auto it = Classes().find(Lower(child.className));
        if (it == Classes().end())
            c.Fail(child.line, child.col,
                   "the class \"" + child.className + "\" (object \"" + child.name +
                       "\") is not provided by this program");
        if (!container)
            c.Fail(child.line, child.col, "\"" + obj.name + "\" cannot hold other controls");
        // A page control holds only its tab sheets, and a tab sheet belongs on a page control.
        if ((Lower(child.className) == "ttabsheet") != (qobject_cast<QTabWidget *>(parent) != nullptr))
            c.Fail(child.line, child.col,
                   qobject_cast<QTabWidget *>(parent)
                       ? "\"" + obj.name + "\" holds only tab sheets"
                       : "the tab sheet \"" + child.name + "\" is not on a page control");
        // Duplicate names are checked only for non-empty names.
        const QString name = QString::fromStdString(child.name);
        if (!name.isEmpty() && c.Components.contains(name))
            c.Fail(child.line, child.col, "a second component named \"" + child.name + "\"");
        // The factory parents the object, so the parent owns it.
        QObject *o = it->second.Make(parent);
        o->setObjectName(name);
        // The map entry exists before Fill, so setters that record a data source write into this
        // component's entry.
        TKvScriptComponent &comp = c.Components[name];
        comp.ClassName = QString::fromStdString(child.className);
        comp.Object = o;
        Fill(c, o, &it->second, child, child.className);
        if (auto *w = qobject_cast<QWidget *>(o)) {
            // A control is visible unless "visible False" was read. Tab sheets are left to their
            // page control.
            if (!KvTabsOf(w)) // the page control shows one sheet at a time
                w->setVisible(w->property("KvVisible").isValid() ? w->property("KvVisible").toBool() : true);
            // The child's own properties, its size included, are set before its children are made,
            // so their alignment works against the finished parent.
            Children(c, w, child, it->second.Container);
        } else if (!child.children.empty()) {
            // Non-visual objects cannot hold children.
            c.Fail(child.children[0].line, child.children[0].col, "\"" + child.name + "\" cannot hold other controls");
        }
    }
}

} // namespace

// Stores the lower-cased alignment and gives the parent a single filter, which arranges on the
// parent's next resize or show. An unknown value throws without a file position.
void KvSetAlign(QWidget *control, const QString &align)
{
    const QString a = align.toLower();
    static const QStringList known = {"alnone", "altop", "albottom", "alleft", "alright", "alclient"};
    if (!known.contains(a))
        throw EKvScriptFormError("the alignment \"" + align.toStdString() + "\" is not provided by this program");
    control->setProperty("KvAlign", a);
    QWidget *p = control->parentWidget();
    // The control must already have its parent for its alignment to be kept.
    if (p && !AlignFilterOf(p))
        new TAlignFilter(p);
}

// For example, "OnShow" gives the property name "KvEventonshow".
QByteArray KvFormEventProperty(const QString &event) { return "KvEvent" + event.toLower().toUtf8(); }

// tform is accepted only because it is the root's class; it is not in the table, so it cannot
// appear as a child.
bool TKvScriptFormBuilder::Provides(const std::string &className)
{
    return Classes().count(Lower(className)) > 0 || Lower(className) == "tform";
}

// The root's properties come first, then the children, then the checks that need the whole form,
// then one layout pass.
void TKvScriptFormBuilder::Build(QDialog *form, const FormObject &root, const std::string &file,
                                 QHash<QString, TKvScriptComponent> &components)
{
    TBuildContext c{file, components};
    form->setObjectName(QString::fromStdString(root.name));
    // -1 means not given. The size is applied after the loop, so both values combine whatever
    // their order.
    int clientWidth = -1, clientHeight = -1;
    bool center = false;
    for (const FormProperty &p : root.properties) {
        const QString n = Lower(p.name);
        if (n == "caption")
            form->setWindowTitle(Text(c, p));
        else if (n == "clientwidth")
            clientWidth = int(Int(c, p));
        else if (n == "clientheight")
            clientHeight = int(Int(c, p));
        else if (n == "position") {
            const QString v = Ident(c, p).toLower();
            // Any of the four centre positions centres the form on the screen's available area;
            // other positions leave it where it is.
            center =
                v == "poscreencenter" || v == "podesktopcenter" || v == "pomainformcenter" || v == "poownerformcenter";
        } else if (n == "visible")
            Bool(c, p); // a script form is shown by Show or ShowModal
        else if (n == "align")
            c.Fail(p.line, p.col, "a form cannot be aligned");
        else if (n == "oncreate" || n == "onshow" || n == "onclose")
            form->setProperty(KvFormEventProperty(QString::fromStdString(p.name)).constData(), Ident(c, p));
        else if (CommonProperty(c, form, p, n) || DesignOnly(n))
            continue;
        else
            c.Fail(p.line, p.col,
                   "the property \"" + p.name + "\" of " + root.className + " is not provided by this program");
    }
    // Given only clientheight 300, the current width is kept and the height becomes 300.
    if (clientWidth >= 0 || clientHeight >= 0)
        form->resize(clientWidth >= 0 ? clientWidth : form->width(), clientHeight >= 0 ? clientHeight : form->height());
    // Centring uses the size just set, so it comes after the resize.
    if (center && form->screen()) {
        QRect g = form->geometry();
        g.moveCenter(form->screen()->availableGeometry().center());
        form->move(g.topLeft());
    }
    // The form always acts as a container.
    Children(c, form, root, true);
    // Every data source named by a grid, data edit or navigator must be a tdatasource on the same
    // form; a name of another class fails too.
    for (TKvScriptComponent &comp : components) {
        if (comp.DataSource.isEmpty())
            continue;
        auto it = components.find(comp.DataSource);
        if (it == components.end() || it->ClassName.toLower() != "tdatasource")
            throw EKvScriptFormError(file + ": the data source \"" + comp.DataSource.toStdString() + "\" of \"" +
                                     comp.Object->objectName().toStdString() + "\" is not on the form");
    }
    // Active pages are resolved only now, when every sheet exists, and each must be a sheet of
    // that same page control.
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>()) {
        const QString active = tabs->property("KvActivePage").toString();
        if (active.isEmpty())
            continue;
        auto it = components.find(active);
        auto *page = it == components.end() ? nullptr : qobject_cast<QWidget *>(it->Object.data());
        if (!page || KvTabsOf(page) != tabs)
            throw EKvScriptFormError(file + ": the active page \"" + active.toStdString() + "\" of \"" +
                                     tabs->objectName().toStdString() + "\" is not one of its tab sheets");
        tabs->setCurrentWidget(page);
    }
    // The form's own aligned children are laid out once now; nested parents arrange on their own
    // show or resize.
    if (TAlignFilter *f = AlignFilterOf(form))
        f->Arrange();
}

// Four buttons in a row, named so that visiblebuttons can hide them by name; they grow to fill the
// navigator.
QWidget *KvMakeNavigator(QWidget *parent)
{
    auto *nav = new QWidget(parent);
    auto *row = new QHBoxLayout(nav);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const struct {
        const char *Name, *Hint;
        QStyle::StandardPixmap Icon;
    } buttons[] = {{"nbFirst", "第一条", QStyle::SP_MediaSkipBackward},
                   {"nbPrior", "上一条", QStyle::SP_MediaSeekBackward},
                   {"nbNext", "下一条", QStyle::SP_MediaSeekForward},
                   {"nbLast", "最后一条", QStyle::SP_MediaSkipForward}};
    for (const auto &b : buttons) {
        auto *button = new QToolButton(nav);
        button->setObjectName(b.Name);
        button->setToolTip(b.Hint);
        button->setIcon(nav->style()->standardIcon(b.Icon));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(button);
    }
    return nav;
}

// Returns the page control only when it lists the page as a tab, and nullptr for any other widget.
QTabWidget *KvTabsOf(QWidget *page)
{
    // A sheet added to a page control lives in the control's stacked widget.
    QWidget *stack = page->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}
