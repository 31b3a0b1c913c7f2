/*
 * Asks for a writable disc and waits for one by polling. Execute runs the form modally, and a
 * timer calls TestRecorders until the burner reports success, at which point the form accepts
 * itself; Cancel or closing the window rejects it. Each failed test calls ShowLines again, so the
 * text and the window size follow what the burner says at that moment.
 */
#include "InsertDiscForm.h"

#include "Dialog.h"
#include "DiscBurner.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int Margin = 10;
constexpr int LabelTop = 20;
constexpr int ButtonWidth = 90;
constexpr int MinimumClientWidth = 100;
constexpr int MinimumClientHeight = 120;
constexpr int RetestMilliseconds = 1000;

} // namespace

TInsertDiscForm::TInsertDiscForm(TKovDiscBurner& burner, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
    , fBurner(burner)
    , fLabel(new QLabel(this))
    , fTimer(new QTimer(this))
{
    setWindowTitle(QCoreApplication::applicationName());
    setModal(true);
    fLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    cancel->setFixedWidth(ButtonWidth);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fTimer, &QTimer::timeout, this, &TInsertDiscForm::TestRecorders);
    fTimer->start(RetestMilliseconds);
    ShowLines();
}

void TInsertDiscForm::ShowLines()
{
    const QStringList lines = fBurner.InsertDiscLines();
    const QFontMetrics metrics(fLabel->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // A widest line of 60 pixels gives max(100, 60 + 20) = 100, one of 300 gives 320. The label
    // gets that width less both margins.
    const int width = qMax(MinimumClientWidth, widest + 2 * Margin);
    const int labelHeight = metrics.lineSpacing() * int(lines.size());
    fLabel->setText(lines.join(u'\n'));
    fLabel->setGeometry(Margin, LabelTop, width - 2 * Margin, labelHeight);
    // The box is found by the object name set in the constructor. Another name there would make
    // this null and the next line would crash.
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    const int buttonHeight = buttons->sizeHint().height();
    const int buttonTop = LabelTop + labelHeight + LabelTop;
    buttons->setGeometry((width - ButtonWidth) / 2, buttonTop, ButtonWidth, buttonHeight);
    setFixedSize(width, qMax(MinimumClientHeight, buttonTop + buttonHeight + Margin));
}

void TInsertDiscForm::TestRecorders()
{
    if (fBurner.TestRecorders()) {
        // Stopped first, so that no further timeout tests the recorders while the form closes.
        fTimer->stop();
        accept();
        return;
    }
    ShowLines();
}

bool TInsertDiscForm::Execute(TKovDiscBurner& burner)
{
    // An unattended run never waits for a disc nobody can insert.
    if (TDialog::IsUnattended())
        return false;
    TInsertDiscForm form(burner, QApplication::activeWindow());
    return form.exec() == QDialog::Accepted;
}
