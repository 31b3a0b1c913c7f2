#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TMailFormat { mfHtml, mfText };
// "HTML" and "TEXT".
QString MailFormatName(TMailFormat pFormat);

using TMailAttachments = std::shared_ptr<QStringList>;

// A mail: sender, recipients (";"-separated), subject, body, body format and
// the files to attach. Transports are subclasses that implement Send. The
// options store a mail's settings under its published names; the old names
// From, Recipients and HtmlFormat are read once and removed on writing.
class TMail : public QObject {
    Q_OBJECT
    // The old names first: the current ones, read after them, win.
    Q_PROPERTY(QString From READ LegacyEmpty WRITE SetMailFrom)
    Q_PROPERTY(QString Recipients READ LegacyEmpty WRITE SetMailTo)
    Q_PROPERTY(bool HtmlFormat READ LegacyHtml WRITE SetLegacyHtml)
    Q_CLASSINFO("deprecated:From", "")
    Q_CLASSINFO("deprecated:Recipients", "")
    Q_CLASSINFO("deprecated:HtmlFormat", "")
    Q_PROPERTY(QString MailFrom READ GetMailFrom WRITE SetMailFrom)
    Q_PROPERTY(QString MailTo READ GetMailTo WRITE SetMailTo)
    Q_PROPERTY(QString Subject READ GetSubject WRITE SetSubject)
    Q_PROPERTY(QString Body READ GetBody WRITE SetBody)
    Q_PROPERTY(TMailFormat Format READ GetFormat WRITE SetFormat)

public:
    // Sender and recipients empty, subject "<title and version> Report",
    // text format, an empty attachment list of its own.
    explicit TMail(QObject* pParent = nullptr);
    ~TMail() override;

    virtual QString GetMailFrom() const { return fMailFrom; }
    virtual void SetMailFrom(const QString& pValue) { fMailFrom = pValue; }
    virtual QString GetMailTo() const { return fMailTo; }
    virtual void SetMailTo(const QString& pValue) { fMailTo = pValue; }
    virtual QString GetSubject() const { return fSubject; }
    virtual void SetSubject(const QString& pValue) { fSubject = pValue; }
    virtual QString GetBody() const { return fBody; }
    virtual void SetBody(const QString& pValue) { fBody = pValue; }
    virtual TMailFormat GetFormat() const { return fFormat; }
    virtual void SetFormat(TMailFormat pValue) { fFormat = pValue; }
    // The mail's own list, which callers fill directly; SetAttachments makes
    // the mail use the given list itself (shared, not copied).
    virtual TMailAttachments GetAttachments() const { return fAttachments; }
    virtual void SetAttachments(TMailAttachments pValue);

    // Sender, recipients, body, subject and format; the attachment entries
    // are copied into the own list.
    virtual void Assign(const TMail& pSource);
    // Sender one strict address, recipients a strict list; else the message
    // "Invalid email address entered for "Mail From"." (or "Mail To").
    bool IsValid(QString& pMessage) const;

    // Sends the mail; a failure the user is to see raises EMailException.
    virtual void Send() = 0;

    // Asked between the steps of a send and while it waits on the network:
    // true stops it (EMailException). Set by the work item that runs the send.
    void SetAbortCheck(std::function<bool()> pCheck) { fAbortCheck = std::move(pCheck); }
    bool AbortRequested() const { return fAbortCheck && fAbortCheck(); }

    // The subject cut to fit a title bar or file name beside a path.
    static QString ShortenSubject(const QString& pSubject, const QString& pPath);
    // HTML from plain text: markup characters escaped, links, paragraphs and
    // line breaks, and *bold*, /italic/, _underlined_ and -struck- runs.
    static QString CreateHtmlFromPlain(const QString& pText);
    static QByteArray Base64Encode(const QByteArray& pData);
    // Raises EConvertError "Base64: Incorrect string format" for a length
    // that is not a multiple of 4.
    static QByteArray Base64Decode(const QByteArray& pText);
    // The UTF-16 code units little-endian, six bits a character, no padding.
    static QString Encode64Unicode(const QString& pText);
    static QString Decode64Unicode(const QString& pText);

private:
    QString LegacyEmpty() const { return QString(); }
    bool LegacyHtml() const { return fFormat == mfHtml; }
    void SetLegacyHtml(bool pValue) { fFormat = pValue ? mfHtml : mfText; }

    QString fMailFrom;
    QString fMailTo;
    QString fBody;
    QString fSubject;
    TMailFormat fFormat = mfText;
    TMailAttachments fAttachments;
    std::function<bool()> fAbortCheck;
};
using TMailPtr = std::shared_ptr<TMail>;
