/*
 * Picks a small icon for each file-type group, keeps the ordered list of groups and stores that
 * list in the options. An icon request goes from a group through the replaceable functions in
 * TFileTypeIcons to a process-wide name list, and the group caches the resulting index. The list
 * owns its groups and creates copied or loaded ones through the virtual NewGroup, so a descendant
 * decides their class. Order matters throughout: file lookup takes the first match, and new groups
 * go in before the last one.
 */
#include "FileTypeGroups.h"

#include "Exceptions.h"
#include "OptionsReaderWriter.h"

#include <QMimeDatabase>
#include <QMutex>

namespace {

// The default icon list: icon names of MIME types, numbered from 1 in the
// order they were first asked for.
QMutex gIconMutex;
// Names are only appended, so an index once handed out keeps its meaning for the life of the
// process. Guarded by gIconMutex.
QStringList gIconNames;

// One lock covers both search and append, so two threads asking for the same new name get the same
// index. The first name gets 1, the second 2, and a repeat of the first gets 1 again.
int IconIndexOfName(const QString& pIconName)
{
    QMutexLocker locker(&gIconMutex);
    int i = int(gIconNames.indexOf(pIconName));
    if (i < 0) {
        gIconNames.append(pIconName);
        i = int(gIconNames.size()) - 1;
    }
    return i + 1;
}

int DefaultSmallIconIndex(const QString& pPattern)
{
    // Only plain extension patterns name a file type: "*.wav".
    if (!pPattern.startsWith(QLatin1String("*.")))
        return 0;
    const QString extension = pPattern.mid(2);
    if (extension.isEmpty() || extension.contains(u'*') || extension.contains(u'?'))
        return 0;
    static const QMimeDatabase db;
    // The made-up name "file.wav" is enough because MatchExtension looks at the name alone and
    // opens no file.
    const QMimeType type = db.mimeTypeForFile("file." + extension, QMimeDatabase::MatchExtension);
    // The default type means the extension is unknown; 0 lets the caller fall back to the
    // unknown-file icon.
    if (!type.isValid() || type.isDefault())
        return 0;
    return IconIndexOfName(type.iconName());
}

int DefaultUnknownFileIconIndex()
{
    return IconIndexOfName(QStringLiteral("application-octet-stream"));
}

} // namespace

std::function<int(const QString&)> TFileTypeIcons::SmallIconIndex = DefaultSmallIconIndex;
std::function<int()> TFileTypeIcons::UnknownFileIconIndex = DefaultUnknownFileIconIndex;

QString TFileTypeIcons::IconName(int pIndex)
{
    QMutexLocker locker(&gIconMutex);
    // Index 0 becomes position -1, for which value() returns an empty string, as it does past the
    // end.
    return gIconNames.value(pIndex - 1);
}

// The name list stays, so indexes already cached by groups still resolve.
void TFileTypeIcons::ResetToDefaults()
{
    SmallIconIndex = DefaultSmallIconIndex;
    UnknownFileIconIndex = DefaultUnknownFileIconIndex;
}

// ---- TFileTypeGroupBase ----

TFileTypeGroupBase::TFileTypeGroupBase(const QString& pCaption, const QString& pExtensionForIcon,
                                       const QString& pDescription, const QString& pPatterns)
    : TPatterns(pCaption), fDescription(pDescription), fExtensionForIcon(pExtensionForIcon)
{
    AssignFromString(pPatterns);
}

void TFileTypeGroupBase::SetExtensionForIcon(const QString& pValue)
{
    if (pValue == fExtensionForIcon)
        return;
    fExtensionForIcon = pValue;
    // Anything below 1 counts as not computed, so the next SystemIconIndex() looks the icon up
    // again.
    fSystemIconIndex = 0;
}

// A set icon extension decides alone: when it yields no icon, the patterns are not tried. Without
// one, the first pattern with a positive index wins. Either way, a failed lookup ends at the
// unknown-file icon.
int TFileTypeGroupBase::ComputeSystemIconIndex() const
{
    int index = 0;
    if (!fExtensionForIcon.isEmpty()) {
        if (TFileTypeIcons::SmallIconIndex)
            index = TFileTypeIcons::SmallIconIndex(fExtensionForIcon);
    } else if (TFileTypeIcons::SmallIconIndex) {
        for (const QString& pattern : Items()) {
            index = TFileTypeIcons::SmallIconIndex(pattern);
            if (index > 0)
                break;
        }
    }
    if (index <= 0 && TFileTypeIcons::UnknownFileIconIndex)
        index = TFileTypeIcons::UnknownFileIconIndex();
    return index;
}

int TFileTypeGroupBase::SystemIconIndex()
{
    if (fSystemIconIndex >= 1)
        return fSystemIconIndex;
    fSystemIconIndex = ComputeSystemIconIndex();
    return fSystemIconIndex;
}

// Recomputes even when an index is cached, which is needed after the functions in TFileTypeIcons
// are replaced, since that leaves cached indexes alone.
void TFileTypeGroupBase::UpdateSystemIconIndex()
{
    fSystemIconIndex = ComputeSystemIconIndex();
}

bool TFileTypeGroupBase::IsFallBackGroup() const
{
    return IndexOf(QStringLiteral("*")) >= 0;
}

// ---- TFileTypeGroupList ----

TFileTypeGroupList::~TFileTypeGroupList() = default;

// With three groups, -2 gives 2, while 3 and -3 raise; on an empty list even 0 raises.
int TFileTypeGroupList::CheckedIndex(int pIndex) const
{
    const int i = pIndex < 0 ? -pIndex : pIndex;
    if (i >= Count())
        throw EInvalidArgumentValue(QStringLiteral("pIndex"), QString::number(pIndex),
                                    QStringLiteral("The list holds %1 file-type groups.").arg(Count()));
    return i;
}

TFileTypeGroupBase& TFileTypeGroupList::GroupAt(int pIndex) const
{
    return *fGroups[size_t(CheckedIndex(pIndex))];
}

void TFileTypeGroupList::Add(TFileTypeGroupBase* pGroup)
{
    if (!pGroup)
        throw EArgumentNilException(QStringLiteral("pGroup"));
    fGroups.emplace_back(pGroup);
}

void TFileTypeGroupList::AddNewGroup(TFileTypeGroupBase* pGroup)
{
    if (!pGroup)
        throw EArgumentNilException(QStringLiteral("pGroup"));
    // With groups A, B and "*", a new group C gives A, B, C, "*".
    if (fGroups.empty())
        fGroups.emplace_back(pGroup);
    else
        fGroups.emplace(fGroups.end() - 1, pGroup);
}

void TFileTypeGroupList::SetGroup(int pIndex, TFileTypeGroupBase* pGroup)
{
    if (!pGroup)
        throw EArgumentNilException(QStringLiteral("pGroup"));
    // Ownership is taken before the index check, so a bad index frees the new group while the
    // exception leaves the list unchanged.
    std::unique_ptr<TFileTypeGroupBase> owned(pGroup);
    fGroups[size_t(CheckedIndex(pIndex))] = std::move(owned);
}

void TFileTypeGroupList::Assign(const TFileTypeGroupList& pOther)
{
    // Clearing the list would destroy the source when both are the same.
    if (&pOther == this)
        return;
    fGroups.clear();
    for (const auto& g : pOther.fGroups) {
        // The patterns are left empty here because Assign on the next line brings them over.
        TFileTypeGroupBase* copy = NewGroup(g->Caption(), g->ExtensionForIcon(), g->Description(), QString());
        copy->Assign(*g);
        // Set after Assign, so the caption is the source's whatever Assign does to the name.
        copy->SetName(g->Caption());
        fGroups.emplace_back(copy);
    }
}

// A "*" group placed earlier would hide every group behind it, which is why the fallback belongs
// last.
int TFileTypeGroupList::IndexOfFile(const QString& pFileName) const
{
    for (int i = 0; i < Count(); ++i)
        if (fGroups[size_t(i)]->Matches(pFileName))
            return i;
    return -1;
}

void TFileTypeGroupList::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard prefix(pWriter, pPrefix, true);
    // Without erasing, a shorter list would leave old "Group" sections behind, and ReadProperties
    // would load them as well.
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    for (int i = 0; i < Count(); ++i) {
        const TFileTypeGroupBase& g = *fGroups[size_t(i)];
        TSectionGuard group(pWriter, "Group" + QString::number(i), true);
        pWriter.WriteString(QStringLiteral("Caption"), g.Caption());
        pWriter.WriteString(QStringLiteral("Description"), g.Description());
        pWriter.WriteString(QStringLiteral("ExtensionForIcon"), g.ExtensionForIcon());
        TSectionGuard patterns(pWriter, QStringLiteral("Patterns"), true);
        pWriter.WriteStrings(g.Items());
    }
}

void TFileTypeGroupList::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard prefix(pReader, pPrefix, false);
    // Checked before the clear, so groups set up beforehand survive an empty store.
    if (!prefix.Ok() || !pReader.SectionExists(QStringLiteral("Group0")))
        return;
    fGroups.clear();
    // Numbering must have no gaps: with Group0, Group1 and Group3, reading stops after two groups.
    for (int i = 0; pReader.SectionExists("Group" + QString::number(i)); ++i) {
        TSectionGuard group(pReader, "Group" + QString::number(i), false);
        QString caption, description, extension;
        pReader.ReadString(QStringLiteral("Caption"), caption);
        pReader.ReadString(QStringLiteral("Description"), description);
        pReader.ReadString(QStringLiteral("ExtensionForIcon"), extension);
        QStringList patterns;
        if (pReader.SectionExists(QStringLiteral("Patterns"))) {
            TSectionGuard section(pReader, QStringLiteral("Patterns"), false);
            pReader.ReadStrings(patterns);
        }
        fGroups.emplace_back(NewGroup(caption, extension, description, patterns.join(u';')));
    }
}

// ---------------------------------------------------------------------------
// TBasicFileTypeGroupData

void TBasicFileTypeGroupData::AddToTreeView(IVirtualTree& pTree, void* pUserData)
{
    // Node has meaning only within Tree, so the two are set together.
    Node = pTree.AddTopLevelNode(pUserData);
    Tree = &pTree;
    pTree.SetHasChildren(Node, true);
}

bool TBasicFileTypeGroupData::NodeIsFileTypeGroup(PVirtualNode) const
{
    return false;
}

// SizeData, Node and Tree are plain fields, not properties, so copying leaves this object's total
// and tree position as they are.
void TBasicFileTypeGroupData::AssignGeneric(const QObject* pSource, bool pRaiseIfNoPropertyMatched)
{
    TKOVSerializer::AssignGenericProperties(this, pSource, pRaiseIfNoPropertyMatched);
}

void TBasicFileTypeGroupData::ReadOptions(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TKOVSerializer::ReadObjectFromOptions(this, pReader, pPrefix);
}

void TBasicFileTypeGroupData::WriteOptions(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TKOVSerializer::WriteObjectToOptions(this, pWriter, pPrefix);
}
