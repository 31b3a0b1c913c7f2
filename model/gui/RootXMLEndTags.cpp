/*
 * Stores the content of three end tags in the root's fields and returns true for them; false tells
 * the caller that the tag is none of these and nothing was stored.
 */
#include "CustomRootData.h"

#include "FileNames.h"
#include "XMLParser.h"

bool TCustomRootData::XMLReadEndTag(const QString& pTagName, const QString& pContent)
{
    if (pTagName == QLatin1String("Filesystem")) {
        fFileSystemName = pContent;
        return true;
    }
    if (pTagName == QLatin1String("BytesPerCluster")) {
        fClusterSize = static_cast<quint32>(XMLSizeAttributes::ToInt64(pContent));
        return true;
    }
    if (pTagName == QLatin1String("Title")) {
        fTitle = FileNames::FromDisplay(pContent); // the writer gives names their display form
        return true;
    }
    return false;
}
