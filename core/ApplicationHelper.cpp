/*
 * Gathers helpers around the Qt application object: its parameters as one text, event handling,
 * the title with version details, and the end of the program. GetTitleWithVersion builds on
 * GetVersionInfoText, and TerminateSafely uses the same queued quit on both of its paths.
 */
#include "ApplicationHelper.h"

#include "CommandLineParser.h"
#include "Debug.h"
#include "DelayedProcedure.h"
#include "GlobalOptions.h"
#include "Process.h"
#include "Version.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Posts the quit as an event. A direct quit does nothing while no loop runs, whereas the queued
// one waits for the loop to start.
void quitWhenLoopRuns()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

QString TApplicationHelper::GetCommandLineWithoutProgram()
{
    const QStringList parameters = TCommandLineParser::Parameters();
    if (parameters.size() <= 1)
        return QString();
    return TProcess::JoinArguments(parameters.mid(1)).trimmed();
}

void TApplicationHelper::PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplicationHelper::ProcessPaintMessages()
{
    try {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception& e) {
        TDebug::WriteException(e);
    }
}

QString TApplicationHelper::GetTitleWithVersion(int pFlags)
{
    QString title = QCoreApplication::applicationName();
    if (!(pFlags & tfTitle)) {
        const qsizetype blank = title.indexOf(u' ');
        if (blank >= 0)
            title = title.left(blank);
    }
    // The title is already in place, so its flag is removed: flags 3 become 2, and the title's
    // last word is not added twice.
    return (title + " " + GetVersionInfoText(pFlags & ~tfTitle)).trimmed();
}

QString TApplicationHelper::GetVersionInfoText(int pFlags)
{
    QString text;
    const QString title = QCoreApplication::applicationName();
    // A title of one word adds nothing here, so the text then begins with the version.
    if ((pFlags & tfTitle) && title.contains(u' '))
        text = title.mid(title.lastIndexOf(u' ') + 1);
    if (pFlags & tfVersion) {
        const QString version = TVersion::ProgramVersionText();
        text = text.isEmpty() ? "V" + version : text + " V" + version;
    }
    if (pFlags & tfOutdated) {
        TKovGlobalOptions* options = TKovGlobalOptions::Instance();
        if (options && options->SoftwareIsOutDated()) {
            const QString mark = QCoreApplication::translate("TApplicationHelper", "outdated");
            text = text.isEmpty() ? mark : text + " (" + mark + ")";
        }
    }
    return text;
}

void TApplicationHelper::TerminateSafely()
{
    if (TKovGlobalOptions::MainFormVisible()) {
        TDelayedProcedure::Create(&quitWhenLoopRuns, 300, false);
        return;
    }
    // Waiting events are handled before the quit is posted; in the other order this call would use
    // up the quit, which is lost when no loop runs yet.
    QCoreApplication::processEvents();
    quitWhenLoopRuns();
}

QString TApplicationHelper::GetBitnessText()
{
    return sizeof(void*) == 8 ? QStringLiteral("64 Bit Edition") : QStringLiteral("32 Bit Edition");
}
