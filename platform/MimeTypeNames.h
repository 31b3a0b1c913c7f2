#pragma once

#include <QMimeType>
#include <QString>

// The system's MIME type of a file name, judged by its name alone. Some
// extensions belong to several types of equal weight (".pm" is a Perl module
// and a desktop-publishing document); a text type wins then, as source and
// script files are what such names mostly are on this system.
QMimeType MimeTypeOfFileName(const QString& pFileName);

// The type's description ("Perl script") in the language of the program's
// texts; empty when the name gives no type.
QString FileTypeDescriptionOfName(const QString& pFileName);
