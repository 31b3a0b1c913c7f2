#include "ReportFile.h"

#include <QFileInfo>

TReportFile::TReportFile(const QString& pPath) : fPath(pPath) {}

TReportFile::~TReportFile()
{
    if (fSaveFile && fSaveFile->isOpen())
        fSaveFile->cancelWriting();
}

bool TReportFile::Open(QString& pError)
{
    const QFileInfo info(fPath);
    if (info.exists() && !info.isFile()) {
        // Never replace a device or a pipe by a regular file.
        fDirectFile = std::make_unique<QFile>(fPath);
        if (fDirectFile->open(QIODevice::WriteOnly))
            return true;
        pError = fDirectFile->errorString();
        return false;
    }
    fSaveFile = std::make_unique<QSaveFile>(fPath);
    if (fSaveFile->open(QIODevice::WriteOnly))
        return true;
    pError = fSaveFile->errorString();
    return false;
}

QIODevice& TReportFile::Device()
{
    if (fDirectFile)
        return *fDirectFile;
    return *fSaveFile;
}

bool TReportFile::Commit(QString& pError)
{
    if (fDirectFile) {
        const bool ok = fDirectFile->error() == QFileDevice::NoError && fDirectFile->flush();
        const QString reason = fDirectFile->errorString();
        fDirectFile->close();
        if (ok && fDirectFile->error() == QFileDevice::NoError)
            return true;
        pError = fDirectFile->error() != QFileDevice::NoError ? fDirectFile->errorString() : reason;
        return false;
    }
    if (fSaveFile && fSaveFile->commit())
        return true;
    pError = fSaveFile ? fSaveFile->errorString() : QString();
    return false;
}

QString TReportFile::ErrorString() const
{
    if (fDirectFile)
        return fDirectFile->errorString();
    return fSaveFile ? fSaveFile->errorString() : QString();
}
