#pragma once

#include <QString>

#include <functional>

enum TNetSetupJoinStatus {
    jsNetSetupUnknownStatus,
    jsNetSetupUnjoined,
    jsNetSetupWorkgroupName,
    jsNetSetupDomainName,
};

struct TNetJoinInformation {
    QString DomainOrWorkgroupName;
    TNetSetupJoinStatus JoinStatus = jsNetSetupUnknownStatus;
};

// What the system asks of the network it lives in.
//
// This computer is in a domain when the account directory is configured; the
// domain is named by the "dc=" parts of its base DN ("dc=corp,dc=example" is
// corp.example). Otherwise the workgroup of the SMB configuration counts;
// without one the computer is in neither. There are no drive letters here:
// connecting a share keeps its SMB login (checked against the server) for the
// SMB enumerators, disconnecting drops it.
class TNetwork {
public:
    TNetwork() = delete;

    // Cached for 24 hours per computer (empty: this one). Another computer
    // cannot be asked here: EOSError (50).
    static TNetJoinInformation GetJoinInformation(const QString& pComputername = QString());
    // jsNetSetupUnknownStatus (logged) on failure.
    static TNetSetupJoinStatus GetJoinStatus(const QString& pComputername = QString());
    static bool IsPartOfDomain(const QString& pComputername = QString());
    // The domain when joined to one, else empty.
    static QString GetMachineDomainName(const QString& pComputername = QString());
    // "\\" + the controller's host: the directory's server for this computer's
    // own domain (pSystem empty or that domain), else the target of the DNS
    // SRV record _ldap._tcp.dc._msdcs.<domain>; empty when none is known.
    // Kept per domain.
    static QString GetDomainController(const QString& pSystem = QString());
    // From the computer object of the directory: a Windows server operating
    // system, or the domain-controller flag. Raises EInvalidArgumentValue for
    // an empty name.
    static bool IsWindowsServer(const QString& pServerName);
    // The rule behind it for a server-type word and comment: an NT server or
    // domain controller that is no Samba 3 and, if it is a Unix server, a
    // domain controller.
    static bool IsWindowsServerType(quint32 pServerType, const QString& pComment);

    // pResourceName: "\\server\share" (or "//server/share"). Checks the login
    // against the share and keeps it; 0 or the error (5 refused, 67 no such
    // share, 53 server unreachable). A local mapping (drive letter): 50.
    static quint32 ConnectToNetworkResource(const QString& pResourceName, const QString& pUserName,
                                            const QString& pPassword,
                                            const QString& pLocalMapping = QString(),
                                            quint32 pAddtionalFlags = 0);
    // 0 when a kept login was dropped, 2250 when there was none.
    static quint32 DisconnectNetworkResource(const QString& pResourceName, bool pForce);
    // The same for the share a path lies on ("//server/share/folder" connects
    // "//server/share"; "//server" keeps the login for the server's shares,
    // asking for their list, which a server may show anyone), with the
    // reason of a failure in pErrorText (no password in it). A range or the
    // whole network ("//10.0.0.*", "//*") names no single server: 67.
    static quint32 ConnectToShare(const QString& pPath, const QString& pUserName, const QString& pPassword,
                                  QString& pErrorText);
    // The SMB client answers both of these (the file-system layer does not
    // link it): it installs its log-on and log-off at start
    // (TSmbClient::RegisterWithNetwork). Without them no share is reached:
    // 53, and there is no login to drop: 2250.
    using TShareLogOn = std::function<quint32(const QString& pPath, const QString& pUserName,
                                              const QString& pPassword, QString& pErrorText)>;
    using TShareLogOff = std::function<quint32(const QString& pResourceName)>;
    static void SetShareLogins(TShareLogOn pLogOn, TShareLogOff pLogOff);
    // Drive mappings do not exist here: 50.
    static quint32 RefreshNetworkDriveMapping(QChar pDriveLetter, bool pInteractive);
    static void RefreshNetworkDriveMappings() {}

    // Answers the DNS SRV question for another domain (tests replace it).
    using TControllerLookup = std::function<QString(const QString& pDomain)>;
    static void SetControllerLookup(TControllerLookup pLookup);
    // Forgets cached join states and controllers.
    static void ClearCaches();
};
