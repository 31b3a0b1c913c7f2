#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Where the directory of domain accounts lives. Unset (no server) means the
// machine is in no domain: only local accounts exist then.
struct TDirectorySettings {
    QString ServerUri; // "ldap://host:389" or "ldaps://..."
    QString BaseDN;    // where every search starts, e.g. "dc=example,dc=org"
    QString BindDN;    // empty: anonymous searches
    QString BindPassword;
    QString AccountAttribute = QStringLiteral("sAMAccountName"); // holds an account's log-on name
    int TimeoutSeconds = 10;                                     // per connect and per search

    bool IsConfigured() const { return !ServerUri.isEmpty() && !BaseDN.isEmpty(); }
};

// One entry a search found: its distinguished name and the values of the
// attributes asked for, keyed by the attribute name in lower case.
struct TDirectoryRow {
    QString DN;
    QMap<QString, QList<QByteArray>> Values;

    // The first value of an attribute as text (empty when absent).
    QString Text(const QString& attribute) const;
    QStringList Texts(const QString& attribute) const;
};

// Searches of the account directory over LDAP. Each search opens its own
// connection (bounded by the timeout), so it may run on any thread.
class TDirectorySearch {
public:
    TDirectorySearch() = delete;

    // The process-wide directory settings.
    static TDirectorySettings Settings();
    static void SetSettings(const TDirectorySettings& settings);

    enum TScope { dsBase, dsOneLevel, dsSubtree };

    // Runs one search. False with the directory's error text when the server
    // cannot be reached or refuses the search; no entries is a success.
    static bool Search(const TDirectorySettings& settings, const QString& baseDN, TScope scope,
                       const QString& filter, const QStringList& attributes, QList<TDirectoryRow>& rows,
                       QString& error);

    // A value made safe for a search filter: "*", "(", ")", "\" and NUL are
    // written as "\" and two hex digits, so outside text can only ever be
    // matched literally.
    static QString EscapeFilterValue(const QString& value);
    // Every byte of a binary value as "\" and two hex digits.
    static QString EscapeFilterBytes(const QByteArray& value);
    // Fills each "%s" of the filter template with the next value, escaped;
    // "%%" gives "%". Missing values fill as empty text.
    static QString BuildFilter(const QString& filterTemplate, const QStringList& values);
};
