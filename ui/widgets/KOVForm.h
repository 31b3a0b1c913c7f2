#pragma once

#include "GlobalOptions.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QSessionManager;
class TUpdateStatusAction;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };

// What every window of the GUI program adds to its Qt window: it keeps its
// placement (options file, else the user hive) and restores it on show; the
// main window maximises on small screens; F1 opens the help file at the
// control's topic; hidden maintenance shortcuts; the mouse's back and forward
// buttons act as Alt+Left and Alt+Right; scroll areas scroll 20 pixels per
// wheel notch; the end of the session asks once whether the form may close.
// The same behaviour serves dialogs (TKOVForm) and main windows (TKOVMainForm).
class TKOVFormBehaviour : public QObject {
    Q_OBJECT
public:
    TKOVFormBehaviour(QWidget* pForm, std::function<bool()> pCloseQuery);

    bool PreserveFormSettings = true;
    bool DesktopFont = true;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    TFormPosition Position = TFormPosition::poDesigned;
    std::function<void(TUpdateActionLevel, const QString&)> OnStatusUpdate;

    bool SaveWindowPlacement();
    bool RestoreWindowPlacement();
    void SetFormCaption(const QString& pTitle);
    void OpenConfigFile();
    void ShowHelp(QObject* pSender);
    // Calls OnStatusUpdate.
    void DoStatusUpdate(TUpdateActionLevel pLevel, const QString& pHintText);
    // The status-update action: repaint all controls, tell this form, or (a
    // changed configuration) tell every form. The hint becomes the
    // application's. Always handled.
    bool ExecuteAction(const TUpdateStatusAction& pAction);
    static QString ApplicationHint;
    // The end of the session asks whether the form may close, once; the
    // close that follows takes that answer without asking again.
    bool QueryEndSession();
    void CommitDataRequest(QSessionManager& pManager);
    // Saves the placement when asked to (not for dialog-style forms).
    void FormClosed();
    bool CloseQuery();
    void MouseButton(Qt::MouseButton pButton);
    void Maximize();
    void Minimize();
    // The window leaves the task bar (a tool window).
    void HideFormTaskbarButton();
    void ForceForegroundWindow();
    int SpaceWidth();
    int SpaceHeight();

    // The placement identifiers: the form's object name and a suffix.
    QString PlacementKey() const;
    bool IsMainForm() const;

    // The online help page (Alt+F12).
    static QString OnlineHelpAddress;
    // Every behaviour of the program (status updates to all forms).
    static QList<TKOVFormBehaviour*> All();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    bool TakesPart() const;
    void DoShow();
    bool HandleKey(QKeyEvent* pEvent);
    bool ScrollAreaWheel(QObject* pObject, QWheelEvent* pEvent);

    QWidget* fForm;
    std::function<bool()> fCloseQuery;
    bool fDoNotQueryClose = false;
    bool fQueryEndSessionResult = true;
    bool fShown = false;
    int fSpaceWidth = 0;
    int fSpaceHeight = 0;
};

// The application's help file (an HTML file; a relative name lies beside
// the program) and the help routines of the forms and dialogs. A topic may
// have a page of its own beside the help file: "context-N.html" for a help
// context, "<keyword>.html" for a keyword.
class TKOVHelp {
public:
    TKOVHelp() = delete;
    static QString HelpFile;
    // The widget's help context ("helpContext" property) and keyword
    // ("helpKeyword"), from its parents when it has none; raises
    // EInvalidOperation "There is no help file set for this project".
    static void ShowContextHelp(QWidget* pForm, QObject* pSender);
    static void ShowHelpTopic(QWidget* pForm, int pHelpContext, const QString& pHelpKeyword);
    // The address of the topic's own page (the context's, else the keyword's);
    // without one the help file's address with the topic's anchor
    // ("#context-N", else the keyword).
    static QString TopicAddress(int pHelpContext, const QString& pHelpKeyword);
};

// A dialog of the program.
class TKOVForm : public QDialog {
    Q_OBJECT
public:
    explicit TKOVForm(QWidget* pParent = nullptr);
    TKOVFormBehaviour* Behaviour() const { return fBehaviour; }
    // Hides the splash at once, then the modal show.
    int ShowModal();
    // Whether the form may close now; the end of the session asks it once.
    virtual bool CanClose() { return true; }
    static void InvalidateControls(QWidget* pControl);

    void done(int pResult) override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    TKOVFormBehaviour* fBehaviour;
};

// A main window of the program.
class TKOVMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TKOVMainForm(QWidget* pParent = nullptr);
    // The crash report goes off with the main window.
    ~TKOVMainForm() override;
    TKOVFormBehaviour* Behaviour() const { return fBehaviour; }
    virtual bool CanClose() { return true; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    TKOVFormBehaviour* fBehaviour;
};
