/*
 * Keeps texts with the time of their last use in a list that stays in insertion order, so the
 * newest and oldest are found by scanning the stamps, not by position. Lookups go through IndexOf
 * and the virtual SameText, so an override changes what counts as a duplicate throughout. Add
 * stamps with the current time and trims to the maximum, while AddEntry takes a given stamp and
 * leaves the length alone, which is how ReadProperties restores saved entries.
 */
#include "RecentlyUsedStrings.h"

#include "OptionsReaderWriter.h"

TRecentlyUsedStrings::TRecentlyUsedStrings(int pMaxEntries) : fMaxEntries(pMaxEntries) {}

bool TRecentlyUsedStrings::SameText(const QString& pText1, const QString& pText2) const
{
    return pText1.compare(pText2, Qt::CaseInsensitive) == 0;
}

int TRecentlyUsedStrings::IndexOf(const QString& pText) const
{
    for (int i = 0; i < fEntries.size(); ++i)
        if (SameText(fEntries[i].Text, pText))
            return i;
    return -1;
}

void TRecentlyUsedStrings::Add(const QString& pText)
{
    const int index = IndexOf(pText);
    // A known text keeps its place and stored spelling; only its stamp moves, and no trimming
    // follows.
    if (index >= 0) {
        fEntries[index].TimeStamp = Now();
        return;
    }
    AddEntry(pText, Now());
    // A list loaded above the maximum can lose several entries here. SameText has to match a text
    // with itself, or Delete would not find the oldest and the loop would not end.
    while (fEntries.size() > fMaxEntries && !fEntries.isEmpty())
        Delete(GetOldest());
}

void TRecentlyUsedStrings::AddEntry(const QString& pText, TDateTime pTimeStamp)
{
    if (pText.isEmpty())
        return;
    const int index = IndexOf(pText);
    if (index >= 0)
        fEntries[index] = {pText, pTimeStamp};
    else
        fEntries.append({pText, pTimeStamp});
}

void TRecentlyUsedStrings::Delete(const QString& pText)
{
    const int index = IndexOf(pText);
    if (index >= 0)
        fEntries.removeAt(index);
}

// The maximum is not copied, so the list may stay too long until Add takes a new text.
void TRecentlyUsedStrings::Assign(const TRecentlyUsedStrings& pOther)
{
    fEntries = pOther.fEntries;
}

TDateTime TRecentlyUsedStrings::TimeStamp(const QString& pText) const
{
    const int index = IndexOf(pText);
    return index < 0 ? 0 : fEntries[index].TimeStamp;
}

QString TRecentlyUsedStrings::GetNewest() const
{
    const TEntry* best = nullptr;
    for (const TEntry& e : fEntries)
        if (!best || e.TimeStamp > best->TimeStamp)
            best = &e;
    return best ? best->Text : QString();
}

QString TRecentlyUsedStrings::GetOldest() const
{
    const TEntry* best = nullptr;
    for (const TEntry& e : fEntries)
        if (!best || e.TimeStamp < best->TimeStamp)
            best = &e;
    return best ? best->Text : QString();
}

QStringList TRecentlyUsedStrings::Texts() const
{
    QStringList texts;
    for (const TEntry& e : fEntries)
        texts << e.Text;
    return texts;
}

void TRecentlyUsedStrings::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard section(pWriter, pPrefix, true);
    // Without this, saving three items over five would leave Item3 and Item4 to be read back.
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(ClassName());
    for (int i = 0; i < fEntries.size(); ++i) {
        TSectionGuard item(pWriter, QStringLiteral("Item") + QString::number(i), true);
        pWriter.WriteString(QStringLiteral("Path"), fEntries[i].Text);
        pWriter.WriteFloat(QStringLiteral("TimeStamp"), fEntries[i].TimeStamp);
    }
}

void TRecentlyUsedStrings::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    Clear();
    TSectionGuard section(pReader, pPrefix, false);
    if (!section.Ok())
        return;
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("Item") + QString::number(i);
        if (!pReader.SectionExists(name))
            break;
        TSectionGuard item(pReader, name, false);
        QString text;
        double stamp = 0;
        pReader.ReadString(QStringLiteral("Path"), text);
        pReader.ReadFloat(QStringLiteral("TimeStamp"), stamp);
        // An item with empty text is skipped; of two equal texts the later overwrites the earlier.
        AddEntry(text, stamp);
    }
}
