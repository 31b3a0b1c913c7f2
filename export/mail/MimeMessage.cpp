#include "MimeMessage.h"

#include "MailAddress.h"
#include "MailException.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <mutex>

namespace {

void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one GObject reference.
template <typename T> struct TGObject {
    T* Object = nullptr;
    explicit TGObject(T* pObject) : Object(pObject) {}
    ~TGObject()
    {
        if (Object)
            g_object_unref(Object);
    }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
    T* operator->() const { return Object; }
    T* get() const { return Object; }
};

void addMailbox(GMimeMessage* pMessage, GMimeAddressType pType, const QString& pAddress)
{
    const QString address = MailAddressOnly(pAddress);
    // Checked again here: a line break in an address would end its header.
    if (address.contains(u'\r') || address.contains(u'\n'))
        throw EMailException::SendFailed(
            QStringLiteral("Invalid email address: %1").arg(address.simplified()));
    InternetAddress* mailbox = internet_address_mailbox_new(nullptr, address.toUtf8().constData());
    internet_address_list_add(g_mime_message_get_addresses(pMessage, pType), mailbox);
    g_object_unref(mailbox);
}

GMimeObject* newBodyPart(const TMail& pMail, const QByteArray& pCharset)
{
    GMimeTextPart* text = g_mime_text_part_new_with_subtype(pMail.GetFormat() == mfHtml ? "html" : "plain");
    g_mime_text_part_set_text(text, pMail.GetBody().toUtf8().constData());
    g_mime_text_part_set_charset(text, pCharset.constData());
    g_mime_part_set_content_encoding(GMIME_PART(text), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(text);
}

GMimeObject* newAttachmentPart(const QString& pPath)
{
    QFile file(pPath);
    if (!QFileInfo(pPath).isFile() || !file.open(QIODevice::ReadOnly))
        throw EMailException::SendFailed(QStringLiteral("The attachment \"%1\" cannot be read.").arg(pPath));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EMailException::SendFailed(QStringLiteral("The attachment \"%1\" cannot be read.").arg(pPath));

    static const QMimeDatabase mimeTypes;
    const QString type = mimeTypes.mimeTypeForFile(pPath).name();
    const qsizetype slash = type.indexOf(u'/');
    const QByteArray major = slash > 0 ? type.left(slash).toUtf8() : QByteArray("application");
    const QByteArray minor = slash > 0 ? type.mid(slash + 1).toUtf8() : QByteArray("octet-stream");
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    g_mime_part_set_filename(part, QFileInfo(pPath).fileName().toUtf8().constData());
    GByteArray* bytes = g_byte_array_sized_new(guint(content.size()));
    g_byte_array_append(bytes, reinterpret_cast<const guint8*>(content.constData()), guint(content.size()));
    TGObject<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
    TGObject<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// The subject as encoded words whenever it holds anything but printable
// ASCII: a CR or LF in it then stays text and starts no header.
QByteArray encodedSubject(const QString& pSubject, const QByteArray& pCharset)
{
    bool plain = true;
    for (const QChar c : pSubject)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            plain = false;
    if (plain && !pSubject.contains(QStringLiteral("=?")))
        return pSubject.toLatin1();
    // Words of at most 39 bytes of text (52 encoded), each holding whole
    // characters, so that each line stays within the header line limit.
    QByteArray result;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?" + pCharset + "?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < pSubject.size(); ++i) {
        qsizetype n = pSubject[i].isHighSurrogate() && i + 1 < pSubject.size() ? 2 : 1;
        const QByteArray bytes = pSubject.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
        i += n - 1;
    }
    flush();
    return result;
}

} // namespace

QByteArray BuildMimeMessage(const TMail& pMail, const QString& pCharset)
{
    ensureGMime();
    const QByteArray charset = pCharset.toLatin1();
    TGObject<GMimeMessage> message(g_mime_message_new(TRUE));
    addMailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, pMail.GetMailFrom());
    for (const QString& recipient : MailRecipients(pMail.GetMailTo()))
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_TO, recipient);
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    const QString from = MailAddressOnly(pMail.GetMailFrom());
    const QByteArray domain = from.mid(from.lastIndexOf(u'@') + 1).toUtf8();
    char* id = g_mime_utils_generate_message_id(domain.isEmpty() ? "localhost" : domain.constData());
    g_mime_message_set_message_id(message.get(), id);
    g_free(id);

    GMimeObject* body = newBodyPart(pMail, charset);
    const QStringList attachments = pMail.GetAttachments() ? *pMail.GetAttachments() : QStringList();
    if (attachments.isEmpty()) {
        g_mime_message_set_mime_part(message.get(), body);
        g_object_unref(body);
    } else {
        TGObject<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), body);
        g_object_unref(body);
        for (const QString& path : attachments) {
            GMimeObject* part = newAttachmentPart(path);
            g_mime_multipart_add(mixed.get(), part);
            g_object_unref(part);
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    // The subject goes in as written here, not re-encoded by GMime.
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "Subject", "", nullptr);
    GMimeHeader* subject =
        g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message.get())), "Subject");
    const QByteArray subjectValue = " " + encodedSubject(pMail.GetSubject(), charset) + "\r\n";
    g_mime_header_set_raw_value(subject, subjectValue.constData());

    TGObject<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, out.get());
    g_mime_format_options_free(options);
    GByteArray* written = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(written->data), qsizetype(written->len));
}

void CheckMailContent(const TMail& pMail)
{
    QString invalid;
    if (!pMail.IsValid(invalid))
        throw EMailException::SendFailed(invalid);
    for (const QString& path : *pMail.GetAttachments()) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw EMailException::SendFailed(
                QStringLiteral("The attachment \"%1\" cannot be read.").arg(path));
    }
}

QStringList MailRecipients(const QString& pMailTo)
{
    QStringList result;
    for (const QString& piece : SplitEmailAddressList(pMailTo))
        if (!piece.trimmed().isEmpty())
            result << piece.trimmed();
    return result;
}

QString MailAddressOnly(const QString& pAddress)
{
    const qsizetype open = pAddress.lastIndexOf(u'<');
    const qsizetype close = pAddress.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        return pAddress.mid(open + 1, close - open - 1).trimmed();
    return pAddress.trimmed();
}
