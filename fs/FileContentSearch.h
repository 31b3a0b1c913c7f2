#pragma once

#include <QString>

// Finds a text in a file's bytes. The text is looked for in the encoding the
// file's byte-order mark names (UTF-8, UTF-16 LE or BE); without a mark in
// the system's 8-bit encoding first and then as UTF-16 LE.
class TFileContentSearch {
public:
    enum TOpenMode { omStream, omMMFile };

    // Byte offset of the first occurrence of the text in the file; -1 when
    // absent, 0 for an empty pattern. Open and read errors raise EOSError.
    // The mapped mode reads through the read-only file window.
    static qint64 Search(const QString& pPattern, const QString& pFileName, TOpenMode pOpenMode = omStream);
    // Size of the blocks and views Search reads; tests lower it.
    static qint64 SearchBlockSize;
};
