// What adding an Exchange root asks of this computer first.

#include "RootKinds.h"

#include "Dialog.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "RedemptionUtils.h"

#include <QCoreApplication>

bool TExchangeRootData::PrepareBeforeScan(bool pScanWithRedemption)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!pScanWithRedemption || (options && options->ClientMode()) || TRedemptionUtils::CheckMAPI(false))
        return true;
    // No MAPI package exists for this platform: nothing can be installed,
    // so the offer to install it becomes the reason why such a root will
    // not be scanned.
    TDialog::ShowError(QStringLiteral("MAPI is not available"),
                       Format(QStringLiteral("%s needs MAPI to perform Exchange Server scans."),
                              {QCoreApplication::applicationName()}) +
                           QStringLiteral("\r\n") +
                           QStringLiteral("MAPI is not available on this platform."),
                       TKovDialogType::dtError, {dbClose}, drClose);
    return false;
}
