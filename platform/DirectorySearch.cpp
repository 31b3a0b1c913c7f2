/*
 * Runs LDAP searches and copies the answers into Qt types, so that nothing of the LDAP library
 * outlives a call. Search opens a connection, binds if an account is given, sends the filter and
 * turns each entry into a TDirectoryRow, whose Text and Texts decode the stored bytes. Search
 * takes the filter as it comes, so outside values must be escaped beforehand, which BuildFilter
 * does through EscapeFilterValue. The only state kept between calls is the process-wide settings,
 * guarded by a mutex; Search does not read them but uses the settings passed to it.
 */
#include "DirectorySearch.h"

#include <QMutex>

#include <ldap.h>

#include <memory>
#include <vector>

namespace {

// Guards currentSettings; Settings and SetSettings copy the whole structure under it, so no reader
// sees a half-changed mixture.
QMutex settingsLock;
TDirectorySettings currentSettings;

// Unbinding also frees the handle, and is right for one that never connected or failed to bind.
struct LdapDeleter {
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct MessageDeleter {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};

// Joins the library's text for the code with the server's own message in parentheses, if there is
// one. ld may be null, as when no connection handle could be created. The diagnostic string is a
// copy that must be freed here.
QString ldapError(LDAP* ld, int rc)
{
    QString text = QString::fromUtf8(ldap_err2string(rc));
    char* diag = nullptr;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag) == LDAP_OPT_SUCCESS && diag) {
        if (*diag)
            text += QStringLiteral(" (") + QString::fromUtf8(diag) + QLatin1Char(')');
        ldap_memfree(diag);
    }
    return text;
}

} // namespace

QString TDirectoryRow::Text(const QString& attribute) const
{
    // Search stores the names in lower case, so the lookup must fold them as well. An attribute
    // can be present with an empty list, hence the second test before first().
    const auto it = Values.constFind(attribute.toLower());
    if (it == Values.cend() || it->isEmpty())
        return QString();
    return QString::fromUtf8(it->first());
}

QStringList TDirectoryRow::Texts(const QString& attribute) const
{
    QStringList result;
    // Bytes that are not valid UTF-8 don't survive this conversion; binary attributes have to be
    // read from Values.
    for (const QByteArray& v : Values.value(attribute.toLower()))
        result.append(QString::fromUtf8(v));
    return result;
}

TDirectorySettings TDirectorySearch::Settings()
{
    QMutexLocker lock(&settingsLock);
    return currentSettings;
}

void TDirectorySearch::SetSettings(const TDirectorySettings& settings)
{
    QMutexLocker lock(&settingsLock);
    currentSettings = settings;
}

bool TDirectorySearch::Search(const TDirectorySettings& settings, const QString& baseDN, TScope scope,
                              const QString& filter, const QStringList& attributes,
                              QList<TDirectoryRow>& rows, QString& error)
{
    rows.clear();
    error.clear();
    if (!settings.IsConfigured()) {
        error = QStringLiteral("No directory server is configured.");
        return false;
    }
    LDAP* raw = nullptr;
    // Only prepares the handle; the connection is made by the first operation. The options below
    // must therefore be set before the bind or search.
    int rc = ldap_initialize(&raw, settings.ServerUri.toUtf8().constData());
    if (rc != LDAP_SUCCESS) {
        error = ldapError(nullptr, rc);
        return false;
    }
    std::unique_ptr<LDAP, LdapDeleter> ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    // Keeps the library from following referrals to other servers by itself.
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // Zero or a negative number of seconds falls back to 10.
    timeval timeout{settings.TimeoutSeconds > 0 ? settings.TimeoutSeconds : 10, 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout);

    // Without a BindDN no bind is sent, and the search runs anonymously.
    if (!settings.BindDN.isEmpty()) {
        QByteArray password = settings.BindPassword.toUtf8();
        berval cred{ber_len_t(password.size()), password.data()};
        rc = ldap_sasl_bind_s(ld.get(), settings.BindDN.toUtf8().constData(), LDAP_SASL_SIMPLE, &cred,
                              nullptr, nullptr, nullptr);
        // Overwrites this UTF-8 copy of the password as soon as the bind is done, before the
        // result is looked at, so that the failure path is covered too.
        password.fill('\0');
        if (rc != LDAP_SUCCESS) {
            error = ldapError(ld.get(), rc);
            return false;
        }
    }

    std::vector<QByteArray> attrBytes;
    std::vector<char*> attrPtrs;
    for (const QString& a : attributes)
        attrBytes.push_back(a.toUtf8());
    // The pointers refer into attrBytes, which must stay unchanged until the search returns. The
    // library expects a null pointer at the end of the list.
    for (QByteArray& a : attrBytes)
        attrPtrs.push_back(a.data());
    attrPtrs.push_back(nullptr);

    const int ldapScope =
        scope == dsBase ? LDAP_SCOPE_BASE : (scope == dsOneLevel ? LDAP_SCOPE_ONELEVEL : LDAP_SCOPE_SUBTREE);
    LDAPMessage* rawResult = nullptr;
    // A null attribute list asks for all user attributes. The filter is passed on without any
    // escaping.
    rc = ldap_search_ext_s(ld.get(), baseDN.toUtf8().constData(), ldapScope, filter.toUtf8().constData(),
                           attributes.isEmpty() ? nullptr : attrPtrs.data(), 0, nullptr, nullptr, &timeout, 0,
                           &rawResult);
    // Taken over before rc is judged, because a failed search can also deliver a message that has
    // to be freed. Declared after ld, it is released before the connection.
    std::unique_ptr<LDAPMessage, MessageDeleter> result(rawResult);
    // A missing base is an empty answer, not a failure of the directory.
    if (rc == LDAP_NO_SUCH_OBJECT)
        return true;
    // When the size limit is exceeded, the entries that did arrive are returned as a success and
    // error stays empty.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        error = ldapError(ld.get(), rc);
        return false;
    }
    for (LDAPMessage* e = ldap_first_entry(ld.get(), result.get()); e; e = ldap_next_entry(ld.get(), e)) {
        TDirectoryRow row;
        if (char* dn = ldap_get_dn(ld.get(), e)) {
            row.DN = QString::fromUtf8(dn);
            ldap_memfree(dn);
        }
        BerElement* ber = nullptr;
        for (char* a = ldap_first_attribute(ld.get(), e, &ber); a;
             a = ldap_next_attribute(ld.get(), e, ber)) {
            // Creates the list even if no values follow. The length is taken from bv_len, so
            // values containing zero bytes are kept whole.
            QList<QByteArray>& list = row.Values[QString::fromUtf8(a).toLower()];
            if (berval** vals = ldap_get_values_len(ld.get(), e, a)) {
                for (berval** v = vals; *v; ++v)
                    list.append(QByteArray((*v)->bv_val, qsizetype((*v)->bv_len)));
                ldap_value_free_len(vals);
            }
            ldap_memfree(a);
        }
        // The 0 frees only the BerElement; its buffer belongs to the message.
        if (ber)
            ber_free(ber, 0);
        rows.append(std::move(row));
    }
    return true;
}

QString TDirectorySearch::EscapeFilterValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Works on one character at a time, so the backslashes it adds are not escaped again: "a*(b"
    // becomes "a\2a\28b". The backslash itself must be covered, or the text "\2a" would be read as
    // an escape.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '*':
            out += QLatin1String("\\2a");
            break;
        case '(':
            out += QLatin1String("\\28");
            break;
        case ')':
            out += QLatin1String("\\29");
            break;
        case '\\':
            out += QLatin1String("\\5c");
            break;
        case 0:
            out += QLatin1String("\\00");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString TDirectorySearch::EscapeFilterBytes(const QByteArray& value)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // Without the unsigned type, bytes from 0x80 up could be negative and index outside
        // digits. The byte 0xAF gives 10 and 15, written as "\af".
        const auto b = static_cast<unsigned char>(ch);
        out += QLatin1Char('\\');
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

QString TDirectorySearch::BuildFilter(const QString& filterTemplate, const QStringList& values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < filterTemplate.size(); ++i) {
        const QChar c = filterTemplate.at(i);
        if (c == QLatin1Char('%') && i + 1 < filterTemplate.size()) {
            const QChar n = filterTemplate.at(i + 1);
            if (n == QLatin1Char('s')) {
                // An inserted value is not scanned again, so a "%s" inside it uses up no further
                // value. "(cn=%s)" with "a*b" gives "(cn=a\2ab)". Surplus values are ignored.
                out += EscapeFilterValue(values.value(next++));
                ++i;
                continue;
            }
            if (n == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters, by a "%" before any other letter and by one at the end
        // of the template; all are copied unchanged.
        out += c;
    }
    return out;
}
