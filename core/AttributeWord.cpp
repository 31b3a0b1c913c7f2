/*
 * Converts attribute words to letters and back, and single bits to captions. All three functions
 * read the one table, so a new attribute needs just a row there, and the row order fixes the order
 * of the written letters.
 */
#include "AttributeWord.h"

#include "Exceptions.h"

namespace {

struct TAttributeLetter {
    TAttributes bit;
    QChar letter;
    const char* caption;
};

// In the order the letters are written.
const TAttributeLetter kLetters[] = {
    {attrReadOnly, 'R', "Readonly"},
    {attrHidden, 'H', "Hidden"},
    {attrSystem, 'S', "System"},
    {attrDirectory, 'D', "Directory"},
    {attrArchive, 'A', "Archive"},
    {attrCompressed, 'C', "Compressed"},
    {attrSparseFile, 'P', "Sparse File"},
    {attrTemporary, 'T', "Temporary"},
    {attrOffline, 'O', "Offline"},
    {attrReparsePoint, 'L', "Mount Point / Symbolic Link"},
    {attrEncrypted, 'E', "Encrypted"},
    {attrAlternateStreams, 'Z', "Alternate Data Streams"},
    {attrNotContentIndexed, 'I', "Content not Indexed"},
};

} // namespace

QString FileAttributesToString(TAttributes attributes)
{
    QString text;
    for (const auto& l : kLetters)
        if (attributes & l.bit)
            text += l.letter;
    return text;
}

// Adds up the bits letter by letter: "rh" gives 0x1 | 0x2 = 0x3, which is written back as "RH".
// The star counts only when it is the whole text; in "*R" it is an unknown letter and raises.
TAttributes StringToFileAttributes(const QString& text)
{
    if (text == QLatin1String("*"))
        return attrAllLetters;
    TAttributes result = 0;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        TAttributes bit = 0;
        // "I" is written but never read back.
        for (const auto& l : kLetters)
            if (l.letter == upper && l.bit != attrNotContentIndexed)
                bit = l.bit;
        if (bit == 0)
            throw EConvertError("Unknown File Attribute '" + QString(c) + "' in string '" + text + "'");
        if (result & bit)
            throw EConvertError("File Attribute '" + QString(c) + "' exists more then one time in string '" +
                                text + "'");
        result |= bit;
    }
    return result;
}

QString FileAttributeToCaption(TAttributes attribute)
{
    // The whole value must equal one bit, so a combination such as 0x3 finds no caption.
    for (const auto& l : kLetters)
        if (l.bit == attribute)
            return QString::fromLatin1(l.caption);
    return QString();
}
