#pragma once

#include <QString>
#include <QStringList>

// How a service starts, in the service manager's order from 0.
enum class TServiceStartType { stBoot, stSystem, stAuto, stDemand, stDisabled };

// What happens when the service fails, as far as a unit file can say it.
struct TServiceRestartPolicy {
    bool RestartOnFailure = false;
    quint32 RestartDelayMs = 0;     // wait before the restart
    quint32 ResetPeriodSeconds = 0; // 0: failures are never forgotten
    quint32 MaxRestarts = 0;        // restarts allowed within the reset period (0: no limit)
    bool RebootOnFailure = false;   // after the last allowed restart
};

// The installation of one service: the unit file "<Name>.service" below the
// unit folder. The same file serves the system's service manager and the
// built-in supervisor, so both read one truth.
struct TServiceUnit {
    QString Name;
    QString Description;
    QString ExecutablePath; // absolute
    QStringList Arguments;
    QString User; // empty: the system account
    TServiceStartType StartType = TServiceStartType::stAuto;
    TServiceRestartPolicy Restart;

    // The unit file's text. Raises EInvalidArgumentValue for a relative
    // program path, a line break in any value, or an invalid account name.
    QString ToText() const;
    // Reads a unit file's text (unknown keys are ignored); false when it has
    // no program to start.
    static bool FromText(const QString& text, TServiceUnit& unit);

    // The folder that holds the unit files: "/etc/systemd/system" unless set
    // (tests and packagers point it elsewhere). Process-wide.
    static QString UnitFolder();
    static void SetUnitFolder(const QString& folder);
    static QString UnitFilePath(const QString& name);

    // Writes the file atomically (readable by everyone, it holds no secret);
    // false with the reason when it cannot be written.
    bool Save(QString& error) const;
    // Reads the unit of the name; false when it is not installed.
    static bool Load(const QString& name, TServiceUnit& unit);

    // The command-line word for one argument: quoted where a unit file needs it.
    static QString QuoteWord(const QString& word);
    // A command line of a unit file back into its words.
    static QStringList SplitWords(const QString& line);
    // True for a service name that can name a unit file (letters, digits,
    // "_", "-", ".", "@"; no leading ".").
    static bool IsValidServiceName(const QString& name);
    // True for a name an account may have on this system.
    static bool IsValidAccountName(const QString& name);
};
