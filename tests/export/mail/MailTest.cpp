/*
 * Covers the mail object, its text conversions, the worker item that sends it, the transport
 * settings and their storage. Sending goes to a recording subclass, so no server is needed and
 * failures can be ordered. The storage test writes settings under old names into an XML store,
 * reads them into objects, writes those to a second store and reads that back. Several tests
 * change one object step by step, so their later checks depend on the earlier calls.
 */
#include "Mail.h"
#include "CdoMessage.h"
#include "Exceptions.h"
#include "MailException.h"
#include "MailSendWorkItem.h"
#include "OptionsReaderWriter.h"
#include "Serializer.h"

namespace {

// A mail that records its sends and fails when told to.
class TRecordingMail : public TMail {
public:
    int Sends = 0;
    // While this is empty, Send succeeds; otherwise it becomes the text of the exception.
    QString FailWith;
    void Send() override
    {
        // Counted before the throw, so a failed attempt shows up in Sends too.
        ++Sends;
        if (!FailWith.isEmpty())
            throw EMailException(FailWith);
    }
};

TXMLOptionsReaderWriter MemoryStore()
{
    return TXMLOptionsReaderWriter(QString(), "Root", false, false, 0, true);
}

// The path starts below the document element. A missing part gives a null element, whose children
// are null as well, so a gap anywhere in the path ends in the missing marker. An element that
// exists but is empty gives an empty string instead.
QString Stored(const TXMLOptionsReaderWriter& pStore, const QString& pPath)
{
    QDomElement e = pStore.Document().documentElement();
    for (const QString& part : pPath.split('/'))
        e = e.firstChildElement(part);
    return e.isNull() ? QStringLiteral("<missing>") : e.text();
}

} // namespace

TEST(Mail, ValidityNamesTheFirstBadField)
{
    TRecordingMail mail;
    QString message;
    // The sender must be a single address, so the list that would do for a recipient fails here.
    // It is reported first although it is the only bad field so far.
    mail.SetMailFrom("anna@example.com;bo@example.org");
    mail.SetMailTo("bo@example.org");
    EXPECT_FALSE(mail.IsValid(message));
    EXPECT_EQ(message, "Invalid email address entered for \"Mail From\".");
    mail.SetMailFrom("anna@example.com");
    // A separator at the end leaves an empty piece, which makes the whole list invalid.
    mail.SetMailTo("bo@example.org;");
    EXPECT_FALSE(mail.IsValid(message));
    EXPECT_EQ(message, "Invalid email address entered for \"Mail To\".");
    // The blank after the separator and the apostrophe are both accepted, and success clears the
    // message of the failed check before.
    mail.SetMailTo("bo@example.org; o'brien@example.com");
    EXPECT_TRUE(mail.IsValid(message));
    EXPECT_EQ(message, "");
}

TEST(Mail, AssignCopiesContentAndAttachmentEntries)
{
    TRecordingMail source, target;
    source.SetMailFrom("a@example.com");
    source.SetMailTo("b@example.com");
    source.SetSubject("S");
    source.SetBody("B");
    source.SetFormat(mfHtml);
    *source.GetAttachments() = QStringList{"/tmp/one", "/tmp/two"};
    // An entry of the target's own, which must be gone after Assign: the entries are replaced, not
    // added to.
    target.GetAttachments()->append("/tmp/old");
    // Keeps the shared pointer to compare identity later, since others may hold the same list and
    // must see the new entries.
    const TMailAttachments ownList = target.GetAttachments();
    target.Assign(source);
    EXPECT_EQ(target.GetMailFrom(), "a@example.com");
    EXPECT_EQ(target.GetMailTo(), "b@example.com");
    EXPECT_EQ(target.GetSubject(), "S");
    EXPECT_EQ(target.GetBody(), "B");
    EXPECT_EQ(target.GetFormat(), mfHtml);
    EXPECT_EQ(*target.GetAttachments(), (QStringList{"/tmp/one", "/tmp/two"}));
    EXPECT_EQ(target.GetAttachments(), ownList); // entries copied, list kept
    EXPECT_NE(target.GetAttachments(), source.GetAttachments());
}

TEST(Mail, DefaultsAndSharedAttachmentList)
{
    TRecordingMail mail;
    EXPECT_TRUE(mail.GetSubject().endsWith(" Report"));
    EXPECT_EQ(mail.GetFormat(), mfText);
    auto list = std::make_shared<QStringList>(QStringList{"/tmp/x"});
    mail.SetAttachments(list);
    // Appended after the list was handed over, and the mail sees it: SetAttachments shares the
    // list, whereas Assign copies its entries.
    list->append("/tmp/y");
    EXPECT_EQ(mail.GetAttachments()->size(), 2);
    EXPECT_EQ(MailFormatName(mfHtml), "HTML");
    EXPECT_EQ(MailFormatName(mfText), "TEXT");
}

TEST(Mail, HtmlFromPlainEscapesMarkupAndQuotes)
{
    EXPECT_EQ(TMail::CreateHtmlFromPlain("a < b & c > d"), "a &lt; b &amp; c &gt; d");
    EXPECT_EQ(TMail::CreateHtmlFromPlain("a *bold* word"), "a <b>bold</b> word");
    // An empty line starts a paragraph and a single line feed becomes a break, with "\r\n" and
    // "\n" treated alike.
    EXPECT_EQ(TMail::CreateHtmlFromPlain("one\r\n\r\ntwo\nthree"), "one<p>two<br />three");
    EXPECT_EQ(TMail::CreateHtmlFromPlain("an /italic/ and _under_ -gone-"),
              "an <i>italic</i> and <u>under</u> <s>gone</s>");
    // Quotes directly inside the bold marks are dropped, while quotes in ordinary text, as in the
    // last check, are kept and escaped.
    EXPECT_EQ(TMail::CreateHtmlFromPlain("say *\"this\"*"), "say <b>this</b>");
    // A quote inside a link stays inside its href.
    EXPECT_EQ(TMail::CreateHtmlFromPlain("see http://example.com/a\"onmouseover=\"x&y"),
              "see <a href=\"http://example.com/a&quot;onmouseover=&quot;x&amp;y\">"
              "http://example.com/a&quot;onmouseover=&quot;x&amp;y</a>");
    EXPECT_EQ(TMail::CreateHtmlFromPlain("it's \"quoted\""), "it&#39;s &quot;quoted&quot;");
}

TEST(Mail, Base64Forms)
{
    EXPECT_EQ(TMail::Base64Encode("any carnal pleasure."), "YW55IGNhcm5hbCBwbGVhc3VyZS4=");
    EXPECT_EQ(TMail::Base64Decode("YW55IGNhcm5hbCBwbGVhc3VyZS4="), "any carnal pleasure.");
    // Five characters: Base64 works in groups of four, and the single one left over can't hold a
    // whole byte.
    EXPECT_THROW(TMail::Base64Decode("YW55"
                                     "I"),
                 EConvertError);
    const QString text = QString::fromUtf8("Grüße 日本");
    const QString encoded = TMail::Encode64Unicode(text);
    // This form carries no padding, so the decoder has to manage without it.
    EXPECT_FALSE(encoded.contains('='));
    EXPECT_EQ(TMail::Decode64Unicode(encoded), text);
    // '!' is not in the Base64 alphabet. Decoding ends there, and even the valid letters after it
    // add nothing to the text.
    EXPECT_EQ(TMail::Decode64Unicode(encoded + "!ignored"), text);
}

TEST(Mail, ShortenSubject)
{
    const QString longSubject(300, 'x');
    EXPECT_EQ(TMail::ShortenSubject(longSubject, QString()).size(), 50);
    EXPECT_LT(TMail::ShortenSubject(longSubject, QString(100, 'p')).size(), 145);
}

TEST(MailSendWorkItem, KeepsTheMailErrorAndPassesOthersOn)
{
    auto mail = std::make_shared<TRecordingMail>();
    TMailSendWorkerItem ok(mail, nullptr, nullptr);
    ok.DoWork();
    EXPECT_TRUE(ok.Success());
    EXPECT_EQ(mail->Sends, 1);

    mail->FailWith = "Failed to send message: no";
    TMailSendWorkerItem failing(mail, nullptr, nullptr);
    // The mail's exception must not leave DoWork; it is turned into a failed state and its text is
    // kept for the caller.
    failing.DoWork();
    EXPECT_FALSE(failing.Success());
    EXPECT_EQ(failing.ErrorMessage(), "Failed to send message: no");
}

TEST(TransportSettings, FirstFailingRuleWins)
{
    TCdoTransportSettings settings;
    QString message;
    // The port is invalid from the start, yet the missing address is reported first. Only when an
    // address is set does 70000, above the limit of 65535, come up.
    settings.SetServerPort(70000);
    EXPECT_FALSE(settings.TryValidate(message));
    EXPECT_EQ(message, "No SMTP mail server address has been set.");
    settings.SetServerAddress("mail.example.com");
    EXPECT_FALSE(settings.TryValidate(message));
    EXPECT_EQ(message, "70000 is not a valid port.");
    settings.SetServerAddress("mail example");
    settings.SetServerPort(25);
    EXPECT_FALSE(settings.TryValidate(message));
    EXPECT_EQ(message, "\"mail example\" is not a valid server address.");
    // The address is still malformed here, but the missing password is reported instead. So the
    // credentials are checked before the form of the address, and only with an authentication type
    // that needs them.
    settings.SetAuthenticationType(cdoBasic);
    settings.SetUsername("u");
    EXPECT_FALSE(settings.TryValidate(message));
    EXPECT_EQ(message, "Username and/or password not valid.");
    settings.SetServerAddress("mail.example.com");
    settings.SetPassword("p");
    EXPECT_TRUE(settings.TryValidate(message));
    EXPECT_EQ(message, "");
}

TEST(TransportSettings, SenderPortAndAssign)
{
    TCdoTransportSettings cdo;
    EXPECT_EQ(cdo.GetSenderPort(), 2);
    EXPECT_EQ(cdo.GetConnectionTimeout(), 60);
    try {
        // A refused value must throw and leave the old one in place, which the check after the
        // handler confirms with 2.
        cdo.SetSenderPort(-1);
        FAIL() << "no exception";
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "Invalid sender port: -1");
    }
    EXPECT_EQ(cdo.GetSenderPort(), 2);
    cdo.SetSenderPort(1);
    cdo.SetAuthenticationType(cdoNTLM);
    cdo.SetConnectionTimeout(9);

    TSmtpTransportSettings plain;
    plain.SetServerAddress("smtp.example.com");
    plain.SetServerPort(587);
    plain.SetUseSSL(true);
    // The source is the plainer type, so only the fields it has are copied; the sender port,
    // authentication type and timeout set above must survive.
    cdo.Assign(plain);
    EXPECT_EQ(cdo.GetServerAddress(), "smtp.example.com");
    EXPECT_EQ(cdo.GetServerPort(), 587);
    EXPECT_TRUE(cdo.GetUseSSL());
    EXPECT_EQ(cdo.GetSenderPort(), 1);
    EXPECT_EQ(cdo.GetAuthenticationType(), cdoNTLM);
    EXPECT_EQ(cdo.GetConnectionTimeout(), 9);

    TCdoTransportSettings copy;
    // Between two objects of the fuller type these three fields are copied as well.
    copy.Assign(cdo);
    EXPECT_EQ(copy.GetSenderPort(), 1);
    EXPECT_EQ(copy.GetAuthenticationType(), cdoNTLM);
    EXPECT_EQ(copy.GetConnectionTimeout(), 9);
    EXPECT_EQ(CdoCharsetName(ccUTF_8), "utf-8");
    EXPECT_EQ(CdoCharsetName(ccISO_8859_15), "iso-8859-15");
}

TEST(TransportSettings, MessageWithItsOwnOrSharedSettings)
{
    TCdoTransportSettings shared;
    // Given a pointer, the message refers to the caller's settings and sees later changes. The
    // settings must outlive it, which the order of declaration ensures here.
    TCdoMessage usesShared(&shared);
    shared.SetServerAddress("later.example.com");
    EXPECT_EQ(usesShared.GetTransportSettings()->GetServerAddress(), "later.example.com");
    // Given a reference to the base type, the message makes its own copy, so the change that
    // follows does not reach it.
    TCdoMessage ownCopy(static_cast<const TSmtpTransportSettings&>(shared));
    shared.SetServerAddress("changed.example.com");
    EXPECT_EQ(ownCopy.GetTransportSettings()->GetServerAddress(), "later.example.com");
    EXPECT_EQ(ownCopy.GetEncoding(), ccUTF_8);
}

TEST(TransportSettings, OldStoredNamesAreReadOnceAndReplaced)
{
    // Settings as the earlier versions stored them.
    auto old = MemoryStore();
    old.MoveToChildSection("Smtp", true);
    old.WriteString("SmtpServer", "mail.example.com");
    old.WriteInteger("SmtpServerPort", 587);
    old.WriteString("UserName", "olduser");
    old.WriteBool("UseSSL", true);
    // Back to the root, so that "Mail" becomes a sibling of "Smtp" and not a section inside it.
    old.MoveToParentSection();
    old.MoveToChildSection("Mail", true);
    old.WriteString("From", "anna@example.com");
    old.WriteString("Recipients", "bo@example.org");
    old.WriteString("Subject", "Weekly");
    // The old flag is a yes or no, while the present field is a format value: true has to arrive
    // as mfHtml.
    old.WriteBool("HtmlFormat", true);
    old.MoveToParentSection();

    TCdoTransportSettings settings;
    TCdoMessage mail;
    TKOVSerializer::ReadObjectFromOptions(&settings, old, "Smtp");
    TKOVSerializer::ReadObjectFromOptions(&mail, old, "Mail");
    EXPECT_EQ(settings.GetServerAddress(), "mail.example.com");
    EXPECT_EQ(settings.GetServerPort(), 587);
    EXPECT_EQ(settings.GetUsername(), "olduser");
    EXPECT_TRUE(settings.GetUseSSL());
    EXPECT_EQ(mail.GetMailFrom(), "anna@example.com");
    EXPECT_EQ(mail.GetMailTo(), "bo@example.org");
    EXPECT_EQ(mail.GetSubject(), "Weekly");
    EXPECT_EQ(mail.GetFormat(), mfHtml);

    // Set only now, as the old store holds no password; the writing and reading below need one to
    // check.
    settings.SetPassword("pw");
    // A fresh store, so whatever is found in it was written by the serializer and not left from
    // the old data.
    auto current = MemoryStore();
    TKOVSerializer::WriteObjectToOptions(&settings, current, "Smtp");
    TKOVSerializer::WriteObjectToOptions(&mail, current, "Mail");
    EXPECT_EQ(Stored(current, "Smtp/ServerAddress"), "mail.example.com");
    EXPECT_EQ(Stored(current, "Smtp/ServerPort"), "587");
    EXPECT_EQ(Stored(current, "Smtp/Username"), "olduser");
    EXPECT_EQ(Stored(current, "Smtp/SmtpServer"), "<missing>");
    // Differs from the current "Username" only in the case of one letter. XML names are
    // case-sensitive, so the two are separate elements and the old one must be absent.
    EXPECT_EQ(Stored(current, "Smtp/UserName"), "<missing>");
    EXPECT_NE(Stored(current, "Smtp/Password"), "pw"); // never in the clear
    EXPECT_EQ(Stored(current, "Mail/MailFrom"), "anna@example.com");
    EXPECT_EQ(Stored(current, "Mail/MailTo"), "bo@example.org");
    // Stored as the number of the enum value, so renumbering the formats would change the meaning
    // of stored settings.
    EXPECT_EQ(Stored(current, "Mail/Format"), QString::number(int(mfHtml)));
    EXPECT_EQ(Stored(current, "Mail/From"), "<missing>");
    EXPECT_EQ(Stored(current, "Mail/HtmlFormat"), "<missing>");

    // Read back under the current names alone, nothing changes.
    TCdoTransportSettings again;
    TCdoMessage mailAgain;
    TKOVSerializer::ReadObjectFromOptions(&again, current, "Smtp");
    TKOVSerializer::ReadObjectFromOptions(&mailAgain, current, "Mail");
    EXPECT_EQ(again.GetUsername(), "olduser");
    // The stored text differs from the password, yet reading restores it, so the stored form has
    // to be reversible.
    EXPECT_EQ(again.GetPassword(), "pw");
    EXPECT_EQ(mailAgain.GetFormat(), mfHtml);
    EXPECT_EQ(mailAgain.GetMailFrom(), "anna@example.com");
}
