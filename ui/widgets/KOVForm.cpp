/*
 * Gives a dialog or main window its common behaviour: remembered placement, shortcut keys, wheel
 * scrolling, close queries and help. A TKOVFormBehaviour filters the application's events, acts on
 * its form's show and hide, and handles input for the widgets inside it. The form classes pass it
 * their CanClose, ask CloseQuery in closeEvent and report an accepted close through FormClosed,
 * which saves the placement that the next show restores. The living behaviours share one list,
 * through which status updates find their form. TKOVHelp turns a widget's help properties into the
 * address to open.
 */
#include "KOVForm.h"

#include "ApplicationHelper.h"
#include "ControlHelpers.h"
#include "Debug.h"
#include "Dialog.h"
#include "ExceptionLog.h"
#include "Exceptions.h"
#include "MessageManager.h"
#include "OptionsReaderWriter.h"
#include "RegUtils.h"
#include "RegistryStore.h"
#include "SplashScreen.h"
#include "UpdateStatusAction.h"
#include "WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QUrl>
#include <QWheelEvent>

// Qt's own entry for key presses that may be shortcuts (what a real key
// press goes through before it reaches a widget).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// The living behaviours in order of creation. The list does not own them: the constructor adds an
// entry and the destroyed signal removes it.
QList<TKOVFormBehaviour*> gBehaviours;
// The result of registering dispatchToForms; 0 means not registered yet, so one registration
// serves all forms.
int gActionHandler = 0;

// The forms take the status-update action as the action dispatch offers it:
// the active form first, else the main form; one form handles it.
bool dispatchToForms(const TUpdateStatusAction& pAction)
{
    TKOVFormBehaviour* target = nullptr;
    for (TKOVFormBehaviour* b : gBehaviours) {
        const QWidget* form = qobject_cast<QWidget*>(b->parent());
        if (form && form->isActiveWindow())
            target = b;
    }
    for (TKOVFormBehaviour* b : gBehaviours)
        if (!target && b->IsMainForm())
            target = b;
    // With neither an active nor a main form the oldest one takes the action; with no form at all
    // the action stays unhandled.
    if (!target && !gBehaviours.isEmpty())
        target = gBehaviours.first();
    return target && target->ExecuteAction(pAction);
}

QString placementRegistryKey()
{
    return QStringLiteral("Software\\Kov Software\\") + QApplication::applicationName();
}

TShiftState shiftOf(Qt::KeyboardModifiers m)
{
    TShiftState s;
    if (m & Qt::ShiftModifier)
        s.Include(TShiftStateValue::ssShift);
    if (m & Qt::AltModifier)
        s.Include(TShiftStateValue::ssAlt);
    if (m & Qt::ControlModifier)
        s.Include(TShiftStateValue::ssCtrl);
    return s;
}

} // namespace

QString TKOVFormBehaviour::OnlineHelpAddress = QStringLiteral("https://www.harrowmere.com/help");
// Has to be set before context help is asked for. A relative name counts from the program's
// folder.
QString TKOVHelp::HelpFile;

TKOVFormBehaviour::TKOVFormBehaviour(QWidget* pForm, std::function<bool()> pCloseQuery)
    : QObject(pForm), fForm(pForm), fCloseQuery(std::move(pCloseQuery))
{
    if (TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOGUI")))
        TKovGlobalOptions::ApplicationShowMainForm = false;
    // Installed on the application, so the filter sees events of all its widgets, other windows'
    // too; eventFilter has to sort out its own. Qt drops the filter when this object is destroyed.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TKOVFormBehaviour::CommitDataRequest);
    gBehaviours.append(this);
    if (!gActionHandler)
        gActionHandler = TUpdateStatusAction::AddHandler(dispatchToForms);
    // The options store tells the views through the action once a form exists.
    if (!TKovGlobalOptions::UpdateStatusAction)
        TUpdateStatusAction::InstallAsOptionsNotifier();
    // By the time destroyed is emitted only the QObject part is left. The pointer is merely
    // compared with the list entries, not followed.
    connect(this, &QObject::destroyed, [this] { gBehaviours.removeAll(this); });
}

QString TKOVFormBehaviour::ApplicationHint;

bool TKOVFormBehaviour::ExecuteAction(const TUpdateStatusAction& pAction)
{
    // One hint for the whole program: the latest action replaces it, whichever form handles it.
    ApplicationHint = pAction.Hint;
    switch (pAction.UpdateLevel()) {
    case ualRepaint:
        TKOVForm::InvalidateControls(fForm);
        break;
    case ualQuick:
    case ualFull:
        DoStatusUpdate(pAction.UpdateLevel(), pAction.StatusText());
        break;
    case ualConfigChanged:
        // A configuration change concerns all forms, not just the one chosen by the dispatch.
        // All() returns a copy, so a handler that opens another form does not disturb this loop.
        for (TKOVFormBehaviour* b : All())
            b->DoStatusUpdate(pAction.UpdateLevel(), pAction.StatusText());
        break;
    }
    return true;
}

QList<TKOVFormBehaviour*> TKOVFormBehaviour::All()
{
    return gBehaviours;
}

QString TKOVFormBehaviour::PlacementKey() const
{
    // The object name is the prefix of the stored names: "Main" gives
    // "MainWindowPlacement.length". Forms with the same object name therefore share one placement.
    return fForm->objectName();
}

bool TKOVFormBehaviour::IsMainForm() const
{
    // Decided by the window's type: any QMainWindow counts as a main form, a dialog never does.
    return qobject_cast<QMainWindow*>(fForm) != nullptr;
}

bool TKOVFormBehaviour::TakesPart() const
{
    // Other border styles, bsDialog among them, neither save nor restore a placement.
    return BorderStyle == TFormBorderStyle::bsSingle || BorderStyle == TFormBorderStyle::bsSizeable ||
           BorderStyle == TFormBorderStyle::bsSizeToolWin;
}

bool TKOVFormBehaviour::SaveWindowPlacement()
{
    if (!TakesPart())
        return false;
    TWindowPlacement p = TWindowPlacement::Of(fForm);
    if (p.showCmd == 2)
        p.showCmd = 1; // a minimised window comes back normal
    const QString name = PlacementKey();
    // The options store comes first and takes the placement field by field. Without one, the whole
    // structure goes into a single binary value in the user's registry hive.
    if (TKovGlobalOptions* options = TKovGlobalOptions::Instance()) {
        options->WriteInteger(name + "WindowPlacement.length", p.length);
        options->WriteInteger(name + "WindowPlacement.flags", p.flags);
        options->WriteInteger(name + "WindowPlacement.showCmd", p.showCmd);
        options->WritePoint(name + "WindowPlacement.ptMinPosition", p.ptMinPosition);
        options->WritePoint(name + "WindowPlacement.ptMaxPosition", p.ptMaxPosition);
        options->WriteRect(name + "WindowPlacement.rcNormalPosition", p.NormalRect());
        return true;
    }
    try {
        QString prefix;
        const auto hive = TRegUtils::Hive(HKEY_CURRENT_USER, &prefix);
        if (!hive)
            return false;
        hive->WriteValue(prefix + placementRegistryKey(), name + "WindowPlacement", RegValue::Binary(p.ToBytes()));
        return true;
    } catch (const RegistryStoreError&) {
        return false;
    } catch (const ERegistryError&) {
        return false;
    }
}

bool TKOVFormBehaviour::RestoreWindowPlacement()
{
    if (!TakesPart() || Position == TFormPosition::poScreenCenter || Position == TFormPosition::poMainFormCenter)
        return false;
    // Starts from the present placement, so a field missing in the store keeps the window's
    // current value.
    TWindowPlacement p = TWindowPlacement::Of(fForm);
    const QString name = PlacementKey();
    bool found = false;
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    // A length of -1 means that nothing was stored. The registry is then tried even though an
    // options store exists.
    if (options && options->ReadInteger(name + "WindowPlacement.length", -1) != -1) {
        p.length = options->ReadInteger(name + "WindowPlacement.length", p.length);
        p.flags = options->ReadInteger(name + "WindowPlacement.flags", p.flags);
        p.showCmd = options->ReadInteger(name + "WindowPlacement.showCmd", p.showCmd);
        p.ptMinPosition = options->ReadPoint(name + "WindowPlacement.ptMinPosition", p.ptMinPosition);
        p.ptMaxPosition = options->ReadPoint(name + "WindowPlacement.ptMaxPosition", p.ptMaxPosition);
        p.SetNormalRect(options->ReadRect(name + "WindowPlacement.rcNormalPosition", p.NormalRect()));
        found = true;
    } else {
        try {
            QString prefix;
            if (const auto hive = TRegUtils::Hive(HKEY_CURRENT_USER, &prefix)) {
                const auto value = hive->ReadValue(prefix + placementRegistryKey(), name + "WindowPlacement");
                // A value of another type, or bytes that FromBytes refuses, counts as not found.
                found = value && value->Type == RegValueType::Binary && p.FromBytes(value->Data);
            }
        } catch (const RegistryStoreError&) {
            found = false;
        }
    }
    // A rectangle (partly) off every screen would leave the window unreachable.
    if (!found || !p.InsideVirtualScreen())
        return false;
    p.ApplyTo(fForm);
    return true;
}

void TKOVFormBehaviour::DoShow()
{
    if (!RestoreWindowPlacement() && IsMainForm()) {
        const QScreen* screen = fForm->screen();
        // A main form without a usable placement starts maximised on a small screen: a right edge
        // at 800 still qualifies, one at 1024 does not.
        if (screen && screen->availableGeometry().left() + screen->availableGeometry().width() <= 800)
            fForm->setWindowState(fForm->windowState() | Qt::WindowMaximized);
    }
    TSplashScreen::Hide(150);
}

void TKOVFormBehaviour::FormClosed()
{
    if (PreserveFormSettings && BorderStyle != TFormBorderStyle::bsDialog)
        SaveWindowPlacement();
    // The program is ending: what fails from here on is only logged.
    if (IsMainForm())
        TExceptionLogUtils::TurnOffExceptionLog();
}

bool TKOVFormBehaviour::CloseQuery()
{
    // The answer given to QueryEndSession is used up here, so the close that follows a session end
    // does not ask the user twice. Clearing the flag makes the next close ask again.
    if (fDoNotQueryClose) {
        fDoNotQueryClose = false;
        return fQueryEndSessionResult;
    }
    return fCloseQuery ? fCloseQuery() : true;
}

bool TKOVFormBehaviour::QueryEndSession()
{
    if (fDoNotQueryClose)
        return fQueryEndSessionResult; // asked already in this session end
    // The answer is kept along with the flag: CloseQuery and a repeated session request return it
    // without running the query. A form without a query agrees to close.
    fQueryEndSessionResult = fCloseQuery ? fCloseQuery() : true;
    fDoNotQueryClose = true;
    return fQueryEndSessionResult;
}

void TKOVFormBehaviour::CommitDataRequest(QSessionManager& pManager)
{
    // A refusal asks the session manager to call off the session's end.
    if (!QueryEndSession())
        pManager.cancel();
}

void TKOVFormBehaviour::SetFormCaption(const QString& pTitle)
{
    QString caption = pTitle.isEmpty() ? QApplication::applicationName() : pTitle;
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    // An outdated program shows it in the title: the caption, " - " and the version text.
    if (options && options->SoftwareIsOutDated())
        caption += QStringLiteral(" - ") +
                   TApplicationHelper::GetVersionInfoText(TApplicationHelper::tfVersion | TApplicationHelper::tfOutdated);
    fForm->setWindowTitle(caption);
}

void TKOVFormBehaviour::OpenConfigFile()
{
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    if (options && !options->XMLFileName().isEmpty())
        TDialog::OpenAddress(options->XMLFileName());
}

void TKOVFormBehaviour::ShowHelp(QObject* pSender)
{
    TKOVHelp::ShowContextHelp(fForm, pSender);
}

void TKOVFormBehaviour::DoStatusUpdate(TUpdateActionLevel pLevel, const QString& pHintText)
{
    if (OnStatusUpdate)
        OnStatusUpdate(pLevel, pHintText);
}

void TKOVFormBehaviour::Maximize()
{
    // The minimised flag has to go, otherwise the window would be maximised in name but stay
    // minimised.
    fForm->setWindowState((fForm->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TKOVFormBehaviour::Minimize()
{
    // The maximised flag is kept, so a window minimised from full size returns to full size.
    fForm->setWindowState(fForm->windowState() | Qt::WindowMinimized);
}

void TKOVFormBehaviour::HideFormTaskbarButton()
{
    // Changing the window flags of a shown window makes Qt hide it, so the visibility is
    // remembered and put back. For a visible form the hide also resets fShown, and showing it
    // again runs DoShow, which may restore the stored placement.
    const bool visible = fForm->isVisible();
    fForm->hide();
    fForm->setWindowFlag(Qt::Tool, true);
    fForm->setVisible(visible);
}

void TKOVFormBehaviour::ForceForegroundWindow()
{
    fForm->raise();
    fForm->activateWindow();
}

int TKOVFormBehaviour::SpaceWidth()
{
    // Measured on the first request and then kept; a later change of the form's font does not
    // alter it.
    if (fSpaceWidth <= 0)
        fSpaceWidth = QFontMetrics(fForm->font()).horizontalAdvance(u' ');
    return fSpaceWidth;
}

int TKOVFormBehaviour::SpaceHeight()
{
    if (fSpaceHeight <= 0)
        fSpaceHeight = QFontMetrics(fForm->font()).height();
    return fSpaceHeight;
}

void TKOVFormBehaviour::MouseButton(Qt::MouseButton pButton)
{
    // The mouse's back and forward buttons are the Alt+Left / Alt+Right shortcuts.
    const int key = pButton == Qt::BackButton ? Qt::Key_Left : Qt::Key_Right;
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : fForm;
    // A matching shortcut gets the key first and ends the matter. Otherwise the press goes to the
    // focused widget, or to the form when nothing has the focus, as if typed.
    if (qt_sendShortcutOverrideEvent(target, 0, key, Qt::AltModifier, QString(), false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &press);
}

bool TKOVFormBehaviour::HandleKey(QKeyEvent* pEvent)
{
    // Other modifier bits, such as the keypad's, are masked out because the comparisons below want
    // an exact match: Ctrl+Alt+C opens the configuration file, the same with Shift does not.
    const Qt::KeyboardModifiers m = pEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    TMessageManager::Write(QStringLiteral("TKOVForm.IsShortCut: ") + pEvent->text() + QStringLiteral(" ; Shift State: ") +
                               ShiftStateToText(shiftOf(m)),
                           mlDebug);
    const int key = pEvent->key();
    if (key == Qt::Key_C && m == (Qt::ControlModifier | Qt::AltModifier)) {
        OpenConfigFile();
        return true;
    }
    if (key == Qt::Key_D && m == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        TDebug::SetEnabled(true);
        TDebug::Write(QStringLiteral("DEBUGMODE ACTIVATED via KOVForm"));
        return true;
    }
    if (key == Qt::Key_E && m == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        // The test exception goes the way of every error, but never through Qt's event loop.
        try {
            throw EKOVTestException();
        } catch (const EKOVTestException& e) {
            TDialog::ShowError(e, QString());
        }
        return true;
    }
    if (key == Qt::Key_F12 && m == Qt::AltModifier) {
        TDialog::OpenAddress(OnlineHelpAddress);
        return true;
    }
    if (key == Qt::Key_F1 && m == Qt::NoModifier) {
        try {
            // ShowHelp throws when no help file is set. A caught error is shown, and the key
            // counts as handled either way.
            ShowHelp(QApplication::focusWidget());
        } catch (const Exception& e) {
            TDialog::ShowError(e.Message());
        }
        return true;
    }
    return false;
}

bool TKOVFormBehaviour::ScrollAreaWheel(QObject* pObject, QWheelEvent* pEvent)
{
    // The scroll box around the control under the cursor: 20 pixels per
    // notch, in the wheel's direction.
    for (QObject* o = pObject; o; o = o->parent()) {
        auto* area = qobject_cast<QScrollArea*>(o);
        // The nearest scroll area decides: if it has no visible bar the search ends there and an
        // outer one is not tried.
        if (!area)
            continue;
        // Qt reports 120 per notch. 240 gives 2 notches and moves the bar back by 40; 60 gives 0,
        // and the event is left to the widget.
        const int notches = pEvent->angleDelta().y() / 120;
        if (notches == 0)
            return false;
        // The vertical bar is preferred; the wheel moves the horizontal one only when no vertical
        // bar is visible.
        QScrollBar* bar = area->verticalScrollBar()->isVisible()     ? area->verticalScrollBar()
                          : area->horizontalScrollBar()->isVisible() ? area->horizontalScrollBar()
                                                                     : nullptr;
        if (!bar)
            return false;
        bar->setValue(bar->value() - 20 * notches);
        return true;
    }
    return false;
}

bool TKOVFormBehaviour::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject == fForm) {
        // Runs DoShow once per showing, before the form itself handles the event; a hide arms it
        // again. Events of the form are only watched, never swallowed.
        if (pEvent->type() == QEvent::Show && !fShown) {
            fShown = true;
            DoShow();
        } else if (pEvent->type() == QEvent::Hide) {
            fShown = false;
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(pObject);
    // Leaves alone objects that are not widgets and widgets of other windows, including dialogs
    // opened from this form.
    if (!widget || widget->window() != fForm || widget == fForm)
        return false;
    try {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
            return HandleKey(static_cast<QKeyEvent*>(pEvent));
        case QEvent::MouseButtonPress: {
            const auto button = static_cast<QMouseEvent*>(pEvent)->button();
            if (button == Qt::BackButton || button == Qt::ForwardButton) {
                MouseButton(button);
                return true;
            }
            break;
        }
        case QEvent::Wheel:
            // The event arrives at a viewport, whose parent is the scrolling widget. Only a
            // QScrollArea's viewport goes on to ScrollAreaWheel.
            if (qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) &&
                !qobject_cast<QScrollArea*>(widget->parentWidget()))
                return false; // lists and trees scroll themselves
            return ScrollAreaWheel(pObject, static_cast<QWheelEvent*>(pEvent));
        default:
            break;
        }
    } catch (const std::exception& e) {
        // An exception must not travel from here into Qt's event loop, so it is logged and the
        // event goes its usual way.
        TMessageManager::Write(e);
    }
    return false;
}

// ---------------------------------------------------------------------------

QString TKOVHelp::TopicAddress(int pHelpContext, const QString& pHelpKeyword)
{
    QString file = HelpFile;
    if (QFileInfo(file).isRelative())
        file = QCoreApplication::applicationDirPath() + u'/' + file;
    // A topic with a page of its own beside the help file opens that page:
    // the desktop's opener drops an address's anchor. The context's page
    // first, then the keyword's (a plain name only, never a path).
    const QDir folder = QFileInfo(file).dir();
    // For context 12 and keyword "Backup" the candidates are context-12.html and then backup.html.
    // The pattern allows no dots or slashes, so a keyword cannot lead out of the help folder.
    QStringList pages;
    if (pHelpContext > 0)
        pages << QStringLiteral("context-%1.html").arg(pHelpContext);
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (plainName.match(pHelpKeyword).hasMatch())
        pages << pHelpKeyword.toLower() + QStringLiteral(".html");
    for (const QString& page : std::as_const(pages))
        if (QFileInfo(folder.filePath(page)).isFile())
            return QUrl::fromLocalFile(folder.filePath(page)).toString(QUrl::FullyEncoded);
    // With no such page the help file itself is addressed, with the topic as its anchor: context
    // 12 gives "#context-12". The keyword is used only without a context, and with neither the
    // plain file opens.
    QUrl url = QUrl::fromLocalFile(file);
    if (pHelpContext > 0)
        url.setFragment(QStringLiteral("context-%1").arg(pHelpContext));
    else if (!pHelpKeyword.isEmpty())
        url.setFragment(pHelpKeyword);
    return url.toString(QUrl::FullyEncoded);
}

void TKOVHelp::ShowHelpTopic(QWidget*, int pHelpContext, const QString& pHelpKeyword)
{
    TDialog::OpenAddress(TopicAddress(pHelpContext, pHelpKeyword));
}

void TKOVHelp::ShowContextHelp(QWidget* pForm, QObject* pSender)
{
    if (HelpFile.isEmpty())
        throw EInvalidOperation(QStringLiteral("There is no help file set for this project"));
    QObject* sender = pSender;
    // A help command in a menu or toolbar is about the control the user is working in, so the
    // focused widget replaces the action. The action's own properties count only when nothing has
    // the focus.
    if (qobject_cast<QAction*>(sender) && QApplication::focusWidget())
        sender = QApplication::focusWidget();
    int context = 0;
    QString keyword;
    if (auto* action = qobject_cast<QAction*>(sender)) {
        context = qMax(0, action->property("helpContext").toInt());
        keyword = action->property("helpKeyword").toString();
    } else {
        // Walks up the parents until one names a topic: an edit without properties on a panel with
        // helpContext 7 opens topic 7. A missing property reads as 0 or an empty text, and a
        // negative context becomes 0.
        for (QObject* o = sender ? sender : QApplication::focusWidget(); o; o = o->parent()) {
            context = qMax(0, o->property("helpContext").toInt());
            keyword = o->property("helpKeyword").toString();
            if (context > 0 || !keyword.isEmpty())
                break;
        }
    }
    ShowHelpTopic(pForm, context, keyword);
}

// ---------------------------------------------------------------------------

TKOVForm::TKOVForm(QWidget* pParent)
    : QDialog(pParent), fBehaviour(new TKOVFormBehaviour(this, [this] { return CanClose(); }))
{
}

int TKOVForm::ShowModal()
{
    // The splash screen has to go before exec(), which returns only when the dialog has ended.
    TSplashScreen::Hide(0);
    return exec();
}

void TKOVForm::InvalidateControls(QWidget* pControl)
{
    // findChildren reaches all levels below the control. update() only schedules the painting, so
    // several calls can merge into one repaint.
    for (QWidget* w : pControl->findChildren<QWidget*>())
        w->update();
}

void TKOVForm::closeEvent(QCloseEvent* pEvent)
{
    // Asked before the base class runs, because QDialog's handler would already end the dialog.
    if (!fBehaviour->CloseQuery()) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
    // The base class can still refuse the close, so the form counts as closed only if the event
    // stayed accepted.
    if (pEvent->isAccepted())
        fBehaviour->FormClosed();
}

void TKOVForm::done(int pResult)
{
    // Accepting or rejecting a dialog comes through here and not through closeEvent. The placement
    // is taken while the window is still visible; a dialog that is not shown has none to save.
    if (isVisible())
        fBehaviour->FormClosed();
    QDialog::done(pResult);
}

TKOVMainForm::TKOVMainForm(QWidget* pParent)
    : QMainWindow(pParent), fBehaviour(new TKOVFormBehaviour(this, [this] { return CanClose(); }))
{
}

TKOVMainForm::~TKOVMainForm()
{
    // Covers a main window that is destroyed without having been closed; FormClosed does the same
    // after an accepted close.
    TExceptionLogUtils::TurnOffExceptionLog();
}

void TKOVMainForm::closeEvent(QCloseEvent* pEvent)
{
    // A refused query keeps the window open and skips FormClosed, so neither the placement nor the
    // exception log is touched.
    if (!fBehaviour->CloseQuery()) {
        pEvent->ignore();
        return;
    }
    QMainWindow::closeEvent(pEvent);
    if (pEvent->isAccepted())
        fBehaviour->FormClosed();
}
