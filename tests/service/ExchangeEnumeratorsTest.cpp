// The Exchange enumerators without a server: which route takes a root, the
// sizes of an item, and the SOAP answers the client reads.
#include "EwsClient.h"
#include "ExchangeEnumerators.h"
#include "RegUtils.h"
#include "SizeData.h"

#include <gtest/gtest.h>

namespace {

// Builds the options from an empty flag set, so heoLegacy is present exactly when pLegacy is true.
// That one flag decides which of the two CreateFor functions below accepts an Exchange address.
THierarchicalEnumeratorOptions Options(bool pLegacy, qint32 pClusterSize = 0)
{
    THierarchicalEnumeratorFlags flags;
    if (pLegacy)
        flags.Include(heoLegacy);
    return THierarchicalEnumeratorOptions::Create(flags, pClusterSize);
}

// For one address the two factories must complement each other: without the flag the web services
// enumerator is made and the mailbox one is null, with it the reverse. The upper-case scheme must
// match too, and an address of another scheme gives null, not an error.
TEST(ExchangeEnumerators, TheRootsOptionChoosesTheRouteAndTheMapiRouteSaysItIsMissing)
{
    const QString url = "EXCHANGE://mail.corp.test;User:alice;Pwd:secret";
    EXPECT_TRUE(TExchangeWebServicesEnumerator::CreateFor(url, Options(false)));
    EXPECT_FALSE(TExchangeWebServicesEnumerator::CreateFor(url, Options(true)));
    EXPECT_FALSE(TExchangeWebServicesEnumerator::CreateFor("sql://x", Options(false)));
    auto legacy = TBaseExchangeMailboxEnumerator::CreateFor(url, Options(true));
    ASSERT_TRUE(legacy);
    EXPECT_FALSE(TBaseExchangeMailboxEnumerator::CreateFor(url, Options(false)));
    // Making the legacy enumerator succeeds; its error comes from the first Next. FAIL returns
    // from the test without throwing, so the catch sees nothing but the enumerator's own
    // exception.
    try {
        legacy->Next();
        FAIL() << "no error";
    } catch (const EMAPIEnumeratorError& e) {
        EXPECT_EQ(e.ErrorCode(), 1157u);
        EXPECT_TRUE(e.Message().contains("not available on this platform"));
    }
    // The address is the configured one: no name is looked up for it.
    EXPECT_EQ(TExchangeWebServicesEnumerator::ServiceUrl("10.1.2.3"), "https://10.1.2.3/EWS/Exchange.asmx");
    EXPECT_TRUE(TExchangeWebServicesEnumerator::EnsureExchangeDLLIsRegistered(30000));
}

TEST(ExchangeEnumerators, AFailedChildLevelRaisesAtItsFirstNext)
{
    // A server nobody listens on: the root enumerator is made without a
    // request and the failure shows at Next, with the address, not swallowed.
    TEwsSession::SetTimeout(2000);
    // Port 1 on the loopback address refuses quickly, and the 2,000 ms timeout set above bounds
    // the wait if it does not.
    auto e = TExchangeWebServicesEnumerator::CreateFor("exchange://127.0.0.1:1;User:u;Pwd:p", Options(false));
    ASSERT_TRUE(e);
    try {
        e->Next();
        FAIL() << "no error";
    } catch (const EExchangeWebServicesEnumeratorError& err) {
        EXPECT_EQ(err.ErrorCode(), 1225u);
        EXPECT_TRUE(err.Message().contains("127.0.0.1:1")) << err.Message().toStdString();
        // The check looks for the marker in front of the password, because the password itself,
        // "p", would also match ordinary words of the message.
        EXPECT_FALSE(err.Message().contains(";Pwd:"));
    }
    // The timeout is static and outlives this test, so later tests would inherit the 2 seconds if
    // it were not put back.
    TEwsSession::SetTimeout(120000);
}

TEST(ExchangeEnumerators, AnswersAreReadByTheirElementsAndErrorsRaise)
{
    const QByteArray items =
        "<s:Envelope xmlns:s='x' xmlns:m='y' xmlns:t='z'><s:Body><m:FindItemResponse><m:ResponseMessages>"
        "<m:FindItemResponseMessage ResponseClass='Success'><m:ResponseCode>NoError</m:ResponseCode>"
        "<m:RootFolder IncludesLastItemInRange='false'><t:Items><t:Message><t:ItemId Id='A1'/><t:Subject>S</t:Subject>"
        "<t:Size>12</t:Size><t:IsRead>false</t:IsRead><t:DateTimeCreated>2024-03-01T10:00:00Z</t:DateTimeCreated>"
        "</t:Message><t:CalendarItem><t:ItemId Id='A2'/><t:ItemClass>IPM.Appointment</t:ItemClass></t:CalendarItem>"
        "</t:Items></m:RootFolder></m:FindItemResponseMessage></m:ResponseMessages></m:FindItemResponse></s:Body>"
        "</s:Envelope>";
    // The answer holds a message and a calendar item, and both must become entries in document
    // order. The second has no subject, size or dates, so the parser must accept missing elements.
    const TEwsPage<TEwsItem> page = EwsSoap::ParseFindItem(items);
    EXPECT_FALSE(page.IncludesLast);
    ASSERT_EQ(page.Entries.size(), 2);
    EXPECT_EQ(page.Entries[0].Id, "A1");
    EXPECT_EQ(page.Entries[0].Size, 12);
    EXPECT_FALSE(page.Entries[0].IsRead);
    EXPECT_EQ(page.Entries[0].Created, QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(page.Entries[1].ItemClass, "IPM.Appointment");

    const QByteArray denied =
        "<s:Envelope xmlns:s='x' xmlns:m='y'><s:Body><m:FindFolderResponse><m:ResponseMessages>"
        "<m:FindFolderResponseMessage ResponseClass='Error'><m:MessageText>no</m:MessageText>"
        "<m:ResponseCode>ErrorAccessDenied</m:ResponseCode></m:FindFolderResponseMessage></m:ResponseMessages>"
        "</m:FindFolderResponse></s:Body></s:Envelope>";
    try {
        EwsSoap::ParseFindFolder(denied);
        FAIL() << "no error";
    } catch (const EEwsRequestError& e) {
        // The named response code must arrive as error 5, the value ExchangeRootScan expects in
        // ERROR_CODE for a mailbox without rights.
        EXPECT_EQ(e.Code, 5u);
    }
    // This text is well-formed XML but no SOAP answer. It must raise, because an empty page would
    // look like a mailbox without folders.
    EXPECT_THROW(EwsSoap::ParseFindFolder("<html>proxy login</html>"), EEwsRequestError);
}

TEST(ExchangeEnumerators, TheMachineSettingsNameTheProtocolsNamespaces)
{
    if (!qEnvironmentVariableIsEmpty("HARROWMERE_EWS_MESSAGES_NS") ||
        !qEnvironmentVariableIsEmpty("HARROWMERE_EWS_TYPES_NS"))
        GTEST_SKIP() << "the environment names the namespaces";
    const QString key = QStringLiteral("Software\\Kov Software\\Harrowmere\\");
    // The namespaces are static session state, so the current ones are kept here and put back at
    // the end.
    const QString messages = TEwsSession::MessagesNamespace();
    const QString types = TEwsSession::TypesNamespace();
    TRegUtils::SetKeyString(key + QStringLiteral("EwsMessagesNamespace"), QStringLiteral("urn:site:messages"),
                            HKEY_LOCAL_MACHINE);
    TRegUtils::SetKeyString(key + QStringLiteral("EwsTypesNamespace"), QStringLiteral("urn:site:types"),
                            HKEY_LOCAL_MACHINE);
    // The keys must be written before this call, which is what carries them into the session. The
    // checks after it are EXPECT, not ASSERT, so that a mismatch still reaches the clean-up.
    RegisterExchangeEnumerators();
    EXPECT_EQ(TEwsSession::MessagesNamespace(), QStringLiteral("urn:site:messages"));
    EXPECT_EQ(TEwsSession::TypesNamespace(), QStringLiteral("urn:site:types"));
    TEwsSession::SetNamespaces(messages, types);
    // If the keys stayed, a later registration on this machine would pick up the test's namespaces
    // again.
    TRegUtils::DeleteKey(key + QStringLiteral("EwsMessagesNamespace"), HKEY_LOCAL_MACHINE);
    TRegUtils::DeleteKey(key + QStringLiteral("EwsTypesNamespace"), HKEY_LOCAL_MACHINE);
}

} // namespace
