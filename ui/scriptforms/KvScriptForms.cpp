/*
 * Gives scripts form and control classes backed by Qt widgets and data sets, and fills a new
 * script form from its form file. Each script object carries a host: TFormHost owns the QDialog
 * and maps component names to control, data source or data set hosts. LoadFormFile builds the
 * widgets, makes the hosts, links data sources to data sets, connects events, stores the
 * components in the script's fields and then runs OnCreate. Show and ShowModal run OnShow, then
 * bind grids, refresh data controls and wire modal-result buttons. An error in an event handler is
 * kept on the form host, ends a modal form with mrCancel and is raised again when ShowModal
 * returns.
 */
#include "ui/scriptforms/KvScriptForms.h"

#include "model/KvScriptRun.h"
#include "dac/DbDataSet.h"
#include "dac/DbTable.h"
#include "dac/DbQuery.h"
#include "model/KvScriptDac.h"
#include "script/ComponentHost.h"
#include "script/HostCall.h"
#include "script/ScriptEngine.h"
#include "script/Types.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/scriptforms/KvScriptFormBuilder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace orv::script;

namespace {

// A control as scripts see it: the Qt object, which its form owns.
struct TControlHost : ComponentHost {
    // QPointer reads null once Qt deletes the object, so Widget() can tell a destroyed window from
    // a live one.
    QPointer<QObject> Object;
    Value DataSource; // grids: the data source a script assigned
};

// TDataSource: the data set it shows, kept alive while the source refers to it.
struct TDataSourceHost : ComponentHost {
    std::shared_ptr<kvscript::TDataSetHost> DataSetHost;
    // The script-side value the DataSet property returns. DataSetHost is the native side of the
    // same object, and the two are always set together.
    Value DataSet;
};

// A form: owns its window, and the hosts of the components the script reaches through its fields.
struct TFormHost : TControlHost {
    std::unique_ptr<QDialog> Form;
    std::exception_ptr HandlerError; // an error of an event handler, raised again when ShowModal returns
    std::function<void()> OnCreate, OnShow; // the form's own handlers named by its file; they raise their errors
    // Filled by the form builder and keyed by component name; Hosts uses the same keys and is
    // built from it by LoadFormFile.
    QHash<QString, TKvScriptComponent> Components;
    QHash<QString, std::shared_ptr<ComponentHost>> Hosts;
    ~TFormHost() override
    {
        // Drops the component hosts before deleting the dialog, which deletes its child widgets
        // with it. A host a script still holds then finds its QPointer null.
        Hosts.clear();
        Form.reset();
    }
};

// The result a dismissed dialog reports. Close and failing handlers also pass it to done().
constexpr int64_t mrCancel = 2;

// The form a control's connection reports to: the connection lives in the form's window, so the form
// outlives it.
struct FormHostRef {
    TFormHost *Host;
};

// Resolves the calling object's host to its widget. If the Qt object is gone or is not a widget,
// it raises EInvalidOperation in the script instead of returning.
QWidget *Widget(HostCall &c)
{
    auto h = c.host<TControlHost>();
    auto *w = qobject_cast<QWidget *>(h->Object.data());
    if (!w)
        c.raise("The window of this control no longer exists", "EInvalidOperation");
    return w;
}

// Maps the script's one Caption onto each widget's own text. The tab-page check comes first
// because a page is also a plain widget. Widgets with no text of their own keep the caption in a
// dynamic "KvCaption" property.
QString Caption(QWidget *w)
{
    if (QTabWidget *tabs = KvTabsOf(w))
        return tabs->tabText(tabs->indexOf(w));
    if (auto *d = qobject_cast<QDialog *>(w))
        return d->windowTitle();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentText();
    return w->property("KvCaption").toString();
}

// Uses the same order of checks as Caption, so a written value is read back from the same place.
// For combo boxes it writes the edit text, not the selection.
void SetCaption(QWidget *w, const QString &s)
{
    if (QTabWidget *tabs = KvTabsOf(w))
        tabs->setTabText(tabs->indexOf(w), s);
    else if (auto *d = qobject_cast<QDialog *>(w))
        d->setWindowTitle(s);
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(s);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(s);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(s);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(s);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(s);
    else if (auto *cb = qobject_cast<QComboBox *>(w))
        cb->setEditText(s);
    else
        w->setProperty("KvCaption", s);
}

// Registers a property as a getter, a setter and a declaration that joins them. For example, c
// "TControl" and name "Left" give TControl_GetLeft, TControl_PutLeft and "property Left:Integer
// read TControl_GetLeft write TControl_PutLeft;". The callbacks get their widget through Widget(),
// so a destroyed window raises before they run.
void IntProp(Registry &r, size_t cls, const std::string &c, const std::string &name,
             std::function<int64_t(QWidget *)> get, std::function<void(QWidget *, int64_t)> set)
{
    r.addMethod(cls, "function " + c + "_Get" + name + ": Integer;",
                [get](HostCall &h) { h.returnInt(get(Widget(h))); });
    r.addMethod(cls, "procedure " + c + "_Put" + name + "(const Value: Integer);",
                [set](HostCall &h) { set(Widget(h), h.argInt(0)); });
    r.addProperty(cls, "property " + name + ":Integer read " + c + "_Get" + name + " write " + c + "_Put" + name + ";");
}

// Follows the IntProp scheme for Boolean values.
void BoolProp(Registry &r, size_t cls, const std::string &c, const std::string &name,
              std::function<bool(QWidget *)> get, std::function<void(QWidget *, bool)> set)
{
    r.addMethod(cls, "function " + c + "_Get" + name + ": Boolean;",
                [get](HostCall &h) { h.returnBool(get(Widget(h))); });
    r.addMethod(cls, "procedure " + c + "_Put" + name + "(const Value: Boolean);",
                [set](HostCall &h) { set(Widget(h), h.argBool(0)); });
    r.addProperty(cls, "property " + name + ":Boolean read " + c + "_Get" + name + " write " + c + "_Put" + name + ";");
}

// Follows the IntProp scheme; strings cross between the script and Qt as UTF-8 through
// toStdString/fromStdString.
void StrProp(Registry &r, size_t cls, const std::string &c, const std::string &name,
             std::function<QString(QWidget *)> get, std::function<void(QWidget *, const QString &)> set)
{
    r.addMethod(cls, "function " + c + "_Get" + name + ": string;",
                [get](HostCall &h) { h.returnStr(get(Widget(h)).toStdString()); });
    r.addMethod(cls, "procedure " + c + "_Put" + name + "(const Value: string);",
                [set](HostCall &h) { set(Widget(h), QString::fromStdString(h.argStr(0))); });
    r.addProperty(cls, "property " + name + ":string read " + c + "_Get" + name + " write " + c + "_Put" + name + ";");
}

// The data set a data source shows, or nullptr.
TDbDataSet *DataSetOf(const TDataSourceHost &src) { return src.DataSetHost ? src.DataSetHost->DataSet.get() : nullptr; }

// The data set a data control shows: through the data source a script assigned, else the form file's.
TDbDataSet *DataSetOfControl(TFormHost &f, const QString &name)
{
    // A script's assignment wins over the form file. For example, grid "G" with file source "DS1"
    // shows DS1's data set until a script sets G.DataSource := DS2, after which it shows DS2's. If
    // neither resolves, the result is nullptr.
    std::shared_ptr<TDataSourceHost> src;
    auto own = std::dynamic_pointer_cast<TControlHost>(f.Hosts.value(name));
    const QString fileSource = f.Components.value(name).DataSource;
    // A stored DataSource that holds no object falls back to the name the form file gave.
    if (own && objOf(own->DataSource))
        src = HostCall::hostOf<TDataSourceHost>(own->DataSource);
    else if (!fileSource.isEmpty())
        src = std::dynamic_pointer_cast<TDataSourceHost>(f.Hosts.value(fileSource));
    return src ? DataSetOf(*src) : nullptr;
}

// Points every grid at the data set of its data source, as it stands when the form is shown.
void BindGrids(TFormHost &f)
{
    for (auto it = f.Components.begin(); it != f.Components.end(); ++it) {
        auto *grid = qobject_cast<TKvDBGrid *>(it->Object.data());
        if (!grid)
            continue;
        TDbDataSet *ds = DataSetOfControl(f, it.key());
        // Rebinds only when the grid has no model, no data set, or a data set other than the one
        // recorded in "KvBound". An inactive set is recorded as nullptr: a table closed at one
        // Show then differs from the record once opened, and the next Show binds it.
        if (grid->DataModel() == nullptr || ds == nullptr || grid->property("KvBound").value<void *>() != ds) {
            grid->SetDataSet(ds && ds->Active() ? ds : nullptr);
            grid->setProperty("KvBound", QVariant::fromValue<void *>(ds && ds->Active() ? ds : nullptr));
        }
    }
}

// Data edits show their field in the current row; navigator buttons can move only where rows are.
void RefreshDataControls(TFormHost &f)
{
    for (auto it = f.Components.begin(); it != f.Components.end(); ++it) {
        const QString cls = it->ClassName.toLower();
        // Class names are compared lower-cased, matching the lower-casing used elsewhere in this
        // file.
        if (cls != "tdbedit" && cls != "tdbnavigator")
            continue;
        TDbDataSet *ds = DataSetOfControl(f, it.key());
        // No data set, a closed set or an empty set all count as having no rows.
        const bool rows = ds && ds->Active() && !ds->IsEmpty();
        if (auto *edit = qobject_cast<QLineEdit *>(it->Object.data())) {
            // The edit's field comes from its "KvDataField" property. With no rows or an unknown
            // field, the text becomes empty.
            TField *field = rows ? ds->FindField(edit->property("KvDataField").toString().toStdString()) : nullptr;
            const QString text = field ? QString::fromStdString(field->AsString()) : QString();
            // Compares first, so an unchanged value does not reset the edit's text.
            if (edit->text() != text)
                edit->setText(text);
        } else if (QObject *nav = it->Object.data()) {
            // With no rows all four buttons are disabled; otherwise First/Prior are disabled at
            // Bof and Next/Last at Eof.
            for (const char *name : {"nbFirst", "nbPrior"})
                if (auto *b = nav->findChild<QAbstractButton *>(name))
                    b->setEnabled(rows && !ds->Bof());
            for (const char *name : {"nbNext", "nbLast"})
                if (auto *b = nav->findChild<QAbstractButton *>(name))
                    b->setEnabled(rows && !ds->Eof());
        }
    }
}

// Runs before every Show and ShowModal. Buttons with a nonzero "KvModalResult" end the dialog with
// that value. "KvConnected" marks a button already wired, so showing the form again adds no second
// connection.
void PrepareToShow(TFormHost &f)
{
    BindGrids(f);
    RefreshDataControls(f);
    for (QPushButton *b : f.Form->findChildren<QPushButton *>()) {
        const qint64 mr = b->property("KvModalResult").toLongLong();
        if (mr == 0 || b->property("KvConnected").toBool())
            continue;
        b->setProperty("KvConnected", true);
        QDialog *d = f.Form.get();
        // The dialog is the receiver, so the connection ends when the dialog is deleted.
        QObject::connect(b, &QPushButton::clicked, d, [d, mr] { d->done(int(mr)); });
    }
}

// Properties registered on TControl are inherited by every control class registered below it.
// Caption and Text are two names for one accessor pair.
void RegisterControl(Registry &r, size_t cls)
{
    const std::string c = "TControl";
    IntProp(
        r, cls, c, "Left", [](QWidget *w) { return w->x(); }, [](QWidget *w, int64_t v) { w->move(int(v), w->y()); });
    IntProp(
        r, cls, c, "Top", [](QWidget *w) { return w->y(); }, [](QWidget *w, int64_t v) { w->move(w->x(), int(v)); });
    IntProp(
        r, cls, c, "Width", [](QWidget *w) { return w->width(); },
        [](QWidget *w, int64_t v) { w->resize(int(v), w->height()); });
    IntProp(
        r, cls, c, "Height", [](QWidget *w) { return w->height(); },
        [](QWidget *w, int64_t v) { w->resize(w->width(), int(v)); });
    // Visible reads !isHidden rather than isVisible, so a control on a form not yet shown still
    // reports true.
    BoolProp(
        r, cls, c, "Visible", [](QWidget *w) { return !w->isHidden(); }, [](QWidget *w, bool v) { w->setVisible(v); });
    BoolProp(
        r, cls, c, "Enabled", [](QWidget *w) { return w->isEnabled(); }, [](QWidget *w, bool v) { w->setEnabled(v); });
    StrProp(
        r, cls, c, "Hint", [](QWidget *w) { return w->toolTip(); },
        [](QWidget *w, const QString &v) { w->setToolTip(v); });
    StrProp(r, cls, c, "Caption", Caption, SetCaption);
    StrProp(r, cls, c, "Text", Caption, SetCaption);
}

// The script method of the form's class named by an event property; the form file is wrong without it.
Routine *HandlerOf(const ObjectData &form, const QString &name, const std::string &file, const std::string &where)
{
    const std::string key = name.toLower().toStdString();
    for (const ClassInfo *c = form.cls; c; c = c->parent) {
        auto it = c->methods.find(key);
        if (it == c->methods.end())
            continue;
        for (Routine *r : it->second)
            if (!r->isHost() && r->kind == RK::Procedure && r->params.size() == 1)
                return r;
    }
    throw EKvScriptFormError(file + ": the handler \"" + name.toStdString() + "\" of " + where +
                             " is not a procedure (Sender: TObject) of " + form.cls->name);
}

// Reports a double click on a control (on the viewport of scrolled ones, where the clicks arrive).
class TDblClickFilter : public QObject {
public:
    // Parented to the control, so Qt deletes the filter along with the control. Scroll areas get
    // the filter on their viewport.
    TDblClickFilter(QWidget *control, std::function<void()> fire) : QObject(control), FFire(std::move(fire))
    {
        auto *area = qobject_cast<QAbstractScrollArea *>(control);
        (area ? area->viewport() : control)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            FFire();
        // Returns false so the double click still reaches the widget after the handler runs.
        return false;
    }

private:
    std::function<void()> FFire;
};

// Calls a method of the form with one sender. The form is held weakly, so a control never keeps its
// own form alive; the call raises the handler's error.
std::function<void()> Caller(ScriptEngine &engine, std::weak_ptr<void> weakForm, Routine *fn, std::string senderClass,
                             std::weak_ptr<ComponentHost> sender)
{
    // Builds a script procedure value, a ProcData tagged kProcTag whose self is the form, and
    // calls it with one argument. With no sender class, the sender is the form itself. Otherwise
    // the component host is wrapped under its class name, or an empty wrapper of that class is
    // passed if the host is gone.
    return [&engine, weakForm, fn, senderClass, sender] {
        std::shared_ptr<void> f = weakForm.lock();
        // The form object no longer exists, so the event is ignored.
        if (!f)
            return;
        auto pd = std::make_shared<ProcData>();
        pd->fn = fn;
        pd->self.t = VT::Obj;
        pd->self.h = f;
        pd->hasSelf = true;
        Value proc;
        proc.t = VT::Ptr;
        proc.i = kProcTag;
        proc.h = pd;
        std::vector<Value> args;
        if (senderClass.empty())
            args.push_back(pd->self);
        else if (std::shared_ptr<ComponentHost> s = sender.lock())
            args.push_back(engine.wrapComponent(senderClass, s));
        else
            args.push_back(engine.wrap(senderClass, {}));
        engine.callProc(proc, args);
    };
}

// A handler run from the window's events: its error closes a modal form and is raised again there.
std::function<void()> Guarded(std::function<void()> call, FormHostRef owner)
{
    // After a successful call the data controls are refreshed, since a handler may have moved or
    // reopened a data set. Only the latest error is kept; ShowModal clears it before its loop.
    return [call = std::move(call), owner] {
        try {
            call();
            RefreshDataControls(*owner.Host);
        } catch (...) {
            owner.Host->HandlerError = std::current_exception();
            // A hidden form is closing already (OnClose): closing it again would report OnClose again.
            if (owner.Host->Form->isModal() && owner.Host->Form->isVisible())
                owner.Host->Form->done(int(mrCancel));
        }
    };
}

// Connects the events the form file names to the form's methods; OnCreate is called last, by the loader.
void ConnectEvents(ScriptEngine &engine, const Value &object, TFormHost &form, const std::string &file)
{
    // OnDblClick works on any widget through the filter. Buttons fire on clicked, edits and memos
    // on textChanged, and combo boxes on currentIndexChanged. Other pairs of widget and event are
    // checked but not connected.
    const ObjectData &o = *objOf(object);
    std::weak_ptr<void> weakForm = object.h;
    const FormHostRef owner{&form};
    for (auto it = form.Components.begin(); it != form.Components.end(); ++it) {
        for (auto ev = it->Events.begin(); ev != it->Events.end(); ++ev) {
            // Runs for every event named in the file, so a wrong handler name fails the load even
            // where no signal is connected.
            Routine *fn =
                HandlerOf(o, ev.value(), file, "\"" + it.key().toStdString() + "." + ev.key().toStdString() + "\"");
            // Held weakly so the connection does not keep the component host alive.
            std::weak_ptr<ComponentHost> sender = form.Hosts.value(it.key());
            auto fire = Guarded(Caller(engine, weakForm, fn, it->ClassName.toStdString(), sender), owner);
            QObject *obj = it->Object.data();
            if (ev.key().toLower() == "ondblclick")
                new TDblClickFilter(static_cast<QWidget *>(obj), fire);
            else if (auto *b = qobject_cast<QAbstractButton *>(obj))
                QObject::connect(b, &QAbstractButton::clicked, b, fire);
            else if (auto *e = qobject_cast<QLineEdit *>(obj))
                QObject::connect(e, &QLineEdit::textChanged, e, fire);
            else if (auto *m = qobject_cast<QPlainTextEdit *>(obj))
                QObject::connect(m, &QPlainTextEdit::textChanged, m, fire);
            else if (auto *cb = qobject_cast<QComboBox *>(obj))
                QObject::connect(cb, &QComboBox::currentIndexChanged, cb, fire);
        }
    }
    // Navigator buttons move their data set; an error there ends a modal form like a handler's.
    for (auto it = form.Components.begin(); it != form.Components.end(); ++it) {
        if (it->ClassName.toLower() != "tdbnavigator")
            continue;
        // Each button looks up its navigator's data set when clicked, so a DataSource the script
        // assigns later is the one moved.
        const std::pair<const char *, void (TDbDataSet::*)()> moves[] = {{"nbFirst", &TDbDataSet::First},
                                                                         {"nbPrior", &TDbDataSet::Prior},
                                                                         {"nbNext", &TDbDataSet::Next},
                                                                         {"nbLast", &TDbDataSet::Last}};
        for (const auto &[button, move] : moves) {
            auto *b = it->Object->findChild<QAbstractButton *>(button);
            const QString name = it.key();
            auto call = [owner, name, move = move] {
                if (TDbDataSet *ds = DataSetOfControl(*owner.Host, name); ds && ds->Active())
                    (ds->*move)();
            };
            // Guarded also refreshes the data controls afterwards, so edits and navigator buttons
            // follow the move.
            QObject::connect(b, &QAbstractButton::clicked, b, Guarded(call, owner));
        }
    }
    // The form's handler names are read from properties of the dialog; an empty name means none.
    auto formEvent = [&](const char *event) -> std::function<void()> {
        const QString name = form.Form->property(KvFormEventProperty(event).constData()).toString();
        if (name.isEmpty())
            return {};
        Routine *fn = HandlerOf(o, name, file, "\"" + form.Form->objectName().toStdString() + "." + event + "\"");
        return Caller(engine, weakForm, fn, {}, {});
    };
    // OnCreate and OnShow stay unguarded, so their errors propagate out of LoadFormFile, Show or
    // ShowModal.
    form.OnCreate = formEvent("OnCreate");
    form.OnShow = formEvent("OnShow");
    // finished is emitted on every done(): Close, a modal-result button, escape or a failing
    // handler. OnClose therefore runs on each of these paths.
    if (auto onClose = formEvent("OnClose"))
        QObject::connect(form.Form.get(), &QDialog::finished, form.Form.get(), Guarded(onClose, owner));
}

// Fills new forms from their form files.
class TKvScriptFormLoader : public IKvScriptFormLoader {
public:
    bool IsForm(const Value &object) override;
    void LoadFormFile(ScriptEngine &engine, const Value &object, const std::string &fileName) override;
};

} // namespace

IKvScriptFormLoader *KvScriptFormsLoader()
{
    // One stateless loader serves the whole process.
    static TKvScriptFormLoader loader;
    return &loader;
}

void RegisterKvScriptForms(Registry &r)
{
    // The hierarchy runs TComponent → TControl → TWinControl → each concrete class, so TControl's
    // properties apply to all of them, forms included.
    const size_t control = r.addClass("Controls", "TControl", "TComponent");
    RegisterControl(r, control);
    r.addClass("Controls", "TWinControl", "TControl");

    const size_t form = r.addClass("Forms", "TForm", "TWinControl");
    r.addMethod(form, "constructor Create(AOwner: TComponent); override;", [](HostCall &c) {
        auto h = std::make_shared<TFormHost>();
        // The owner is taken only when AOwner is an object with a host; nil or a plain script
        // object leaves it unset.
        if (ObjectData *o = objOf(c.arg(0)); o && o->hasHost)
            h->owner = o->host;
        h->Form = std::make_unique<QDialog>();
        // The unique_ptr owns the dialog, so closing must only hide it, never delete it.
        h->Form->setAttribute(Qt::WA_DeleteOnClose, false);
        // Lets the TControl properties (Left, Caption, Visible…) act on the dialog itself.
        h->Object = h->Form.get();
        c.attach(std::shared_ptr<ComponentHost>(h));
    });
    r.addMethod(form, "procedure Show;", [](HostCall &c) {
        auto h = c.host<TFormHost>();
        // OnShow runs before binding, so a handler that opens data sets or assigns data sources is
        // reflected in the shown form.
        if (h->OnShow)
            h->OnShow();
        PrepareToShow(*h);
        h->Form->show();
    });
    r.addMethod(form, "function ShowModal: Integer;", [](HostCall &c) {
        auto h = c.host<TFormHost>();
        if (h->OnShow)
            h->OnShow();
        PrepareToShow(*h);
        // Clears any error left from an earlier non-modal run, so only errors from this loop are
        // raised.
        h->HandlerError = nullptr;
        const int r = h->Form->exec();
        if (std::exception_ptr e = std::exchange(h->HandlerError, nullptr))
            std::rethrow_exception(e);
        // A rejected dialog (escape, window close, done(0)) returns mrCancel. For example, a
        // button with KvModalResult 1 returns 1, and escape returns 2.
        c.returnInt(r == QDialog::Rejected ? mrCancel : r);
    });
    r.addMethod(form, "procedure Close;", [](HostCall &c) {
        auto h = c.host<TFormHost>();
        if (h->Form->isVisible())
            h->Form->done(int(mrCancel)); // hides the form and reports OnClose
    });
    // Only hides the window; the dialog is freed with its host.
    r.addMethod(form, "procedure Release;", [](HostCall &c) { c.host<TFormHost>()->Form->hide(); });

    const char *stdCtrls[] = {"TLabel",       "TEdit",     "TMemo",    "TButton",  "TCheckBox",
                              "TRadioButton", "TComboBox", "TListBox", "TGroupBox"};
    for (const char *name : stdCtrls)
        r.addClass("StdCtrls", name, "TWinControl");
    r.addClass("ExtCtrls", "TPanel", "TWinControl");
    const size_t pages = r.addClass("ComCtrls", "TPageControl", "TWinControl");
    IntProp(
        r, pages, "TPageControl", "ActivePageIndex",
        [](QWidget *w) { return static_cast<QTabWidget *>(w)->currentIndex(); },
        [](QWidget *w, int64_t v) { static_cast<QTabWidget *>(w)->setCurrentIndex(int(v)); });
    r.addClass("ComCtrls", "TTabSheet", "TWinControl");
    // Each data-aware class gets its own accessor names (e.g. TDBGrid_GetDataSource) over the same
    // DataSource value stored on TControlHost.
    for (const auto &[unit, name] : {std::pair{"DBGrids", "TDBGrid"}, std::pair{"DBGridEh", "TDBGridEh"},
                                     std::pair{"DBCtrls", "TDBEdit"}, std::pair{"DBCtrls", "TDBNavigator"}}) {
        const size_t grid = r.addClass(unit, name, "TWinControl");
        const std::string c = name;
        r.addMethod(grid, "function " + c + "_GetDataSource: TDataSource;",
                    [](HostCall &h) { h.result() = h.host<TControlHost>()->DataSource; });
        r.addMethod(grid, "procedure " + c + "_PutDataSource(const Value: TDataSource);",
                    [](HostCall &h) { h.host<TControlHost>()->DataSource = h.arg(0); });
        r.addProperty(grid,
                      "property DataSource:TDataSource read " + c + "_GetDataSource write " + c + "_PutDataSource;");
    }
    // Checked and ItemIndex live on the classes that have them.
    for (const char *name : {"TCheckBox", "TRadioButton"}) {
        // Finds the class index by name in the registry, since the loop above did not keep it.
        for (size_t k = 0; k < r.items.size(); ++k)
            if (r.items[k].name == name)
                BoolProp(
                    r, k, name, "Checked", [](QWidget *w) { return static_cast<QAbstractButton *>(w)->isChecked(); },
                    [](QWidget *w, bool v) { static_cast<QAbstractButton *>(w)->setChecked(v); });
    }
    for (size_t k = 0; k < r.items.size(); ++k) {
        if (r.items[k].name == "TComboBox")
            IntProp(
                r, k, "TComboBox", "ItemIndex", [](QWidget *w) { return static_cast<QComboBox *>(w)->currentIndex(); },
                [](QWidget *w, int64_t v) { static_cast<QComboBox *>(w)->setCurrentIndex(int(v)); });
        if (r.items[k].name == "TListBox")
            IntProp(
                r, k, "TListBox", "ItemIndex", [](QWidget *w) { return static_cast<QListWidget *>(w)->currentRow(); },
                [](QWidget *w, int64_t v) { static_cast<QListWidget *>(w)->setCurrentRow(int(v)); });
    }

    const size_t source = r.addClass("DB", "TDataSource", "TComponent");
    r.addMethod(source, "constructor Create(AOwner: TComponent); override;",
                [](HostCall &c) { c.attach(std::shared_ptr<ComponentHost>(std::make_shared<TDataSourceHost>())); });
    r.addMethod(source, "function TDataSource_GetDataSet: TDataSet;",
                [](HostCall &c) { c.result() = c.host<TDataSourceHost>()->DataSet; });
    r.addMethod(source, "procedure TDataSource_PutDataSet(const Value: TDataSet);", [](HostCall &c) {
        auto h = c.host<TDataSourceHost>();
        h->DataSet = c.arg(0);
        // Assigning a value with no object clears the native side as well as the script value.
        h->DataSetHost = objOf(c.arg(0)) ? HostCall::hostOf<kvscript::TDataSetHost>(c.arg(0)) : nullptr;
    });
    r.addProperty(source, "property DataSet:TDataSet read TDataSource_GetDataSet write TDataSource_PutDataSet;");
}

// True for TForm and any script class derived from it; a value with no object gives false.
bool TKvScriptFormLoader::IsForm(const Value &object)
{
    const ObjectData *o = objOf(object);
    for (const ClassInfo *c = o ? o->cls : nullptr; c; c = c->parent)
        if (c->isHost && c->name == "TForm")
            return true;
    return false;
}

// The steps run in a fixed order: build widgets, make hosts, link data sources, connect events,
// fill the script's fields, then run OnCreate. Each later step looks components up in Hosts.
void TKvScriptFormLoader::LoadFormFile(ScriptEngine &engine, const Value &object, const std::string &fileName)
{
    auto form = HostCall::hostOf<TFormHost>(object);
    const FormObject root = readFormFile(fileName);
    TKvScriptFormBuilder::Build(form->Form.get(), root, fileName, form->Components);
    ObjectData *o = objOf(object);
    // Hosts first, so that data sources can find the data sets they name.
    for (auto it = form->Components.begin(); it != form->Components.end(); ++it) {
        const QString cls = it->ClassName.toLower();
        std::shared_ptr<ComponentHost> h;
        // Table and query components get a fresh TDbTable or TDbQuery with TableName or SQL from
        // the form file; they are not opened here.
        if (cls == "tdbtable" || cls == "tdbquery") {
            auto ds = std::make_shared<kvscript::TDataSetHost>();
            if (cls == "tdbtable") {
                auto t = std::make_shared<TDbTable>();
                t->TableName = it->Object->property("KvTableName").toString().toStdString();
                ds->DataSet = t;
            } else {
                auto q = std::make_shared<TDbQuery>();
                q->SQL.SetText(it->Object->property("KvSQL").toString().toStdString());
                ds->DataSet = q;
            }
            h = ds;
        } else if (cls == "tdatasource") {
            h = std::make_shared<TDataSourceHost>();
        } else {
            auto c = std::make_shared<TControlHost>();
            c->Object = it->Object;
            h = c;
        }
        h->name = it.key().toStdString();
        // Held weakly, so a component never keeps its form alive.
        h->owner = std::weak_ptr<void>(std::static_pointer_cast<void>(form));
        form->Hosts.insert(it.key(), h);
    }
    // A second pass, since a data source may come before its data set in the hash's unspecified
    // order.
    for (auto it = form->Components.begin(); it != form->Components.end(); ++it) {
        if (it->DataSet.isEmpty())
            continue;
        auto src = std::dynamic_pointer_cast<TDataSourceHost>(form->Hosts.value(it.key()));
        auto target = std::dynamic_pointer_cast<kvscript::TDataSetHost>(form->Hosts.value(it->DataSet));
        // Fails when the name is unknown, when it is not a table or query, or when the component
        // naming it is not a data source.
        if (!src || !target)
            throw EKvScriptFormError(fileName + ": the data set \"" + it->DataSet.toStdString() + "\" of \"" +
                                     it.key().toStdString() + "\" is not on the form");
        src->DataSetHost = target;
        // The data set is wrapped under the class the form file gives it, such as TDbTable or
        // TDbQuery.
        src->DataSet = engine.wrapComponent(form->Components.value(it->DataSet).ClassName.toStdString(), target);
    }
    ConnectEvents(engine, object, *form, fileName);
    // The script's fields named after the components now refer to them. A component must be of its
    // field's class or one derived from it: methods of the field's class are called on it.
    for (const ClassInfo *c = o->cls; c; c = c->parent)
        for (const FieldInfo &f : c->ownFields) {
            // Field names must match component names exactly, including case, as QHash keys.
            auto it = form->Hosts.find(QString::fromStdString(f.name));
            if (it == form->Hosts.end())
                continue;
            const std::string cls = form->Components.value(it.key()).ClassName.toStdString();
            Value v = engine.wrapComponent(cls, *it);
            const ObjectData *made = objOf(v);
            // For example, a field declared as TEdit whose component is a TButton fails the load
            // with both class names.
            if (!made || !made->cls || f.type->kind != Kind::Class || !made->cls->inherits(f.type->cls))
                throw EKvScriptFormError(fileName + ": the component \"" + it.key().toStdString() + "\" is a " + cls +
                                         ", but " + c->name + " declares " + f.name + ": " + typeName(f.type));
            o->fields[size_t(f.index)] = std::move(v);
        }
    // Runs last, once every field refers to its component, and its error propagates out of the
    // load.
    if (form->OnCreate)
        form->OnCreate();
}
