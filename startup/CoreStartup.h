#pragma once

#include <QString>
#include <QStringList>

// Where the start-up reads the machine-wide settings of the directory and
// of password checks.
struct TCoreStartupOptions {
    // The product's key in the machine settings.
    QString ProductKey = QStringLiteral("Software\\Kov Software\\Harrowmere");
};

// What every program of the product does first and last: names the main
// thread, starts the debug log, registers the file-system enumerators and
// those of the network (servers, shares, folders on shares, address ranges,
// the neighbourhood, Unix hosts) with the factory, the btrfs snapshot
// provider with its factory, the file-system handlers
// with the command-line parser and the SMB client's share logins with the
// network functions, hands the
// special-folder forms of paths to the serialiser, works off the deletions
// left for the next start, and applies the directory and password-check
// settings of the machine.
//
// Machine settings read (below the product key):
//   "Directory\ServerUri", "Directory\BaseDN", "Directory\BindDN",
//   "Directory\BindPassword" (scrambled, see StringUtils.h),
//   "Directory\AccountAttribute", "Directory\TimeoutSeconds";
//   "Authentication\PamService", "Authentication\PamConfigFolder".
class TCoreStartup {
public:
    TCoreStartup() = delete;

    // Runs once per program; later calls do nothing until Stop.
    static void Start(const QStringList& pArguments, const TCoreStartupOptions& pOptions = {});
    static void Stop();
    static bool Started();

    // Hands the command-line parser the file-system layer's handler of the
    // "/USERNAME" log-on. The e-mail switches are the mail library's: the
    // programs install them (TMapiMessage::RegisterCommandLineHandler).
    static void RegisterCommandLineHandlers();

    // Reads the directory and password-check settings and hands them on.
    static void ApplyAccountSettings(const QString& pProductKey);

    // The key number of the scrambled directory password.
    static constexpr quint16 DirectoryPasswordKey = 0x4C44;
};
