/*
 * Holds the transport-independent part of a mail: its fields and attachment list, the address
 * check before sending, and text conversions. CreateHtmlFromPlain is a chain of replacements on
 * one string whose order matters, because each step sees the markup the earlier ones inserted. The
 * Base64 pair is strict about malformed input, whereas Decode64Unicode reads as far as it can.
 */
#include "Mail.h"

#include "ApplicationHelper.h"
#include "Exceptions.h"
#include "MailAddress.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

QString MailFormatName(TMailFormat pFormat)
{
    return pFormat == mfHtml ? QStringLiteral("HTML") : QStringLiteral("TEXT");
}

TMail::TMail(QObject* pParent)
    : QObject(pParent),
      fSubject(QStringLiteral("%1 Report")
                   .arg(TApplicationHelper::GetTitleWithVersion(TApplicationHelper::tfTitle |
                                                                TApplicationHelper::tfVersion))),
      fAttachments(std::make_shared<QStringList>())
{
}

TMail::~TMail() = default;

void TMail::SetAttachments(TMailAttachments pValue)
{
    // Null is turned into an empty list, so fAttachments can be dereferenced without a check.
    fAttachments = pValue ? std::move(pValue) : std::make_shared<QStringList>();
}

void TMail::Assign(const TMail& pSource)
{
    SetMailFrom(pSource.GetMailFrom());
    SetMailTo(pSource.GetMailTo());
    SetBody(pSource.GetBody());
    SetSubject(pSource.GetSubject());
    SetFormat(pSource.GetFormat());
    const TMailAttachments source = pSource.GetAttachments();
    const TMailAttachments own = GetAttachments();
    // The entries go into the existing list object, so anyone sharing that list sees them too.
    // When both mails already share one list there is nothing to copy. The abort check is not
    // carried over.
    if (own.get() != source.get())
        *own = source ? *source : QStringList();
}

bool TMail::IsValid(QString& pMessage) const
{
    static const QString invalid = QStringLiteral("Invalid email address entered for \"%1\".");
    // An empty message is what counts as valid, so text left by the caller must go first. The
    // sender is checked before the recipients, and only the first failure is reported.
    pMessage.clear();
    if (!IsValidEmailAddress(GetMailFrom(), true, false))
        pMessage = invalid.arg(QStringLiteral("Mail From"));
    else if (!IsValidEmailAddress(GetMailTo(), true, true))
        pMessage = invalid.arg(QStringLiteral("Mail To"));
    return pMessage.isEmpty();
}

QString TMail::ShortenSubject(const QString& pSubject, const QString& pPath)
{
    if (pPath.isEmpty())
        return pSubject.left(50);
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // Subject, date and path together stay within 245 characters: a 14-character date and a
    // 100-character path leave 131. The floor of 0 matters because left() returns the whole string
    // for a negative count.
    return pSubject.left(std::max<qsizetype>(0, 245 - now.size() - pPath.size()));
}

namespace {

// Stand-ins for characters that later steps must not see as markup: ">" ends
// no link early and the quotes stay recognisable for the emphasis step.
constexpr char16_t GreaterThan = 0xE000;
constexpr char16_t DoubleQuote = 0xE001;
constexpr char16_t SingleQuote = 0xE002;

void replaceAll(QString& pText, const QString& pPattern, const QString& pReplacement)
{
    pText.replace(QRegularExpression(pPattern, QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption),
                  pReplacement);
}

} // namespace

QString TMail::CreateHtmlFromPlain(const QString& pText)
{
    QString html = pText;
    // Stand-in characters typed by the user are dropped rather than misread.
    html.remove(QChar(GreaterThan)).remove(QChar(DoubleQuote)).remove(QChar(SingleQuote));
    // The ampersand must come first, or the one in "&lt;" would be escaped again.
    html.replace(u'&', QStringLiteral("&amp;"));
    html.replace(u'<', QStringLiteral("&lt;"));
    html.replace(u'>', QChar(GreaterThan));
    html.replace(u'"', QChar(DoubleQuote));
    html.replace(u'\'', QChar(SingleQuote));

    replaceAll(html, QStringLiteral("(\\w*://([^\\x{E000}\\s]+))"), QStringLiteral("<a href=\"\\1\">\\1</a>"));

    // Double breaks go before single ones, otherwise a blank line would become two <br /> instead
    // of one <p>. Spaces follow last, since \s would also swallow line breaks.
    replaceAll(html, QStringLiteral("\\r?\\n\\r?\\n"), QStringLiteral("<p>"));
    replaceAll(html, QStringLiteral("\\r?\\n"), QStringLiteral("<br />"));
    replaceAll(html, QStringLiteral("\\s\\s"), QStringLiteral("&nbsp;&nbsp;"));

    // Emphasis around a run that starts and ends with a word character, the
    // marks standing apart from other words; then around quoted text, whose
    // quotes are dropped.
    const QString quote = QStringLiteral("[\\x{E001}\\x{E002}]");
    struct TMark {
        QString Open;
        QString Mark;
        const char* Tag;
    };
    // The slash has a stricter opening rule, so that the slashes in "</a>" and "://" do not start
    // an italic run.
    const TMark marks[] = {{QStringLiteral("(^|\\W)"), QStringLiteral("\\*"), "b"},
                           {QStringLiteral("(^|[^\\w|/<])"), QStringLiteral("/"), "i"},
                           {QStringLiteral("(^|\\W)"), QStringLiteral("_"), "u"},
                           {QStringLiteral("(^|\\W)"), QStringLiteral("-"), "s"}};
    // "a *bold* word" becomes "a <b>bold</b> word", with \1 putting the leading space back. The
    // character after the closing mark is only looked at, not consumed, so it can open the next
    // run, as in "*ab* *cd*". A run needs at least two characters, so "*a*" alone stays as typed.
    for (const TMark& m : marks)
        replaceAll(html, m.Open + m.Mark + QStringLiteral("(\\w[^\\r\\n]*?\\w)") + m.Mark + QStringLiteral("(?=\\W|$)"),
                   QStringLiteral("\\1<%1>\\2</%1>").arg(QLatin1String(m.Tag)));
    // Quotes allow a run to start or end with punctuation: *"Stop!"* becomes <b>Stop!</b>, which
    // the first pass leaves alone because no word character follows the mark.
    for (const TMark& m : marks)
        replaceAll(html, m.Open + m.Mark + quote + QStringLiteral("([^\\r\\n]+?)") + quote + m.Mark +
                             QStringLiteral("(?=\\W|$)"),
                   QStringLiteral("\\1<%1>\\2</%1>").arg(QLatin1String(m.Tag)));

    // Done last, so that the quotes and ">" of the generated tags stay real markup while the
    // user's become entities.
    html.replace(QChar(GreaterThan), QStringLiteral("&gt;"));
    html.replace(QChar(DoubleQuote), QStringLiteral("&quot;"));
    html.replace(QChar(SingleQuote), QStringLiteral("&#39;"));
    return html;
}

QByteArray TMail::Base64Encode(const QByteArray& pData)
{
    return pData.toBase64();
}

QByteArray TMail::Base64Decode(const QByteArray& pText)
{
    if (pText.size() % 4 != 0)
        throw EConvertError(QStringLiteral("Base64: Incorrect string format"));
    // A character outside the alphabet raises the same error as a bad length; empty text passes
    // and gives an empty array.
    const auto result = QByteArray::fromBase64Encoding(pText, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw EConvertError(QStringLiteral("Base64: Incorrect string format"));
    return *result;
}

QString TMail::Encode64Unicode(const QString& pText)
{
    QByteArray bytes;
    bytes.reserve(pText.size() * 2);
    for (const QChar c : pText) {
        // Low byte first: "A" (U+0041) gives the bytes 41 00 and the text "QQA".
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

QString TMail::Decode64Unicode(const QString& pText)
{
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9+/]*"));
    // Only the leading run of alphabet characters is decoded, so padding and whatever follows it
    // are ignored.
    const QByteArray valid = alphabet.match(pText).captured(0).toLatin1();
    const QByteArray bytes = QByteArray::fromBase64(valid);
    QString text;
    // A lone last byte is dropped. The uchar casts keep bytes from 0x80 up from being
    // sign-extended into the other half of the code unit.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return text;
}
