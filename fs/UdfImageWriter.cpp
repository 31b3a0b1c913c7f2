/*
 * Builds UDF images by running the external program genisoimage on a list of grafts, pairs of a
 * disc path and a local path. Run does the work for both uses: it writes the list to a temporary
 * file, starts the program, polls for cancelling and turns failures into a message. ImageSize
 * reads the size from the program's output, and WriteImage has it write the image to a path. Both
 * pass the same options and grafts, so the size belongs to the image that would be written as long
 * as the local files do not change.
 */
#include "UdfImageWriter.h"

#include "FileNames.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

// In the list's "disc=local" lines the program splits at the first "=" that
// no backslash escapes; the local side is taken as it is.
QByteArray udfEscapedDiscPath(const QString& discPath)
{
    QByteArray escaped;
    for (const char c : FileNames::Encode(discPath)) {
        // The backslash needs escaping as well, or one in the name would be taken as an escape:
        // a=b\c becomes a\=b\\c.
        if (c == '\\' || c == '=')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The last lines the program wrote about its failure.
QString udfProgramComplaint(const QByteArray& errors)
{
    QStringList lines = QString::fromLocal8Bit(errors).split(u'\n', Qt::SkipEmptyParts);
    while (lines.size() > 3)
        lines.removeFirst();
    return lines.join(QStringLiteral(" ")).trimmed();
}

// The program takes a volume name of at most 32 bytes and refuses a longer
// one: whole characters as long as they fit.
QString udfVolumeName(const QString& name)
{
    QString fitting;
    for (const QChar c : name) {
        // The limit is in UTF-8 bytes, not characters: of 20 letters of two bytes each, 16 are
        // kept.
        if ((fitting + c).toUtf8().size() > 32)
            break;
        fitting += c;
    }
    // The loop steps through UTF-16 units, so it can stop between the halves of a pair. After 29
    // ASCII letters a four-byte character would reach 33 bytes: its first half may have been
    // added, and is taken off again here.
    if (!fitting.isEmpty() && fitting.back().isHighSurrogate())
        fitting.chop(1);
    return fitting;
}

} // namespace

QString TUdfImageWriter::ProgramName()
{
    return QStringLiteral("genisoimage");
}

TUdfImageWriter::TUdfImageWriter(const QString& volumeName)
    : fVolumeName(udfVolumeName(volumeName))
{
}

bool TUdfImageWriter::Carries(const TGraft& graft, QString& message)
{
    // The list holds one graft per line.
    if (graft.DiscPath.contains(u'\n') || graft.LocalPath.contains(u'\n')) {
        // Run does not repeat this test, so a graft has to pass it before it is added.
        message = QStringLiteral("\"%1\" cannot be written to a UDF disc: its name holds a line break.")
                      .arg(graft.LocalPath);
        return false;
    }
    return true;
}

bool TUdfImageWriter::Run(const QStringList& arguments, QByteArray* output, QString& message) const
{
    const QString program = ProgramName();
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/harrowmere-udf-XXXXXX.list"));
    if (!list.open()) {
        message = QStringLiteral("The list of items for %1 cannot be written in %2.").arg(program, QDir::tempPath());
        return false;
    }
    for (const TGraft& graft : fGrafts)
        list.write(udfEscapedDiscPath(graft.DiscPath) + '=' + FileNames::Encode(graft.LocalPath) + '\n');
    // The program opens the list by name while this object still holds it, so buffered lines must
    // reach the file first. The list is removed when Run returns, after the program has ended.
    if (!list.flush()) {
        message = QStringLiteral("The list of items for %1 cannot be written in %2.").arg(program, QDir::tempPath());
        return false;
    }

    QStringList all{QStringLiteral("-quiet"),         QStringLiteral("-udf"),
                    QStringLiteral("-R"),             QStringLiteral("-iso-level"),
                    QStringLiteral("3"),              QStringLiteral("-input-charset"),
                    QStringLiteral("utf-8"),          QStringLiteral("-V"),
                    fVolumeName.isEmpty() ? QStringLiteral("CDROM") : fVolumeName,
                    QStringLiteral("-graft-points"), QStringLiteral("-path-list"),
                    list.fileName()};
    // The caller's arguments choose between printing the size and writing the image.
    all << arguments;
    QProcess process;
    process.start(program, all);
    if (!process.waitForStarted(-1)) {
        message = QStringLiteral("The UDF file system cannot be written: the program %1 cannot be started (%2). "
                                 "It comes with the package genisoimage.")
                      .arg(program, process.errorString());
        return false;
    }
    // Each round waits up to 200 ms, which is about how long a cancel request can go unnoticed.
    while (!process.waitForFinished(200)) {
        // waitForFinished also returns false for a process that has already ended, so the state
        // decides whether to go on.
        if (process.state() == QProcess::NotRunning)
            break;
        if (fCanceled && fCanceled()) {
            process.kill();
            // Waiting after the kill makes sure the program is gone before the list and the
            // process object are destroyed.
            process.waitForFinished(-1);
            message = QStringLiteral("cancelled");
            return false;
        }
    }
    // The exit code means something only after a normal exit, so a crash is tested first and
    // worded differently.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString complaint = udfProgramComplaint(process.readAllStandardError());
        message = QStringLiteral("The UDF file system cannot be written: %1 failed (%2)%3")
                      .arg(program,
                           process.exitStatus() == QProcess::NormalExit
                               ? QStringLiteral("exit code %1").arg(process.exitCode())
                               : QStringLiteral("it crashed"),
                           complaint.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + complaint);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

qint64 TUdfImageWriter::ImageSize(QString& message) const
{
    QByteArray output;
    if (!Run({QStringLiteral("-print-size")}, &output, message))
        return -1;
    // The size comes as a count of 2048-byte blocks, alone on its line.
    const QList<QByteArray> words = output.simplified().split(' ');
    bool number = false;
    // Only the last word counts, so text before the number does no harm. Empty output leaves one
    // empty word, which fails to convert and ends in -1; 1200 blocks give 2457600 bytes.
    const qint64 blocks = words.isEmpty() ? 0 : words.last().toLongLong(&number);
    if (!number || blocks <= 0) {
        message = QStringLiteral("The UDF file system cannot be written: %1 did not tell the image's size.")
                      .arg(ProgramName());
        return -1;
    }
    return blocks * 2048;
}

qint64 TUdfImageWriter::EmptyImageSize(QString& message) const
{
    // The program wants at least one item: an empty folder as the root.
    QTemporaryDir empty(QDir::tempPath() + QStringLiteral("/harrowmere-udf-XXXXXX"));
    if (!empty.isValid()) {
        message = QStringLiteral("A folder for %1 cannot be made in %2.").arg(ProgramName(), QDir::tempPath());
        return -1;
    }
    // A separate writer keeps this one's grafts untouched, while sharing its volume name and
    // cancel check. The folder must exist until ImageSize returns, since the program reads it.
    TUdfImageWriter writer(fVolumeName);
    writer.SetCancelCheck(fCanceled);
    writer.AddGraft({QStringLiteral("/"), empty.path()});
    return writer.ImageSize(message);
}

bool TUdfImageWriter::WriteImage(const QString& imagePath, QString& message) const
{
    return Run({QStringLiteral("-o"), imagePath}, nullptr, message);
}
