#pragma once

#include "DBType.h"
#include "KovTypes.h"
#include "Serializer.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QXmlStreamAttributes;
class QXmlStreamWriter;

// File-search criteria: each criterion renders itself as a fragment of a
// WHERE clause over a root's files table ("fi", its folders "fo", its file
// versions "fv"), as a readable label and as HTML; a collection joins them
// with "and" or "or". The post-scan actions of the service and the GUI's
// searches use the same classes, so nothing here needs widgets or options:
// the dialect and the database's case sensitivity come in a context.

enum TSearchOperator {
    soEqual,
    soLowerEqual,
    soHigherEqual,
    soLower,
    soHigher,
    soNotEqual,
    soIn,
    soIsEmpty,
    soIsNotEmpty,
    soLike,
    soBitWiseAnd,
    soBetween,
    soNotBetween,
    soNotLike,
    soNotIn,
    soNone
};

enum TFilePropertyHM {
    fpName,
    fpFileType,
    fpRenameTime,
    fpRealSize,
    fpAllocatedSize,
    fpLastAccessTime,
    fpLastWriteTime,
    fpCreationTime,
    fpAttributes,
    fpCompressed,
    fpTemporary,
    fpOwner,
    fpAnnotation,
    fpHardlinks,
    fpFullPath,
    fpNone
};

enum TPredefinedSearches { psOldestFiles, psBiggestFiles, psTempFiles, psLongPathFiles, psNone };

// What rendering SQL depends on besides the criteria.
struct TSearchSQLContext {
    TDBType Dialect = UNDEF;
    // Texts are compared upper-cased on both sides when set.
    bool CaseSensitive = true;
    // The process-wide context: the options publish their database's kind
    // and case rule whenever these change.
    static TSearchSQLContext Current();
    static void SetCurrent(const TSearchSQLContext& context);
};

bool IsTextColumn(TViewType column);
QString SearchOperatorSQLText(TSearchOperator op, TViewType column, TDBType dialect);
QString SearchOperatorLabel(TSearchOperator op, TViewType column);
QString SearchOperatorHTML(TSearchOperator op, TViewType column);
// soBitWiseAnd has no opposite among the operators: it gives soNone.
TSearchOperator NegateSearchOperator(TSearchOperator op);
QString FilePropertyLabelStr(TFilePropertyHM property);
TViewType FilePropertyToViewType(TFilePropertyHM property);
TFilePropertyHM ViewTypeToFileProperty(TViewType viewType);

// A wildcard pattern ("*", "?") as the body of a LIKE literal for the
// operator (only like and not like convert wildcards): the database's own
// wildcards and the escape character in the pattern are escaped ("|" as the
// escape character; brackets on SQL Server and Access), with stripping a
// leading "%/" (or "%\") goes. The criteria bind the result
// (BoundTexts::Mark); it is never written into a statement as text.
QString PatternToLikeText(const QString& pattern, bool strip, TSearchOperator op, TDBType dialect);

// The files' type column (C_FILETYP) holds a name's last extension in lower
// case when it has at most this many characters, else nothing.
constexpr int FileTypeMaxLength = 10;

// The file type (lower case) that finds exactly the names an extension
// pattern ("*.txt") matches: the type column holds only a name's last
// extension and only up to its length, so a pattern with a wildcard, a "."
// or a delimiter in its extension, or a longer one, has none (empty).
QString ExactFileTypeOfPattern(const QString& pattern);

class TSearchOptionHM {
public:
    TSearchOptionHM(TViewType viewType = vt_Name, TSearchOperator op = soNone)
        : ViewType(viewType), SearchOperator(op)
    {
    }
    virtual ~TSearchOptionHM() = default;
    virtual std::unique_ptr<TSearchOptionHM> Clone() const
    {
        return std::make_unique<TSearchOptionHM>(*this);
    }

    // The SQL fragment; empty for the base class. Texts of the criteria stand
    // in it as marks (BoundTexts) that the connection binds when it runs.
    virtual QString ToString(bool useCurrentData, const QString& tablePrefix,
                             const TSearchSQLContext& context) const;
    QString ToString(bool useCurrentData, const QString& tablePrefix) const
    {
        return ToString(useCurrentData, tablePrefix, TSearchSQLContext::Current());
    }
    virtual QString OperatorLabelStr() const { return SearchOperatorLabel(SearchOperator, ViewType); }
    virtual QString OperationValueLabelStr() const { return QString(); }
    QString LabelString() const;
    QString HTMLString(bool bold) const;

    // The class name the XML form carries, and the values it stores.
    virtual QString ClassName() const { return QStringLiteral("TSearchOptionHM"); }
    virtual void WriteValues(QXmlStreamWriter& writer) const;
    virtual void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values);
    // A criterion of the class name; null for an unknown one.
    static std::unique_ptr<TSearchOptionHM> CreateByClassName(const QString& className);

    TFilePropertyHM FileProperty() const { return ViewTypeToFileProperty(ViewType); }
    void SetFileProperty(TFilePropertyHM property) { ViewType = FilePropertyToViewType(property); }

    TViewType ViewType;
    TSearchOperator SearchOperator;

protected:
    // alias.column, wrapped in UPPER()/UCASE() for a text comparison on a
    // case-sensitive database.
    QString ColumnReference(bool useCurrentData, const TSearchSQLContext& context, bool textComparison) const;
};

class TSearchOptionStringHM : public TSearchOptionHM {
public:
    TSearchOptionStringHM() = default;
    TSearchOptionStringHM(const QString& value, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(value)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionStringHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionStringHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override { return OperationValue; }
    QString OperationValue;
};

class TSearchOptionIntHM : public TSearchOptionHM {
public:
    TSearchOptionIntHM() = default;
    TSearchOptionIntHM(qint64 value, TSizeUnit sizeType, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(value), SizeType(sizeType)
    {
    }
    // The size type is the largest unit (TB, GB, MB, KB) not above the value, else bytes.
    TSearchOptionIntHM(qint64 value, TSearchOperator op, TViewType viewType);
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionIntHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionIntHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override;
    qint64 OperationValue = 0;
    TSizeUnit SizeType = suByte;
};

class TSearchOptionDateHM : public TSearchOptionHM {
public:
    TSearchOptionDateHM() = default;
    TSearchOptionDateHM(TDateTime value, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(value)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionDateHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionDateHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override;
    TDateTime OperationValue = 0;
};

// A number of days before today.
class TSearchOptionSinceDateHM : public TSearchOptionHM {
public:
    TSearchOptionSinceDateHM() = default;
    TSearchOptionSinceDateHM(int days, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(days)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionSinceDateHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionSinceDateHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override;
    // The start of the day that many days before now.
    TDateTime StartDay() const;
    int OperationValue = 0;
};

class TSearchOptionTwoDatesHM : public TSearchOptionHM {
public:
    TSearchOptionTwoDatesHM() = default;
    TSearchOptionTwoDatesHM(TDateTime first, TDateTime second, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue1(first), OperationValue2(second)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionTwoDatesHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionTwoDatesHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override;
    TDateTime OperationValue1 = 0;
    TDateTime OperationValue2 = 0;
};

// Values (in, not in) or wildcard patterns (like, not like), which match what
// the file system's pattern lists match (TPathPatterns::MatchesGivenPattern);
// with IncludeFolders a name pattern holding a delimiter is matched against
// the file's path (folder path, delimiter, name), any other against its name.
class TSearchOptionTStringsHM : public TSearchOptionHM {
public:
    TSearchOptionTStringsHM() = default;
    TSearchOptionTStringsHM(const QStringList& values, bool includeFolders, TSearchOperator op,
                            TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(values), IncludeFolders(includeFolders)
    {
    }
    // The entries of a text split at the separator (none for an empty text).
    TSearchOptionTStringsHM(const QString& text, QChar separator, bool includeFolders, TSearchOperator op,
                            TViewType viewType);
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionTStringsHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionTStringsHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override;
    QStringList OperationValue;
    bool IncludeFolders = false;
};

// Attribute bits (bit number i stands for 2 to the power i) that must all be
// set, or with Negate not all of them.
class TSearchOptionAttributesHM : public TSearchOptionHM {
public:
    TSearchOptionAttributesHM() = default;
    TSearchOptionAttributesHM(const QList<int>& bits, bool negate, TSearchOperator op, TViewType viewType)
        : TSearchOptionHM(viewType, op), OperationValue(bits), Negate(negate)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionAttributesHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionAttributesHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperatorLabelStr() const override;
    QString OperationValueLabelStr() const override;
    qint64 BitValue() const;
    QList<int> OperationValue;
    bool Negate = false;
};

// The length of a file's full path (folder path and name).
class TSearchOptionFullPathHM : public TSearchOptionHM {
public:
    TSearchOptionFullPathHM(quint32 length = 255, TSearchOperator op = soHigherEqual)
        : TSearchOptionHM(vt_FullPath, op), OperationValue(length)
    {
    }
    std::unique_ptr<TSearchOptionHM> Clone() const override
    {
        return std::make_unique<TSearchOptionFullPathHM>(*this);
    }
    QString ClassName() const override { return QStringLiteral("TSearchOptionFullPathHM"); }
    void WriteValues(QXmlStreamWriter& writer) const override;
    void ReadValues(const QXmlStreamAttributes& attributes, const QStringList& values) override;

    QString ToString(bool useCurrentData, const QString& tablePrefix,
                     const TSearchSQLContext& context) const override;
    QString OperationValueLabelStr() const override { return QString::number(OperationValue); }
    quint32 OperationValue = 255;
};

class TSearchOptionCollectionHM {
public:
    explicit TSearchOptionCollectionHM(bool konjunktiveJoin = true) : KonjunktiveJoin(konjunktiveJoin) {}
    TSearchOptionCollectionHM(const TSearchOptionCollectionHM& other) { Assign(other); }
    TSearchOptionCollectionHM& operator=(const TSearchOptionCollectionHM& other)
    {
        Assign(other);
        return *this;
    }
    static TSearchOptionCollectionHM Predefined(TPredefinedSearches search);

    void Assign(const TSearchOptionCollectionHM& other);
    TSearchOptionHM* Add(std::unique_ptr<TSearchOptionHM> option);
    int Count() const { return static_cast<int>(fItems.size()); }
    TSearchOptionHM* GetItem(int index) const { return fItems.at(index).get(); }
    void Clear() { fItems.clear(); }

    QString ToString(bool useCurrentData, const QString& tablePrefix, const TSearchSQLContext& context) const;
    QString ToString(bool useCurrentData, const QString& tablePrefix) const
    {
        return ToString(useCurrentData, tablePrefix, TSearchSQLContext::Current());
    }
    QString ToLabelString() const;
    QString ToHTMLString(const QString& separator, bool bold) const;
    // Equal SQL (without current data and prefix) ignoring case; none
    // equals an empty collection.
    bool Equals(const TSearchOptionCollectionHM* other) const;
    bool IsEmpty() const { return fItems.empty(); }
    bool IncludeFolders() const;
    bool ExcludeReparsePoints() const;

    bool StringsOptionExists(TViewType column, const QStringList* values) const;
    TSearchOptionHM* GetSearchOption(TViewType column, TSearchOperator op) const;
    TSearchOptionAttributesHM* GetAttributesSearchOptions(bool negate, TSearchOperator op) const;
    bool RemoveSearchOptions(TViewType column);

    // The XML form: the join and every criterion with its class name and
    // values. Reading an unknown class skips that criterion; text that is
    // not such XML leaves the collection unchanged and answers false.
    QString ToXMLString() const;
    bool FromXMLString(const QString& xml);
    // Raises an exception naming the file when it cannot be written.
    void SaveToXML(const QString& fileName) const;
    // False, leaving the collection unchanged, when the file does not exist.
    bool ApplyFromXML(const QString& fileName);

    bool KonjunktiveJoin = true;

private:
    std::vector<std::unique_ptr<TSearchOptionHM>> fItems;
};

// A saved search: a name and its criteria. The options file keeps the
// criteria as their XML text.
class TSearchQueryHM : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString SearchOptions READ SearchOptionsXML WRITE SetSearchOptionsXML)
public:
    Q_INVOKABLE explicit TSearchQueryHM(QObject* pParent = nullptr);
    QString SearchOptionsXML() const;
    // Text that is not a stored criteria list leaves an empty one.
    void SetSearchOptionsXML(const QString& pXML);

    QString Name;
    std::shared_ptr<TSearchOptionCollectionHM> SearchOptions;
};

// The saved searches. The options' list starts empty; WithPredefined gives
// the four predefined ones. A copy shares the criteria collections of its
// source.
class TSearchQueryCollectionHM : public TKovCollection {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSearchQueryCollectionHM(QObject* pParent = nullptr);
    TSearchQueryCollectionHM(const TSearchQueryCollectionHM& pOther, QObject* pParent = nullptr);
    static std::unique_ptr<TSearchQueryCollectionHM> WithPredefined();

    static QString PredefinedSearchName(TPredefinedSearches search);
    void Add(const QString& name, std::shared_ptr<TSearchOptionCollectionHM> options);
    // Names compare ignoring case; a menu caption's leading "&" is ignored.
    bool Delete(const QString& name);
    std::shared_ptr<TSearchOptionCollectionHM> GetSearchOptionsByName(const QString& name) const;
    TSearchQueryHM* GetItem(int pIndex) const { return ItemAs<TSearchQueryHM>(pIndex); }

private:
    int IndexOf(const QString& name) const;
};
