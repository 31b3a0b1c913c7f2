/*
 * Turns command-line switches into a mail and passes it to an installed callback.
 * ProcessCommandLineOptions has FromCommandLine collect the values, the content file being read
 * into the body on the way, and goes on only when subject and body are both non-empty. The
 * callback is one static for the whole program, so it has to be set before the command line is
 * processed.
 */
#include "MailCommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

std::function<void(const TMailCommandLine&)> TMailCommandLine::OnSend;

namespace {

bool isHtmlFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"html" || suffix == u"htm";
}

QString readBody(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // A byte-order mark decides the encoding; without one the text is taken as
    // Latin-1 unless it is valid UTF-8.
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*enc);
        return decoder.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end count as an error too: the bytes 63 61 66 E9
    // therefore come out as Latin-1 "café".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError() can only be asked after this
    // line.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

TMailCommandLine TMailCommandLine::FromCommandLine(const QStringList& arguments)
{
    TMailCommandLine mail;
    // From the first argument to the one before the last: each switch takes the next one.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        // The loop bound guarantees that arguments[++i] exists, so a switch in last place is
        // ignored. The value of a known switch is stepped over and not tested as a switch itself.
        const QString& arg = arguments[i];
        auto is = [&](const char* name) {
            return arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("/EMAILTO")) {
            mail.Recipients = arguments[++i];
        } else if (is("/EMAILSUBJECT")) {
            mail.Subject = arguments[++i];
        } else if (is("/EMAILFORMAT")) {
            mail.Format = arguments[++i] == QStringLiteral("HTML") ? mfHtml : mfText;
        } else if (is("/EMAILCONTENTFILE")) {
            const QString path = arguments[++i];
            if (QFileInfo(path).isFile()) {
                // Switches act in order: a later /EMAILFORMAT replaces the format set here.
                if (isHtmlFileName(path))
                    mail.Format = mfHtml;
                mail.Body = readBody(path);
            }
        } else if (is("/EMAILATTACHMENT")) {
            const QString path = arguments[++i];
            if (QFileInfo(path).isFile())
                mail.Attachments.append(path);
        }
    }
    return mail;
}

bool TMailCommandLine::ProcessCommandLineOptions()
{
    return ProcessCommandLineOptions(QCoreApplication::instance() ? QCoreApplication::arguments()
                                                                  : QStringList());
}

bool TMailCommandLine::ProcessCommandLineOptions(const QStringList& arguments)
{
    TMailCommandLine mail = FromCommandLine(arguments);
    if (mail.Subject.isEmpty() || mail.Body.isEmpty())
        return false;
    mail.ShowMapiClientWindow = true;
    if (OnSend)
        OnSend(mail);
    return true;
}
