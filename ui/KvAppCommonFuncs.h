#pragma once
// The interface helpers the whole program shares: the error and information boxes, the password and
// text prompts, and the about box.
#include <QString>
#include <string>

// The error box. From a worker thread the box is handed to the GUI thread and the caller returns at once.
void ShowError(const QString &msg);
// The information box; the same thread rule as ShowError.
void ShowInfo(const QString &msg);
// A yes/no question; true when answered "是". GUI thread only.
bool ShowQuestion(const QString &msg);
inline void ShowError(const std::string &msg) { ShowError(QString::fromStdString(msg)); }
inline void ShowInfo(const std::string &msg) { ShowInfo(QString::fromStdString(msg)); }

// While one lives on the GUI thread, error and information boxes of that thread wait, and its end shows
// them in order: a statement is timed without the box its error opens.
class TKvDeferredBoxes {
public:
    TKvDeferredBoxes();
    ~TKvDeferredBoxes();
    TKvDeferredBoxes(const TKvDeferredBoxes &) = delete;
    TKvDeferredBoxes &operator=(const TKvDeferredBoxes &) = delete;
};

// Asks for a database password; true when confirmed. pwd is empty unless confirmed.
bool InputPassword(QString &pwd);
// Asks for one line of text; true when confirmed, and then value holds the text as typed.
bool InputText(const QString &caption, const QString &prompt, QString &value);
// The modal about box.
void ShowAbout();
// Whether the program folder is found through link (/proc/self/exe for the running program). When it is
// not, the error box says why the program cannot start: Config.cfg and the engine library are kept there.
bool KvProgramFolderFound(const std::string &link = "/proc/self/exe");
