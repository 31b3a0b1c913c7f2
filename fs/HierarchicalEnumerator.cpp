#include "HierarchicalEnumerator.h"

#include "Exceptions.h"

#include <mutex>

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

const char* const kFlagNames[] = {"heoFollowLinks", "heoTrackHardLinksAndADS", "heoSizeOnStorage",
                                  "heoNoCaching",   "heoIgnoreItemAttributes", "heoUseBackupPrivilege",
                                  "heoLegacy",      "heoNoRecursive"};

} // namespace

QString FileAttributesToString(TAttributes attributes)
{
    QString text;
    for (const auto& l : kLetters)
        if (attributes & l.bit)
            text += l.letter;
    return text;
}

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
    for (const auto& l : kLetters)
        if (l.bit == attribute)
            return QString::fromLatin1(l.caption);
    return QString();
}

QString EnumeratorFlagsToString(const THierarchicalEnumeratorFlags& flags)
{
    QString text;
    for (int i = 0; i < 8; ++i)
        if (flags.Contains(static_cast<THierarchicalEnumeratorFlag>(i)))
            text += QLatin1String(kFlagNames[i]) + ';';
    return text;
}

TStringsHierarchicalObjectEnumeratorPtr TBaseHierarchicalEnumerator::GetEnumerator()
{
    return std::make_shared<TStringsHierarchicalObjectEnumerator>(shared_from_this());
}

bool TBaseHierarchicalEnumerator::AllSubFoldersAreLinks(const IHierarchicalEnumeratorPtr& enumerator)
{
    if (!enumerator)
        return true;
    while (enumerator->Next())
        if (enumerator->IsFolder() && !enumerator->IsLink())
            return false;
    return true;
}

int TBaseVisualHierarchicalEnumerator::GetImage(TImageKind pImageKind, int, int& pImageList)
{
    pImageList = GetImageList();
    return pImageKind == ikNormal || pImageKind == ikSelected ? GetImageIndex() : -1;
}

namespace {

std::mutex gIconLookupLock;
TSystemIconIndexLookup gIconLookup;

} // namespace

void SetSystemIconIndexLookup(TSystemIconIndexLookup pLookup)
{
    std::lock_guard lock(gIconLookupLock);
    gIconLookup = std::move(pLookup);
}

int SystemIconIndex(const QString& pPath, bool pByName)
{
    TSystemIconIndexLookup lookup;
    {
        std::lock_guard lock(gIconLookupLock);
        lookup = gIconLookup;
    }
    return lookup ? lookup(pPath, pByName) : -1;
}
