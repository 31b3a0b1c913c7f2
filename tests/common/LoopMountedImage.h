#pragma once

// A fresh file system of a given type (btrfs, ext4 ...) in an image file,
// loop-mounted at a folder for the length of a test. Mounting needs root;
// where it is refused, Refusal() says why and the test skips.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

class TLoopMountedImage {
public:
    // The image goes to pImage, the file system is mounted at pFolder.
    TLoopMountedImage(const QString& pType, const QString& pImage, const QString& pFolder) : fFolder(pFolder)
    {
        QDir().mkpath(pFolder);
        QFile file(pImage);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(128) << 20)) {
            fRefusal = QStringLiteral("no image file at ") + pImage;
            return;
        }
        file.close();
        fRefusal = Run("mkfs." + pType, {pType == "btrfs" ? "-q" : "-qF", pImage});
        if (fRefusal.isEmpty())
            fRefusal = Run(QStringLiteral("mount"), {"-o", "loop", pImage, pFolder});
        fMounted = fRefusal.isEmpty();
    }
    ~TLoopMountedImage()
    {
        // A lazy unmount where something still holds the file system.
        if (fMounted && !Run(QStringLiteral("umount"), {fFolder}).isEmpty())
            Run(QStringLiteral("umount"), {"-l", fFolder});
    }
    TLoopMountedImage(const TLoopMountedImage&) = delete;
    TLoopMountedImage& operator=(const TLoopMountedImage&) = delete;

    // Empty once mounted.
    const QString& Refusal() const { return fRefusal; }

    // Runs the program with the arguments; its output when it failed.
    static QString Run(const QString& pProgram, const QStringList& pArguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(pProgram, pArguments);
        if (!process.waitForFinished(60000))
            return pProgram + QStringLiteral(" did not finish");
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return pProgram + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return QString();
    }

private:
    QString fFolder;
    QString fRefusal;
    bool fMounted = false;
};
