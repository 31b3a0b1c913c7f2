/*
 * Finds the desktop's software centre program and starts it detached. Open asks Program, which
 * walks KnownCentres in order and, for each centre, tries its desktop entries first and its bare
 * program name second, so a preferred centre found only by name still beats a later one that has
 * an entry. The search folders are shared state behind a mutex, replaced by SetSearchFolders. No
 * result is cached, so each call looks at the disk again.
 */
#include "SoftwareCentre.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

namespace {

struct TKnownCentre {
    const char* DesktopId;
    const char* Program;
};

// The software centres of the common desktops, in the order they are preferred.
constexpr TKnownCentre KnownCentres[] = {
    {"org.gnome.Software.desktop", "gnome-software"},
    {"org.kde.discover.desktop", "plasma-discover"},
    {"io.elementary.appcenter.desktop", "io.elementary.appcenter"},
    {"mintinstall.desktop", "mintinstall"},
};

// An empty list stands for the system's folders; both lists are read and written only with Lock
// held.
struct TFolders {
    std::mutex Lock;
    QStringList Applications;
    QStringList Programs;
};

TFolders& Folders()
{
    static TFolders folders;
    return folders;
}

// The program of a desktop entry's Exec line (its first word, unquoted);
// empty when the entry hides itself or names none.
QString ExecProgram(const QString& pDesktopFile)
{
    QFile file(pDesktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    QString program;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Either key may come after Exec, so the loop reads on once a program is found and can
        // still discard it here.
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("NoDisplay=true"))
            return QString();
        if (line.startsWith(QLatin1String("Exec=")) && program.isEmpty()) {
            // Splitting honours quotes: "Exec=gnome-software %U" gives "gnome-software" and "%U",
            // of which the first is kept. A blank Exec gives no words, and value(0) then yields an
            // empty string.
            const QStringList words = QProcess::splitCommand(line.mid(5));
            program = words.value(0);
        }
    }
    return program;
}

// An absolute path must itself be an executable file. Any other name goes to findExecutable, which
// searches PATH when the folder list is empty.
QString Resolve(const QString& pProgram, const QStringList& pProgramFolders)
{
    if (pProgram.isEmpty())
        return QString();
    if (pProgram.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(pProgram);
        return info.isFile() && info.isExecutable() ? pProgram : QString();
    }
    return QStandardPaths::findExecutable(pProgram, pProgramFolders);
}

} // namespace

void TSoftwareCentre::SetSearchFolders(const QStringList& pApplicationFolders, const QStringList& pProgramFolders)
{
    std::lock_guard guard(Folders().Lock);
    Folders().Applications = pApplicationFolders;
    Folders().Programs = pProgramFolders;
}

QString TSoftwareCentre::Program()
{
    QStringList applications, programs;
    {
        // The lists are copied so that the disk search below runs without the lock.
        std::lock_guard guard(Folders().Lock);
        applications = Folders().Applications;
        programs = Folders().Programs;
    }
    if (applications.isEmpty())
        applications = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const TKnownCentre& centre : KnownCentres) {
        for (const QString& folder : applications) {
            const QString entry = folder + QLatin1Char('/') + QLatin1String(centre.DesktopId);
            if (QFileInfo::exists(entry)) {
                // An entry that is hidden or whose program is missing does not end the search: the
                // next folder is tried, then the centre's own program name.
                const QString program = Resolve(ExecProgram(entry), programs);
                if (!program.isEmpty())
                    return program;
            }
        }
        const QString program = Resolve(QLatin1String(centre.Program), programs);
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

bool TSoftwareCentre::Open()
{
    const QString program = Program();
    return !program.isEmpty() && QProcess::startDetached(program, {});
}
