/*
 * Converts the SSH password between its plain text and the scrambled form kept in memory, using
 * RootPasswordKey.
 */
#include "SSHLoginInformation.h"

#include "CustomRootData.h"
#include "StringUtils.h"

QString TSSHLoginInformation::GetPassword() const
{
    return UnscrambleText(fEncryptedPwd, RootPasswordKey);
}

void TSSHLoginInformation::SetPassword(const QString& pPassword)
{
    fEncryptedPwd = ScrambleText(pPassword, RootPasswordKey);
}
