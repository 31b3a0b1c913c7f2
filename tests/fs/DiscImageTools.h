#pragma once

#include "DiscRecorder.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Image recorders for one test, and the outside tools that read the images.
namespace DiscImageTools {

// Runs the program with the arguments; true when it ended with 0. Its
// standard output goes to output.
inline bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// Makes an image file a recorder while the object lives.
class TImageRecorder {
public:
    explicit TImageRecorder(const QString& path, qint64 capacity = 0) : fPath(path)
    {
        TDiscRecorder::AddImageRecorder(path, capacity);
    }
    ~TImageRecorder() { TDiscRecorder::RemoveImageRecorder(fPath); }
    TImageRecorder(const TImageRecorder&) = delete;
    TImageRecorder& operator=(const TImageRecorder&) = delete;

private:
    QString fPath;
};

} // namespace DiscImageTools
