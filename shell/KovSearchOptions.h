#pragma once

#include <QString>
#include <QStringList>

struct TFolderEntry;

enum class TFilesFolders { ffFilesOnly, ffFoldersOnly, ffFilesAndFolders };

// Which entries a file search accepts: name patterns (";"-separated), files
// or folders, size bounds, hidden entries and date ranges. Dates are local
// (days since 1899-12-30); a bound of 1.0 or less is not set.
class TKovSearchOptions {
public:
    TKovSearchOptions();
    virtual ~TKovSearchOptions() = default;
    void Assign(const TKovSearchOptions& source);
    virtual void Reset();

    qint64 MaxFileSize = -1; // negative: no upper bound
    qint64 MinFileSize = 0;
    bool RecursiveSearch = true;
    bool IncludeHidden = false;
    bool UseFullPathWhenComparing = false;

    virtual TFilesFolders GetFilesAndFolders() const { return fFilesAndFolders; }
    void SetFilesAndFolders(TFilesFolders value) { fFilesAndFolders = value; }
    QString Filter() const { return fFilter; }
    void SetFilter(const QString& value);
    bool AutoWildcard() const { return fAutoWildcard; }
    void SetAutoWildcard(bool value);
    const QStringList& FilterList() const { return fSplittedFilter; }

    void SetCreationDateMax(double value);
    void SetCreationDateMin(double value);
    void SetAccessDateMax(double value);
    void SetAccessDateMin(double value);
    void SetLastWriteDateMax(double value);
    void SetLastWriteDateMin(double value);
    double CreationDateMax() const { return fDates[0].Local; }
    double CreationDateMin() const { return fDates[1].Local; }
    double AccessDateMax() const { return fDates[2].Local; }
    double AccessDateMin() const { return fDates[3].Local; }
    double LastWriteDateMax() const { return fDates[4].Local; }
    double LastWriteDateMin() const { return fDates[5].Local; }
    quint64 CreationDateMax_FileTime() const { return fDates[0].Utc; }
    quint64 LastWriteDateMin_FileTime() const { return fDates[5].Utc; }

    virtual bool MatchesDates(const TFolderEntry& entry) const;
    // The entry of a folder (whose path ends with "/").
    virtual bool Matches(const TFolderEntry& entry, const QString& folderPath) const;

private:
    void splitFilter();
    struct Bound {
        double Local = 0;
        quint64 Utc = 0;
    };
    Bound fDates[6];
    TFilesFolders fFilesAndFolders = TFilesFolders::ffFilesAndFolders;
    QString fFilter = QStringLiteral("*");
    bool fAutoWildcard = true;
    QStringList fSplittedFilter;
};

// The trimmed parts of a text between separators (empty parts kept), a
// non-empty trimmed rest last.
void SplitText(const QString& text, const QString& separator, QStringList& list);
// A local date-time as a UTC file time (100-ns units since 1601).
quint64 DateTimeToUtcFileTime(double localDateTime);
