/*
 * Runs one password check as a PAM transaction: start, authenticate, check the account, end.
 * CheckPassword copies the process-wide service settings under a mutex and lends the password to
 * converse, the callback through which the modules ask for it. PAM's result codes are folded into
 * the four TResult values, with the matching text in pError. No session is opened.
 */
#include "PamAuthentication.h"

#include <QMutex>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace {

// Guards the two strings below. It is held just long enough to copy or assign them, not during the
// PAM calls, which may take long.
QMutex pamSettingsLock;
QString currentService = QStringLiteral("harrowmere");
QString currentFolder;

struct Credentials {
    QByteArray Password;
};

// Answers every prompt that hides its input with the password; other prompts
// get empty text and messages are ignored.
int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // The zeroed array leaves resp null for messages that need no answer. PAM releases the array
    // and its strings with free(), so they must come from malloc's family.
    auto* answers = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    const auto* creds = static_cast<const Credentials*>(data);
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF)
            answers[i].resp = strdup(creds->Password.constData());
        else if (style == PAM_PROMPT_ECHO_ON)
            answers[i].resp = strdup("");
        else
            continue;
        // On failure PAM takes over nothing, so the answers made so far are wiped and freed here.
        if (!answers[i].resp) {
            for (int j = 0; j < i; ++j) {
                if (answers[j].resp) {
                    explicit_bzero(answers[j].resp, strlen(answers[j].resp));
                    free(answers[j].resp);
                }
            }
            free(answers);
            return PAM_BUF_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

} // namespace

void TPamAuthentication::SetService(const QString& service, const QString& configFolder)
{
    QMutexLocker lock(&pamSettingsLock);
    currentService = service;
    currentFolder = configFolder;
}

QString TPamAuthentication::Service()
{
    QMutexLocker lock(&pamSettingsLock);
    return currentService;
}

QString TPamAuthentication::ConfigFolder()
{
    QMutexLocker lock(&pamSettingsLock);
    return currentFolder;
}

TPamAuthentication::TResult TPamAuthentication::CheckPassword(const QString& pUserName,
                                                              const QString& pPassword, QString& pError)
{
    pError.clear();
    // The strings go to PAM as C strings: a zero character after "ab" would cut off the rest, and
    // another name would be checked.
    if (pUserName.isEmpty() || pUserName.contains(QChar(0)) || pPassword.contains(QChar(0))) {
        pError = QStringLiteral("Invalid user name or password.");
        return paWrongCredentials;
    }
    QString service, folder;
    {
        QMutexLocker lock(&pamSettingsLock);
        service = currentService;
        folder = currentFolder;
    }
    Credentials creds{pPassword.toUtf8()};
    const pam_conv conversation{converse, &creds};
    pam_handle_t* handle = nullptr;
    const QByteArray user = pUserName.toUtf8();
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray folderBytes = folder.toUtf8();
    int rc = pam_start_confdir(serviceBytes.constData(), user.constData(), &conversation,
                               folder.isEmpty() ? nullptr : folderBytes.constData(), &handle);
    if (rc != PAM_SUCCESS) {
        creds.Password.fill('\0');
        pError = QString::fromUtf8(pam_strerror(handle, rc));
        if (handle)
            pam_end(handle, rc);
        return paUnavailable;
    }
    TResult result = paOk;
    rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (rc != PAM_SUCCESS) {
        // These three codes speak against the name or password; the rest, such as
        // PAM_AUTHINFO_UNAVAIL, come back as paUnavailable.
        result = (rc == PAM_AUTH_ERR || rc == PAM_USER_UNKNOWN || rc == PAM_MAXTRIES) ? paWrongCredentials
                                                                                      : paUnavailable;
    } else {
        // A right password is not enough: one that has expired (PAM_NEW_AUTHTOK_REQD) ends as
        // paAccountRefused.
        rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
        if (rc != PAM_SUCCESS)
            result = paAccountRefused;
    }
    if (result != paOk)
        pError = QString::fromUtf8(pam_strerror(handle, rc));
    pam_end(handle, rc);
    // Wiped only after the last PAM call, because converse reads it through the pointer in
    // conversation.
    creds.Password.fill('\0');
    return result;
}
