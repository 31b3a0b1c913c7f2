/*
 * Builds a dialog from one request and ends it with a modal result. The constructor lays out
 * picture, texts, buttons and check box, records each button with its result through AddButton,
 * and connects all of them in one loop afterwards, so that a click calls done with the recorded
 * result. Escape and the window frame lead to reject and closeEvent, which both obey the request's
 * permission to cancel.
 */
#include "TaskDialogForm.h"

#include "Debug.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A result without a Qt counterpart yields NoButton, which the constructor takes as a sign to
// leave that button out.
QDialogButtonBox::StandardButton standardButton(TModalResult r)
{
    switch (r) {
    case mrOk:
        return QDialogButtonBox::Ok;
    case mrCancel:
        return QDialogButtonBox::Cancel;
    case mrAbort:
        return QDialogButtonBox::Abort;
    case mrRetry:
        return QDialogButtonBox::Retry;
    case mrIgnore:
        return QDialogButtonBox::Ignore;
    case mrYes:
        return QDialogButtonBox::Yes;
    case mrNo:
        return QDialogButtonBox::No;
    case mrClose:
        return QDialogButtonBox::Close;
    case mrHelp:
        return QDialogButtonBox::Help;
    case mrNoToAll:
        return QDialogButtonBox::NoToAll;
    case mrYesToAll:
        return QDialogButtonBox::YesToAll;
    default:
        return QDialogButtonBox::NoButton;
    }
}

} // namespace

// Goes from anchor to anchor: the stretch before each match is escaped, the anchor is rebuilt from
// its address and caption alone, and the rest after the last match is escaped too. Other tags
// therefore show as literal text.
QString TKovTaskDialogForm::LinkOnlyHtml(const QString& pText)
{
    // Matches an anchor whose single attribute is an href in double quotes; one with further
    // attributes stays plain text. The caption is matched lazily, so two links stay two matches.
    static const QRegularExpression anchor(QStringLiteral(R"re(<a\s+href\s*=\s*"([^"]*)"\s*>(.*?)</a>)re"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // Escaping comes first, or the inserted breaks would be escaped as well. The CR LF pair is
    // replaced before the single LF, so that no CR is left over.
    const auto plain = [](const QString& s) {
        return s.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(u'\n', QStringLiteral("<br>"));
    };
    QString html;
    qsizetype at = 0;
    auto it = anchor.globalMatch(pText);
    while (it.hasNext()) {
        const auto m = it.next();
        html += plain(pText.mid(at, m.capturedStart() - at));
        // Both values go into one arg call, so a %1 or %2 inside the address is not taken for a
        // placeholder.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(m.captured(1).toHtmlEscaped(), plain(m.captured(2)));
        at = m.capturedEnd();
    }
    html += plain(pText.mid(at));
    return html;
}

// Shields come from the icon theme by name, with a style icon as fallback. None gives a null icon,
// for which the constructor adds no picture label.
QIcon TKovTaskDialogForm::PictureIcon(TDialogPicture pPicture)
{
    QStyle* style = QApplication::style();
    switch (pPicture) {
    case TDialogPicture::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TDialogPicture::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TDialogPicture::Information:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TDialogPicture::Question:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TDialogPicture::Shield:
        return QIcon::fromTheme(QStringLiteral("security-high"), style->standardIcon(QStyle::SP_VistaShield));
    case TDialogPicture::ShieldError:
        return QIcon::fromTheme(QStringLiteral("security-low"), style->standardIcon(QStyle::SP_MessageBoxCritical));
    case TDialogPicture::ShieldOk:
        return QIcon::fromTheme(QStringLiteral("security-high"), style->standardIcon(QStyle::SP_DialogApplyButton));
    case TDialogPicture::ShieldWarning:
        return QIcon::fromTheme(QStringLiteral("security-medium"), style->standardIcon(QStyle::SP_MessageBoxWarning));
    case TDialogPicture::None:
        break;
    }
    return QIcon();
}

TKovTaskDialogForm::TKovTaskDialogForm(const TDialogRequest& r, QWidget* pParent)
    : QDialog(pParent), fAllowCancel(r.AllowCancel)
{
    setWindowTitle(r.WindowTitle);
    setObjectName(QStringLiteral("TaskDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    outer->addLayout(top);
    const QIcon icon = PictureIcon(r.Picture);
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        picture->setPixmap(icon.pixmap(size, size));
        picture->setAlignment(Qt::AlignTop);
        top->addWidget(picture, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    if (!r.MainInstruction.isEmpty()) {
        auto* title = new QLabel(r.MainInstruction, this);
        title->setObjectName(QStringLiteral("MainInstruction"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont f = title->font();
        f.setPointSizeF(f.pointSizeF() * 1.25);
        f.setBold(true);
        title->setFont(f);
        texts->addWidget(title);
    }
    if (!r.Text.isEmpty()) {
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("MessageText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                      Qt::LinksAccessibleByKeyboard);
        text->setMinimumWidth(380);
        if (r.OnHyperLinkClicked) {
            text->setTextFormat(Qt::RichText);
            text->setText(LinkOnlyHtml(r.Text));
            // Copied into the connection, so a click does not depend on the request still being
            // alive. The catch keeps a handler's std::exception out of Qt's event loop, which does
            // not support exceptions passing through.
            const THyperLinkClickedEvent handler = r.OnHyperLinkClicked;
            connect(text, &QLabel::linkActivated, this, [handler](const QString& address) {
                try {
                    handler(address);
                } catch (const std::exception& e) {
                    TDebug::WriteException(QStringLiteral("Link handler"), &e);
                }
            });
        } else {
            text->setTextFormat(Qt::PlainText);
            text->setText(r.Text);
        }
        texts->addWidget(text);
    }
    texts->addStretch();

    // Custom buttons are recorded before common ones, an order the platform default below relies
    // on. Plain custom buttons get a role that neither accepts nor rejects; their clicks are
    // answered by done.
    auto* box = new QDialogButtonBox(this);
    if (r.CommandLinks) {
        for (const auto& c : r.CustomButtons) {
            auto* link = new QCommandLinkButton(c.Caption, c.Hint, this);
            texts->addWidget(link);
            AddButton(link, c.ModalResult);
        }
    } else {
        for (const auto& c : r.CustomButtons) {
            auto* b = box->addButton(c.Caption, QDialogButtonBox::ActionRole);
            AddButton(b, c.ModalResult);
        }
    }
    for (TModalResult m : r.CommonButtons) {
        const auto standard = standardButton(m);
        if (standard != QDialogButtonBox::NoButton)
            AddButton(box->addButton(standard), m);
    }
    auto* bottom = new QHBoxLayout;
    if (!r.CheckBoxText.isEmpty()) {
        fCheckBox = new QCheckBox(r.CheckBoxText, this);
        fCheckBox->setChecked(r.CheckState);
        bottom->addWidget(fCheckBox);
    }
    bottom->addWidget(box, 1);
    outer->addSpacing(10);
    outer->addLayout(bottom);

    // Qt makes push buttons in a dialog auto-default, so both flags are cleared before one is
    // chosen below. Command links are push buttons too and pass this cast.
    for (const auto& [button, result] : fButtons) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
        const TModalResult answer = result;
        connect(button, &QAbstractButton::clicked, this, [this, answer] { done(answer); });
    }
    // The platform default is the first recorded button: custom A and B with a common OK make A
    // the default. Otherwise the button that answers DefaultButton gets default and focus; if
    // there is none, nothing is marked here.
    if (r.PlatformDefault) {
        if (!fButtons.isEmpty())
            if (auto* push = qobject_cast<QPushButton*>(fButtons.first().first))
                push->setDefault(true);
    } else if (auto* push = qobject_cast<QPushButton*>(ButtonFor(r.DefaultButton))) {
        push->setDefault(true);
        push->setFocus();
    }
    if (!fAllowCancel)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    setSizeGripEnabled(false);
}

void TKovTaskDialogForm::AddButton(QAbstractButton* pButton, TModalResult pResult)
{
    fButtons.append({pButton, pResult});
}

// If two buttons share a result, the one recorded first is returned, so a custom button comes
// before a common one.
QAbstractButton* TKovTaskDialogForm::ButtonFor(TModalResult pResult) const
{
    for (const auto& [button, result] : fButtons)
        if (result == pResult)
            return button;
    return nullptr;
}

bool TKovTaskDialogForm::CheckState() const
{
    return fCheckBox && fCheckBox->isChecked();
}

// Reached by Escape, and by a close event through QDialog. It answers mrCancel instead of
// QDialog's own Rejected, and does nothing when cancelling is not allowed.
void TKovTaskDialogForm::reject()
{
    if (fAllowCancel)
        done(mrCancel);
}

void TKovTaskDialogForm::closeEvent(QCloseEvent* pEvent)
{
    if (!fAllowCancel) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}
