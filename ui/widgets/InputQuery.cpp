/*
 * Builds and runs small modal dialogs that ask for a text, a number, a date or a list choice. A
 * TInputQuery method first moves to the main thread, then gives up if the program runs unattended,
 * and only then fills a TQueryForm from top to bottom, adds the buttons last and runs it. The
 * caller's variables are written only after OK. TSingleControlDialog does the same job for any
 * widget handed to it, in a dialog of its own or the caller's. Sizes are mostly given in dialog
 * units, which TDialogUnits scales by the form's font.
 */
#include "InputQuery.h"

#include "ComboBoxes.h"
#include "Dialog.h"
#include "DateUtils.h"
#include "KOVForm.h"
#include "MainThread.h"
#include "SpinEdit.h"

#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

int mulDiv(int a, int b, int c)
{
    return int(std::lround(double(a) * b / c));
}

// Day 0 of a TDateTime; day 2 is 1 January 1900.
const QDate DayZero(1899, 12, 30);

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // floor keeps the time part positive for days before day 0 as well: -0.25 splits into day -1
    // and 0.75, which is 18:00 on 29 December 1899.
    const double days = std::floor(value);
    const qint64 ms = std::llround((value - days) * 86400000.0);
    // A time just before midnight can round up to 86400000 ms, which QTime would wrap to 0:00 of
    // the same day; the limit holds it at the last millisecond.
    return QDateTime(DayZero.addDays(qint64(days)), QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999))));
}

// The reverse of DateTimeToQDateTime, exact to the millisecond: noon on 31 December 1899 gives
// 1.5.
TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    return double(DayZero.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

// True tells the caller to leave without a dialog; caption and prompt have then been logged in its
// place. Callers ask before they create a widget.
bool unattended(const QString& caption, const QString& prompt)
{
    if (!TDialog::IsUnattended())
        return false;
    TDialog::LogUnattended(caption + QStringLiteral("\r\n") + prompt);
    return true;
}

// The frame of every query: caption, prompt, controls, OK and Cancel.
class TQueryForm : public QDialog {
public:
    // The comma expression sets the font before fUnits measures it. The other way round, all
    // positions would be scaled by the default font while the texts are drawn in Arial.
    TQueryForm(const QString& caption, const QString& prompt)
        : QDialog(QApplication::activeWindow()), fUnits((setFont(QFont(QStringLiteral("Arial"), 9)), this))
    {
        setObjectName(QStringLiteral("InputQuery"));
        setWindowTitle(caption);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        fPrompt = AddPrompt(prompt, fUnits.Y(8));
        fBottom = fPrompt->geometry().bottom() + 1;
    }
    // The label gets the height its text needs when wrapped at 164 units, so long prompts push the
    // following controls down. fBottom is the first free row below the last item placed, and the
    // next item starts from there.
    QLabel* AddPrompt(const QString& text, int top)
    {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(fUnits.X(8), top, fUnits.X(164), l->heightForWidth(fUnits.X(164)));
        fBottom = l->geometry().bottom() + 1;
        return l;
    }
    // Places the widget below the last item and returns it with its own type. The form becomes its
    // parent and deletes it, so values have to be read while the form still exists. The gap and a
    // given width are pixels, while the default width is 164 dialog units.
    template <typename W> W* AddControl(W* w, int gap = 5, int width = -1)
    {
        w->setParent(this);
        w->setGeometry(fUnits.X(8), fBottom + gap, width < 0 ? fUnits.X(164) : width, w->sizeHint().height());
        fBottom = w->geometry().bottom() + 1;
        return w;
    }
    // Has to come after all controls, as it fixes the window size from fBottom. The buttons span
    // 38 to 88 and 92 to 142 of 180 units, which leaves 38 free on either side.
    void AddButtons(bool okFirstInTabs = false)
    {
        const int top = fBottom + 15;
        fOk = new QPushButton(QStringLiteral("OK"), this);
        fOk->setDefault(true);
        fOk->setGeometry(fUnits.X(38), top, fUnits.X(50), fUnits.Y(14));
        fCancel = new QPushButton(QStringLiteral("Cancel"), this);
        fCancel->setGeometry(fUnits.X(92), top, fUnits.X(50), fUnits.Y(14));
        connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
        connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
        if (okFirstInTabs)
            QWidget::setTabOrder(fOk, fCancel);
        setFixedSize(fUnits.X(180), fCancel->geometry().bottom() + 1 + 13);
    }
    int Run()
    {
        // The bracket is held until exec has returned.
        TModalBracket bracket;
        return exec();
    }
    TDialogUnits fUnits;
    QLabel* fPrompt;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
    int fBottom = 0;
};

QLineEdit* edit(const QString& value, QChar passwordChar)
{
    auto* e = new QLineEdit(value);
    // QLineEdit cuts a longer starting value to this length as well.
    e->setMaxLength(255);
    // The character only decides whether the input is masked; the mask that is shown comes from
    // the widget style.
    if (!passwordChar.isNull())
        e->setEchoMode(QLineEdit::Password);
    e->selectAll();
    return e;
}

} // namespace

TDialogUnits::TDialogUnits(QWidget* pForm)
{
    const QFontMetrics fm(pForm->font());
    // The average letter width, taken over all 52 letters at once so that the division loses less
    // than one pixel in total. The font is measured only here, so it must be set on the form
    // beforehand.
    fWidth = fm.horizontalAdvance(Letters) / 52;
    fHeight = fm.height();
}

int TDialogUnits::X(int pUnits) const
{
    // Four units are one average letter: with a width of 7, 164 units are 287 pixels.
    return mulDiv(pUnits, fWidth, 4);
}

int TDialogUnits::Y(int pUnits) const
{
    // Eight units are one line of the font: with a height of 16, 14 units are 28 pixels.
    return mulDiv(pUnits, fHeight, 8);
}

// ---------------------------------------------------------------------------

TSingleControlDialog::TSingleControlDialog(QWidget* pControl, QDialog* pDialog)
    : fDialog(pDialog), fOwnsDialog(pDialog == nullptr)
{
    if (!fDialog) {
        fDialog = new QDialog(QApplication::activeWindow());
        fDialog->setObjectName(QStringLiteral("SingleControlDialog"));
        fDialog->setWindowTitle(QApplication::applicationName());
        fDialog->setSizeGripEnabled(true);
    }
    SetControl(pControl);
}

TSingleControlDialog::~TSingleControlDialog()
{
    // Only a dialog made by the constructor is deleted, and the control goes with it as its child.
    // A dialog that was passed in stays with the caller.
    if (fOwnsDialog)
        delete fDialog.data();
}

void TSingleControlDialog::SetControl(QWidget* pControl)
{
    fControl = pControl;
    if (!pControl)
        return;
    // From here on the dialog is the control's parent and deletes it.
    pControl->setParent(fDialog);
    // The dialog's own help settings follow the control, but a caller's dialog keeps those it has.
    if (fOwnsDialog) {
        fDialog->setProperty("helpContext", pControl->property("helpContext"));
        fDialog->setProperty("helpKeyword", pControl->property("helpKeyword"));
    }
}

QString TSingleControlDialog::Title() const
{
    return fDialog->windowTitle();
}

void TSingleControlDialog::SetTitle(const QString& pValue)
{
    fDialog->setWindowTitle(pValue);
}

int TSingleControlDialog::Show()
{
    fDialog->setFont(QFont(QStringLiteral("Arial"), 9));
    // Taken after setFont, since the units are measured from the dialog's current font.
    const TDialogUnits u(fDialog);
    auto* label = new QLabel(MessageText, fDialog);
    label->setWordWrap(true);
    const int promptLeft = u.X(8);
    // A size the caller gave the control counts if it is larger than the size hint; the message is
    // wrapped to the same width.
    const int promptWidth = qMax(fControl->width(), fControl->sizeHint().width());
    label->setGeometry(promptLeft, u.Y(8), promptWidth, label->heightForWidth(promptWidth));
    fControl->setGeometry(promptLeft, label->geometry().bottom() + 1 + 5, promptWidth,
                          qMax(fControl->height(), fControl->sizeHint().height()));
    const int buttonTop = fControl->geometry().bottom() + 1 + 14;
    const int buttonWidth = u.X(50);
    const int buttonHeight = u.Y(14);
    // The widest of message, control and button row decides. With a margin of 14, a control of 300
    // and buttons of 88, the values are 328, 328 and 232, so the window is 328 wide.
    const int width = std::max({2 * promptLeft + promptWidth, 2 * fControl->x() + fControl->width(), 2 * buttonWidth + 56});
    const int height = buttonHeight + buttonTop + 14;
    fDialog->resize(width, height);
    // The control grows with the window; the buttons keep to the lower right.
    QPushButton* commit = nullptr;
    QPushButton* cancel = nullptr;
    // An empty caption leaves the button out.
    if (!CommitButtonCaption.isEmpty()) {
        commit = new QPushButton(CommitButtonCaption, fDialog);
        commit->setDefault(true);
        QObject::connect(commit, &QPushButton::clicked, fDialog, &QDialog::accept);
    }
    if (!CancelButtonCaption.isEmpty()) {
        cancel = new QPushButton(QStringLiteral("Cancel"), fDialog);
        QObject::connect(cancel, &QPushButton::clicked, fDialog, &QDialog::reject);
    }
    // The lambda copies its values, so both buttons must have been created by now. It runs once
    // directly and then at each resize.
    const auto place = [=, this] {
        const int w = fDialog->width(), h = fDialog->height();
        // Of the 28 pixels, 14 lie between control and buttons and 14 below the buttons. A commit
        // button without a cancel button takes the right-hand place.
        fControl->setGeometry(promptLeft, fControl->y(), w - 2 * promptLeft, h - fControl->y() - buttonHeight - 28);
        if (commit)
            commit->setGeometry(cancel ? w - 2 * buttonWidth - 28 : w - buttonWidth - 14, h - buttonHeight - 14,
                                buttonWidth, buttonHeight);
        if (cancel)
            cancel->setGeometry(w - buttonWidth - 14, h - buttonHeight - 14, buttonWidth, buttonHeight);
    };
    place();
    struct Resizer : QObject {
        std::function<void()> f;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Resize)
                f();
            // False lets the dialog handle the resize itself too.
            return false;
        }
    } resizer;
    resizer.f = place;
    fDialog->installEventFilter(&resizer);
    // The window may shrink by as much as the control can: if the control is 120 high with a
    // minimum of 80, the window may lose 40. The width also never goes below the button row and
    // the message.
    fDialog->setMinimumSize(std::max({width + fControl->minimumWidth() - fControl->width(), 2 * buttonWidth + 56,
                                  2 * promptLeft + promptWidth}),
                            height + fControl->minimumHeight() - fControl->height());
    // F1 opens the help of the focused control.
    // The dialog may go while it runs (a window it was parented to closes):
    // what it held goes with it and is not touched again.
    QPointer<QShortcut> help;
    if (fOwnsDialog) {
        help = new QShortcut(QKeySequence(Qt::Key_F1), fDialog);
        QObject::connect(help, &QShortcut::activated, fDialog, [this] {
            // Exceptions are caught inside the handler, as Qt does not support throwing them
            // through its event loop.
            try {
                TKOVHelp::ShowContextHelp(fDialog, QApplication::focusWidget());
            } catch (const Exception& e) {
                TDialog::ShowError(e.Message());
            }
        });
    }
    TModalBracket bracket;
    // This pointer turns null when the dialog is destroyed during exec. The test after exec must
    // come before any further use of the dialog; a vanished dialog counts as cancelled.
    const QPointer<QDialog> shown = fDialog;
    const int result = shown->exec();
    if (!shown)
        return QDialog::Rejected;
    // The handler of the shortcut refers to this object, so the shortcut is removed before Show
    // returns.
    delete help.data();
    shown->removeEventFilter(&resizer);
    return result;
}

// With a null pDialog the control is deleted together with the dialog when this returns, so its
// state cannot be read afterwards. In an unattended run the control is not taken over at all and
// remains the caller's.
int TSingleControlDialog::ShowDialog(QWidget* pControl, const QString& pMessageText, const QString& pTitle,
                                     QDialog* pDialog, const QString& pCommitButtonCaption,
                                     const QString& pCancelButtonCaption)
{
    if (unattended(pTitle, pMessageText))
        return QDialog::Rejected;
    TSingleControlDialog d(pControl, pDialog);
    d.MessageText = pMessageText;
    if (!pTitle.isEmpty())
        d.SetTitle(pTitle);
    d.CommitButtonCaption = pCommitButtonCaption;
    d.CancelButtonCaption = pCancelButtonCaption;
    return d.Show();
}

int TSingleControlDialog::ShowListBoxDialog(const QStringList& pStringsInList, int& pListIndex,
                                            const QString& pMessageText, const QString& pTitle, QWidget* pParent)
{
    if (unattended(pTitle, pMessageText))
        return QDialog::Rejected;
    // The list belongs to the dialog and can vanish with it, hence the guarded pointer and the
    // test before its row is read.
    const QPointer<QListWidget> list = new QListWidget;
    list->addItems(pStringsInList);
    list->setCurrentRow(pListIndex);
    // The minimum height of 80 against the actual 120 lets the finished window shrink by 40
    // pixels.
    list->setMinimumSize(300, 80);
    list->resize(300, 120);
    // The caller's window when given: the active window may be a passing one.
    QDialog* dialog = nullptr;
    if (pParent) {
        dialog = new QDialog(pParent->window());
        dialog->setObjectName(QStringLiteral("SingleControlDialog"));
        dialog->setWindowTitle(QApplication::applicationName());
        dialog->setSizeGripEnabled(true);
    }
    const QPointer<QDialog> made = dialog;
    // Declared before d, so it runs after d is destroyed and the dialog outlives the object that
    // uses it. The pointer is null, and the delete does nothing, if no dialog was made or it is
    // already gone.
    const auto free = qScopeGuard([&made] { delete made.data(); });
    TSingleControlDialog d(list, dialog);
    d.MessageText = pMessageText;
    if (!pTitle.isEmpty())
        d.SetTitle(pTitle);
    const int result = d.Show();
    // pListIndex changes only on OK and becomes -1 if no row is current.
    if (result == QDialog::Accepted && list)
        pListIndex = list->currentRow();
    return result;
}

// ---------------------------------------------------------------------------

bool TInputQuery::QueryString(const QString& pCaption, const QString& pPrompt, QString& pValue)
{
    // A null character means that the text is shown as typed.
    return Password(pCaption, pPrompt, QChar(), pValue);
}

bool TInputQuery::Password(const QString& pCaption, const QString& pPrompt, QChar pPasswordChar, QString& pValue)
{
    // Widgets may only be used on the main thread, so a call from another thread repeats itself
    // there. The lambda works on references to the caller's variables, which relies on Synchronize
    // waiting until it has run. The other queries begin in the same way.
    if (!MainThread::IsMainThread()) {
        bool result{};
        MainThread::Synchronize([&] { result = Password(pCaption, pPrompt, pPasswordChar, pValue); });
        return result;
    }
    if (unattended(pCaption, pPrompt))
        return false;
    TQueryForm form(pCaption, pPrompt);
    QLineEdit* e = form.AddControl(edit(pValue, pPasswordChar));
    form.AddButtons();
    e->setFocus();
    if (form.Run() != QDialog::Accepted)
        return false;
    pValue = e->text();
    return true;
}

bool TInputQuery::UserAndPwd(const QString& pCaption, const QString& pUserPrompt, const QString& pPwdPrompt,
                             QChar pPasswordChar, QString& pUser, QString& pPassword)
{
    if (!MainThread::IsMainThread()) {
        bool result{};
        MainThread::Synchronize([&] { result = UserAndPwd(pCaption, pUserPrompt, pPwdPrompt, pPasswordChar, pUser, pPassword); });
        return result;
    }
    // Only the first prompt goes to the log.
    if (unattended(pCaption, pUserPrompt))
        return false;
    TQueryForm form(pCaption, pUserPrompt);
    QLineEdit* user = form.AddControl(edit(pUser, QChar()));
    form.AddPrompt(pPwdPrompt, form.fBottom + 10);
    // A null character is replaced by "*", so unlike in Password the input is masked in any case.
    QLineEdit* password = form.AddControl(edit(pPassword, pPasswordChar.isNull() ? QChar(u'*') : pPasswordChar));
    form.AddButtons();
    user->setFocus();
    if (form.Run() != QDialog::Accepted)
        return false;
    pUser = user->text();
    pPassword = password->text();
    return true;
}

bool TInputQuery::Query3Strings(const QString& pCaption, const QString& pPrompt1, const QString& pPrompt2,
                                const QString& pPrompt3, QChar pPasswordChar, QString& pValue1, QString& pValue2,
                                QString& pValue3)
{
    if (!MainThread::IsMainThread()) {
        bool result{};
        MainThread::Synchronize([&] { result = Query3Strings(pCaption, pPrompt1, pPrompt2, pPrompt3, pPasswordChar, pValue1, pValue2, pValue3); });
        return result;
    }
    if (unattended(pCaption, pPrompt1))
        return false;
    TQueryForm form(pCaption, pPrompt1);
    QLineEdit* e1 = form.AddControl(edit(pValue1, QChar()));
    QLabel* prompt2 = form.AddPrompt(pPrompt2, form.fBottom + 10);
    QLineEdit* e2 = form.AddControl(edit(pValue2, QChar()));
    QLabel* prompt3 = form.AddPrompt(pPrompt3, form.fBottom + 10);
    // Only the third field can be masked, and it is plain when pPasswordChar is null.
    QLineEdit* e3 = form.AddControl(edit(pValue3, pPasswordChar));
    // Each prompt's "&" marks the key that takes the focus to its field
    // ("&&" stands for an ampersand), as a form's labels do.
    for (const auto& [label, field] :
         {std::pair{form.fPrompt, e1}, std::pair{prompt2, e2}, std::pair{prompt3, e3}})
        label->setBuddy(field);
    form.AddButtons();
    e1->setFocus();
    if (form.Run() != QDialog::Accepted)
        return false;
    pValue1 = e1->text();
    pValue2 = e2->text();
    pValue3 = e3->text();
    return true;
}

bool TInputQuery::QueryInteger(const QString& pCaption, const QString& pPrompt, int& pValue, int pMinValue,
                               int pMaxValue, int pIncrementValue)
{
    if (!MainThread::IsMainThread()) {
        bool result{};
        MainThread::Synchronize([&] { result = QueryInteger(pCaption, pPrompt, pValue, pMinValue, pMaxValue, pIncrementValue); });
        return result;
    }
    if (unattended(pCaption, pPrompt))
        return false;
    TQueryForm form(pCaption, pPrompt);
    auto* spin = new TKOVSpinEdit;
    spin->SetIncrement(pIncrementValue);
    spin->SetMaxValue(pMaxValue);
    spin->SetMinValue(pMinValue);
    spin->SetValue(pValue);
    form.AddControl(spin);
    // True sets the tab order from OK to Cancel explicitly.
    form.AddButtons(true);
    spin->setFocus();
    if (form.Run() != QDialog::Accepted)
        return false;
    pValue = int(spin->Value());
    return true;
}

bool TInputQuery::DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue,
                             TDateTime pMinValue, TDateTime pMaxValue, TDateKind pDateKind,
                             bool pReturnFalseIfValueNotChanged)
{
    if (!MainThread::IsMainThread()) {
        bool result{};
        MainThread::Synchronize([&] { result = DatePicker(pCaption, pPrompt, pValue, pMinValue, pMaxValue, pDateKind, pReturnFalseIfValueNotChanged); });
        return result;
    }
    if (unattended(pCaption, pPrompt))
        return false;
    TQueryForm form(pCaption, pPrompt);
    const double whole = std::floor(pValue);
    const double timeOfDay = pValue - whole;
    // A value with both a day after 1 and a time part gets two fields, whatever pDateKind says:
    // 45000.75 shows date and time. For 45000.0 or 0.75 pDateKind chooses the single field.
    const bool both = pValue > 1 && timeOfDay > 0;
    const QDateTime value = DateTimeToQDateTime(pValue);
    const int centre = form.fUnits.X(180) / 2;
    const int top = form.fBottom + 5;
    // Limits apply only if the maximum is above the minimum, so passing two equal values means no
    // limits. They bound the date field only; the time field is free.
    const auto setRange = [&](QDateEdit* e) {
        if (pMaxValue > pMinValue)
            e->setDateRange(DateTimeToQDateTime(std::floor(pMinValue)).date(), DateTimeToQDateTime(pMaxValue).date());
    };
    QDateEdit* date = nullptr;
    QTimeEdit* time = nullptr;
    if (both) {
        date = new QDateEdit(value.date(), &form);
        date->setCalendarPopup(true);
        setRange(date);
        // The date field ends 10 pixels left of the centre and the time field starts 5 pixels
        // right of it.
        date->setGeometry(centre - 10 - 100, top, 100, date->sizeHint().height());
        time = new QTimeEdit(value.time(), &form);
        time->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
        time->setGeometry(centre + 5, top, 100, time->sizeHint().height());
        // These fields are placed without AddControl, so fBottom is moved on by hand; AddButtons
        // needs it.
        form.fBottom = date->geometry().bottom() + 1;
    } else if (pDateKind == TDateKind::dtkDate) {
        date = new QDateEdit(value.date(), &form);
        date->setCalendarPopup(true);
        setRange(date);
        date->setGeometry(centre - 50, top, 100, date->sizeHint().height());
        form.fBottom = date->geometry().bottom() + 1;
    } else {
        time = new QTimeEdit(value.time(), &form);
        time->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
        time->setGeometry(centre - 50, top, 100, time->sizeHint().height());
        form.fBottom = time->geometry().bottom() + 1;
    }
    form.AddButtons();
    if (form.Run() != QDialog::Accepted)
        return false;
    const QDate chosenDate = date ? date->date() : value.date();
    const QTime chosenTime = time ? time->time() : (both ? value.time() : QTime(0, 0));
    // A single date field gives a whole day without a time. A single time field keeps the day of
    // the old value: 45000.0 with 6:00 chosen gives 45000.25.
    const TDateTime chosen = both   ? QDateTimeToDateTime(QDateTime(chosenDate, chosenTime))
                             : date ? QDateTimeToDateTime(QDateTime(chosenDate, QTime(0, 0)))
                                    : whole + QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), chosenTime));
    // 1e-9 of a day is less than a tenth of a millisecond, so tiny differences from floating-point
    // arithmetic do not count as a change, while a full millisecond does.
    const bool changed = std::fabs(chosen - pValue) > 1e-9;
    if (pReturnFalseIfValueNotChanged && !changed)
        return false;
    pValue = chosen;
    return true;
}

// Returns the index of the chosen entry, or -2 when cancelled or unattended. -2 is used because -1
// can be a regular answer, the current index of an empty list.
int TInputQuery::ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                          QString& pSelectedText, const QList<QIcon>* pImageList, bool pFixedList, bool pShowCancel)
{
    if (!MainThread::IsMainThread()) {
        int result{};
        MainThread::Synchronize([&] { result = ComboBox(pCaption, pPrompt, pValues, pSelectedText, pImageList, pFixedList, pShowCancel); });
        return result;
    }
    if (unattended(pCaption, pPrompt))
        return -2;
    TQueryForm form(pCaption, pPrompt);
    auto* combo = new TKovComboBoxEx;
    combo->setMaxVisibleItems(10);
    // Entries beyond the end of the image list get an empty icon.
    for (int i = 0; i < pValues.size(); ++i)
        combo->addItem(pImageList && i < pImageList->size() ? pImageList->at(i) : QIcon(), pValues[i]);
    combo->setEditable(!pFixedList);
    if (!pValues.isEmpty())
        combo->setCurrentIndex(0);
    // Comes after setCurrentIndex, which would otherwise replace this text with the first entry.
    if (!pFixedList)
        combo->setEditText(pSelectedText);
    form.AddControl(combo);
    form.AddButtons();
    const int w = form.width();
    const int bw = form.fOk->width();
    // Moves the buttons AddButtons has placed. With a form of 315 and buttons of 88, OK goes to 59
    // and Cancel to 167; OK alone goes to 113.
    if (pShowCancel) {
        form.fOk->move(w / 2 - bw - 10, form.fOk->y());
        form.fCancel->move(w / 2 + 10, form.fCancel->y());
    } else {
        form.fOk->move((w - bw) / 2, form.fOk->y());
        // Escape still closes the dialog without a Cancel button, so -2 remains possible.
        form.fCancel->hide();
    }
    combo->setFocus();
    if (form.Run() != QDialog::Accepted)
        return -2;
    pSelectedText = combo->currentText();
    return combo->currentIndex();
}
