#pragma once

#include <QList>
#include <QString>

#include <functional>

// Writes a disc image holding a UDF file system (UDF 1.02, bridged with ISO
// 9660 and Rock Ridge for readers without UDF) through the genisoimage
// program: no file system is mounted and nothing is copied first. The
// items are given as grafts, a place on the disc for a file or for the
// content of a folder of this machine.
class TUdfImageWriter {
public:
    struct TGraft {
        // Below the disc's root, "/" separated, without leading delimiter;
        // empty for the root itself.
        QString DiscPath;
        QString LocalPath;
    };

    // The program that writes the image.
    static QString ProgramName();

    explicit TUdfImageWriter(const QString& volumeName);

    // False (with the reason) for a name the program's list cannot carry.
    static bool Carries(const TGraft& graft, QString& message);
    // The graft must be one the list carries.
    void AddGraft(const TGraft& graft) { fGrafts << graft; }
    bool IsEmpty() const { return fGrafts.isEmpty(); }

    // While this answers true a running program is stopped (the calls then
    // fail with "cancelled").
    void SetCancelCheck(std::function<bool()> canceled) { fCanceled = std::move(canceled); }

    // The bytes the image will take; -1 with the reason when the program
    // cannot tell.
    qint64 ImageSize(QString& message) const;
    // The bytes an image without items takes (its file system alone).
    qint64 EmptyImageSize(QString& message) const;
    // Writes the image into the file; false with the reason.
    bool WriteImage(const QString& imagePath, QString& message) const;

private:
    // Runs the program on the grafts with the further arguments; false with
    // the reason. Its standard output goes to output.
    bool Run(const QStringList& arguments, QByteArray* output, QString& message) const;

    QString fVolumeName;
    QList<TGraft> fGrafts;
    std::function<bool()> fCanceled;
};
