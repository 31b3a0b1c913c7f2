/*
 * Builds the listing command and keeps the process-wide override and communicator. Both sit in one
 * lazily created object behind one mutex, so any thread may read or replace them. LSCommand asks
 * for the override first, and an empty or blank one leaves the built command in use.
 */
#include "UnixCommunicator.h"

namespace {

struct TGlobals {
    std::mutex Lock;
    QString ListingOverride;
    IUnixCommunicatorPtr Communicator;
};

TGlobals& Globals()
{
    static TGlobals globals;
    return globals;
}

} // namespace

QString TUnixCommunicatorBase::LSCommand() const
{
    const QString over = ListingCommandOverride();
    if (!over.isEmpty())
        return over;
    QString command = QStringLiteral("ls -Al");
    if (fLSSupportLongOptions)
        command += QStringLiteral(" --time=ctime --time-style=full-iso");
    return command;
}

void TUnixCommunicatorBase::SetListingCommandOverride(const QString& pCommand)
{
    std::lock_guard guard(Globals().Lock);
    Globals().ListingOverride = pCommand.trimmed();
}

QString TUnixCommunicatorBase::ListingCommandOverride()
{
    std::lock_guard guard(Globals().Lock);
    return Globals().ListingOverride;
}

IUnixCommunicatorPtr TUnixCommunicatorBase::GlobalCommunicator()
{
    std::lock_guard guard(Globals().Lock);
    return Globals().Communicator;
}

void TUnixCommunicatorBase::SetGlobalCommunicator(IUnixCommunicatorPtr pCommunicator)
{
    // Declared outside the locked block, so a last reference dies after the unlock and a
    // destructor closing a connection cannot hold up other callers.
    IUnixCommunicatorPtr old;
    {
        std::lock_guard guard(Globals().Lock);
        old = std::move(Globals().Communicator);
        Globals().Communicator = std::move(pCommunicator);
    }
    // The replaced one lives on in the enumerators that still hold it.
}
