/*
 * Shows a frameless start-up window and manages the single instance of it through static calls.
 * TSplashScreen creates the form on demand unless a command line switch forbids it, passes status
 * texts on and removes the form at once or after a delay; gSplash is the pointer these calls
 * share. The form paints a picture, lays labels over it at fixed places and handles clicks on them
 * in eventFilter. A delayed hide runs from Hide through HideAfter to the form's timer, which calls
 * Hide again with 0.
 */
#include "SplashScreen.h"

#include "GlobalOptions.h"
#include "Dialog.h"
#include "ProductArt.h"
#include "Version.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QWindow>

namespace {

// A QPointer turns null by itself when the form is destroyed, so the tests on it hold however the
// form goes away.
QPointer<TSplashForm> gSplash;

// Makes a label owned by its parent. Plain text format keeps markup characters in a title or
// status from being interpreted.
QLabel* label(QWidget* parent, const QString& name, const QRect& geometry, int pixelSize, bool bold,
              const QColor& color)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

} // namespace

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // Lets transparent parts of the picture show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing must not delete the form, since Hide does that through gSplash.
    setAttribute(Qt::WA_DeleteOnClose, false);
    fBackground = ProductArt::SplashPicture();
    // The picture sets the window size, and the label rectangles below are pixel positions within
    // it.
    setFixedSize(fBackground.size());
    const QColor grey(0x60, 0x60, 0x60);
    fLabelTitle = label(this, QStringLiteral("LabelTitle"), QRect(167, 104, 337, 24), 16, true, Qt::black);
    fLabelStatus = label(this, QStringLiteral("LabelStatus"), QRect(167, 67, 226, 16), 11, false, grey);
    fLabelStatus->setWordWrap(true);
    fApplicationIcon = new QLabel(this);
    fApplicationIcon->setObjectName(QStringLiteral("ApplicationIcon"));
    fLabelVersion = label(this, QStringLiteral("LabelVersion"), QRect(167, 87, 300, 16), 11, false, grey);
    fLabelOptional = label(this, QStringLiteral("LabelOptional"), QRect(167, 151, 337, 20), 11, true, grey);
    fLabelMinimize = label(this, QStringLiteral("LabelMinimize"), QRect(478, 6, 12, 14), 12, false, grey);
    fLabelMinimize->setText(QStringLiteral("-"));
    fLabelClose = label(this, QStringLiteral("LabelClose"), QRect(492, 6, 12, 14), 12, false, grey);
    fLabelClose->setText(QStringLiteral("x"));
    for (QLabel* l : {fLabelMinimize, fLabelClose}) {
        l->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so the mouse events are caught in eventFilter.
        l->installEventFilter(this);
    }
    fPanelUrlClick = label(this, QStringLiteral("PanelUrlClick"), QRect(118, 272, 276, 27), 11, true, Qt::white);
    fPanelUrlClick->setAutoFillBackground(true);
    QPalette pal = fPanelUrlClick->palette();
    pal.setColor(QPalette::Window, Qt::black);
    fPanelUrlClick->setPalette(pal);
    fPanelUrlClick->setAlignment(Qt::AlignCenter);
    fPanelUrlClick->installEventFilter(this);
    fDestructionTimer.setSingleShot(true);
    // Goes through TSplashScreen so that gSplash is cleared along with the form.
    connect(&fDestructionTimer, &QTimer::timeout, this, [] { TSplashScreen::Hide(0); });

    // What the form shows from the start.
    SetStatusMessage(QStringLiteral("Loading..."));
    SetTitle(QApplication::applicationName());
    const int size = 128;
    // Centres the icon on y = 114 whatever its size: with 128 the top is 50 + 64 - 64 = 50.
    fApplicationIcon->setGeometry(23, 50 + 64 - size / 2, size, size);
    fApplicationIcon->setPixmap(ProductArt::ProgramIcon().pixmap(size, size));
    fLabelVersion->setText(QStringLiteral("%1: %2").arg(QStringLiteral("Version"),
                                                         TVersion::GetFileInfo(fiProductVersion)));
    SetInformation(QString());
    SetURL(ProductArt::WebAddress);
    // The scheme is dropped from the shown text only; SetURL got the full address.
    fPanelUrlClick->setText(QString(ProductArt::WebAddress).remove(QStringLiteral("https://")));
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
    move(screen.center() - rect().center());
}

void TSplashForm::SetTitle(const QString& pValue)
{
    fLabelTitle->setText(pValue);
    // Draws at once instead of waiting for the event loop, which start-up work may be holding up.
    repaint();
}

void TSplashForm::SetStatusMessage(const QString& pValue)
{
    fLabelStatus->setText(pValue);
    repaint();
}

void TSplashForm::SetInformation(const QString& pValue)
{
    fLabelOptional->setText(pValue);
    repaint();
}

// A second call with a positive delay restarts the timer, so the latest delay counts; zero or less
// hides immediately.
void TSplashForm::HideAfter(int pDelay)
{
    if (pDelay > 0)
        fDestructionTimer.start(pDelay);
    else
        TSplashScreen::Hide(0);
}

void TSplashForm::ShowSplash()
{
    show();
    repaint();
}

void TSplashForm::OpenLink()
{
    TDialog::OpenAddress(fUrl);
}

void TSplashForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, fBackground);
}

void TSplashForm::mousePressEvent(QMouseEvent* pEvent)
{
    // The native window handle is null until the window has been created; without it the press
    // gets the default handling.
    if (pEvent->button() == Qt::LeftButton && windowHandle()) {
        // Dragged by its picture.
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(pEvent);
}

// Returning true consumes the event, as for a release on the two corner labels or a double click
// on the address. Hovering just recolours the label and passes on.
bool TSplashForm::eventFilter(QObject* pObject, QEvent* pEvent)
{
    auto* l = qobject_cast<QLabel*>(pObject);
    if (l == fLabelMinimize || l == fLabelClose) {
        if (pEvent->type() == QEvent::Enter || pEvent->type() == QEvent::Leave) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, pEvent->type() == QEvent::Enter ? Qt::black : QColor(0x60, 0x60, 0x60));
            l->setPalette(pal);
        } else if (pEvent->type() == QEvent::MouseButtonRelease) {
            // The close label ends the whole application, while the minimize label just hides the
            // form.
            if (l == fLabelClose)
                QCoreApplication::quit();
            else
                hide(); // stays alive
            return true;
        }
    } else if (l == fPanelUrlClick && pEvent->type() == QEvent::MouseButtonDblClick && !fUrl.isEmpty()) {
        // The task runs on a pool thread and may outlive the form, so it captures a copy of the
        // address and not the form itself.
        const QString url = fUrl;
        QThreadPool::globalInstance()->start([url] { TDialog::OpenAddress(url); });
        return true;
    }
    return QWidget::eventFilter(pObject, pEvent);
}

bool TSplashScreen::Suppressed()
{
    return TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOGUI")) ||
           TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOSPLASH")) ||
           TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("INSTALLCERTIFICATE"));
}

void TSplashScreen::InitSplashScreen()
{
    // Does nothing while a form exists, so repeated calls keep the same one.
    if (!Suppressed() && !gSplash)
        gSplash = new TSplashForm;
}

void TSplashScreen::Show()
{
    // Tested before the form is used, because InitSplashScreen creates none when suppressed and
    // gSplash would be null below.
    if (Suppressed())
        return;
    InitSplashScreen();
    gSplash->ShowSplash();
    gSplash->raise();
    gSplash->activateWindow();
}

void TSplashScreen::Hide(int pDelay)
{
    if (!gSplash)
        return;
    if (pDelay > 0) {
        gSplash->HideAfter(pDelay);
        return;
    }
    TSplashForm* form = gSplash;
    // Cleared before the deletion, so a further Hide does nothing and a later Show builds a new
    // form while the old one still awaits its end.
    gSplash = nullptr;
    form->hide();
    // Deferred because the call can come from the form's own timer, whose handler must return
    // before the form is destroyed.
    form->deleteLater();
}

void TSplashScreen::ShowStatusMessage(const QString& pText)
{
    // Without a form the text is dropped and not kept for a later one.
    if (gSplash)
        gSplash->SetStatusMessage(pText);
}

// Null before the form is created and again after Hide has removed it, so callers must check.
TSplashForm* TSplashScreen::Form()
{
    return gSplash;
}
