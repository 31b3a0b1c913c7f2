#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// The version resource of a Windows executable or library (PE image), read
// straight from the file so that scanned .exe and .dll files show their
// versions on any system. Malformed or truncated files are answered as
// "no version resource"; nothing is trusted that lies outside the file.
struct TVersionResource {
    // The fixed part of the resource.
    uint32_t FileVersionMS = 0;
    uint32_t FileVersionLS = 0;
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    bool HasFixedInfo = false;

    struct TTranslation {
        uint16_t Language = 0;
        uint16_t CodePage = 0;
    };
    // The language and code-page pairs listed under "VarFileInfo\Translation".
    QList<TTranslation> Translations;
    // Text tables keyed by their eight-digit hex name in lower case
    // ("040904b0"), each mapping a value name to its text.
    QHash<QString, QHash<QString, QString>> StringTables;

    // A text of the table for language and code page; empty when missing.
    QString Text(uint16_t language, uint16_t codePage, const QString& name) const;
};

namespace VersionResource {

// Reads the version resource of a PE file. False when the file cannot be
// read, is no PE image or has no version resource.
bool ReadFromFile(const QString& path, TVersionResource& result);

// Parses a version-resource block (the resource data itself).
bool Parse(const QByteArray& block, TVersionResource& result);

} // namespace VersionResource
