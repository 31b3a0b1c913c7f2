/*
 * Declares QObject classes whose Q_PROPERTY and Q_CLASSINFO entries give persistence code
 * something to walk by meta-object. TSampleOptions creates a TSampleSettings as its child, and
 * that in turn creates a nested object, a collection, a dictionary and a list, so one root reaches
 * the whole tree. Class info keys have the form "kind:Property" and tie a storage rule such as
 * encrypt, path, deprecated or stored to the property of that name. The names inside those strings
 * are not checked by the compiler, so a renamed property needs its keys changed too.
 */
#pragma once

#include "CommonGlobalOptions.h"
#include "Serializer.h"

#include <QObject>

// Sample persistent classes shared by the serialiser and options-store tests.

class TSampleItem : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER fName)
    Q_PROPERTY(int Count MEMBER fCount)
public:
    // Q_INVOKABLE puts the constructor into the meta-object, without which
    // QMetaObject::newInstance() could not create an item from its class alone.
    Q_INVOKABLE explicit TSampleItem(QObject* pParent = nullptr) : TKovCollectionItem(pParent) {}
    QString fName;
    int fCount = 0;
};

class TSampleSpecialItem : public TSampleItem {
    Q_OBJECT
    Q_PROPERTY(double Factor MEMBER fFactor)
public:
    // The inherited properties come first in the meta-object, so Name and Count precede Factor.
    Q_INVOKABLE explicit TSampleSpecialItem(QObject* pParent = nullptr) : TSampleItem(pParent) {}
    double fFactor = 0;
};

class TSampleSub : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER fWidth)
    Q_PROPERTY(QString Folder MEMBER fFolder)
    Q_CLASSINFO("path:Folder", "")
public:
    Q_INVOKABLE explicit TSampleSub(QObject* pParent = nullptr) : QObject(pParent) {}
    // Starts at 10, so a stored zero can be told from an untouched object.
    int fWidth = 10;
    QString fFolder;
};

// A settings class with one property of every stored kind.
class TSampleSettings : public QObject {
    Q_OBJECT
public:
    enum TMode { mdFirst, mdSecond, mdThird };
    Q_ENUM(TMode)
    enum TOption { opNone = 0, opA = 1, opB = 2, opC = 4 };
    // The options are powers of two so that they combine without overlap: opA | opC is 5.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)
    // A Boolean-like type under another name: stored as an integer.
    enum TByteBool { bbFalse, bbTrue };
    Q_ENUM(TByteBool)

private:
    Q_PROPERTY(bool Enabled MEMBER fEnabled)
    Q_PROPERTY(int Count MEMBER fCount)
    Q_PROPERTY(qint64 Big MEMBER fBig)
    Q_PROPERTY(double Ratio MEMBER fRatio)
    Q_PROPERTY(QChar Letter MEMBER fLetter)
    Q_PROPERTY(TMode Mode MEMBER fMode)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TByteBool ByteBool MEMBER fByteBool)
    Q_PROPERTY(QString Text MEMBER fText)
    Q_PROPERTY(QString Password MEMBER fPassword)
    Q_PROPERTY(QString Folder MEMBER fFolder)
    Q_PROPERTY(QString PathAndSecret MEMBER fPathAndSecret)
    Q_PROPERTY(QString OldOption MEMBER fOldOption)
    Q_PROPERTY(QString Never MEMBER fNever STORED false)
    Q_PROPERTY(QString Sometimes MEMBER fSometimes)
    Q_PROPERTY(QStringList Names MEMBER fNames)
    Q_PROPERTY(TSampleSub* Sub READ Sub)
    Q_PROPERTY(TKovCollection* Items READ Items)
    Q_PROPERTY(TSerializableStringIntDictionary* Dict READ Dict)
    Q_PROPERTY(TKovList* Colors READ Colors)
    Q_CLASSINFO("encrypt:Password", "4711")
    Q_CLASSINFO("path:Folder", "")
    Q_CLASSINFO("path:PathAndSecret", "")
    Q_CLASSINFO("encrypt:PathAndSecret", "17")
    Q_CLASSINFO("deprecated:OldOption", "")
    Q_CLASSINFO("stored:Sometimes", "IsSometimesStored")

public:
    Q_INVOKABLE explicit TSampleSettings(QObject* pParent = nullptr) : QObject(pParent) {}
    // Called by name through the "stored:Sometimes" entry, so it must stay invokable and keep the
    // spelling used there. An empty fSometimes gives false.
    Q_INVOKABLE bool IsSometimesStored() const { return !fSometimes.isEmpty(); }

    TOptions Options() const { return fOptions; }
    void SetOptions(TOptions pValue) { fOptions = pValue; }
    // Sub, Items, Dict and Colors have no WRITE accessor, so loading has to fill the existing
    // object instead of assigning another.
    TSampleSub* Sub() const { return fSub; }
    TKovCollection* Items() const { return fItems; }
    TSerializableStringIntDictionary* Dict() const { return fDict; }
    TKovList* Colors() const { return fColors; }

    bool fEnabled = false;
    int fCount = 0;
    qint64 fBig = 0;
    double fRatio = 0;
    QChar fLetter;
    TMode fMode = mdFirst;
    // Default construction leaves no flag set, which equals opNone.
    TOptions fOptions;
    TByteBool fByteBool = bbFalse;
    QString fText, fPassword, fFolder, fPathAndSecret, fOldOption, fNever, fSometimes;
    QStringList fNames;
    // The four objects take this as parent, which is valid here because the QObject base is built
    // before the members. Qt deletes them with their parent, so callers of the getters must not.
    TSampleSub* fSub = new TSampleSub(this);
    TKovCollection* fItems = new TKovCollection(&TSampleItem::staticMetaObject, this, true);
    TSerializableStringIntDictionary* fDict = new TSerializableStringIntDictionary(this);
    TKovList* fColors = new TKovList(this);
};
// Has to stand outside the class. It lets opA | opB yield a TOptions instead of a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(TSampleSettings::TOptions)

// Shares only "Count" with TSampleSettings.
class TUnrelated : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Other MEMBER fOther)
public:
    int fOther = 3;
};

class TSharesCount : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER fCount)
public:
    // Differs from the 0 in TSampleSettings, so a Count carried across by name is visible.
    int fCount = 99;
};

// A product-like options class over the common options.
class TSampleOptions : public TKOVCommonGlobalOptions {
    Q_OBJECT
    Q_PROPERTY(TSampleSettings* Settings READ Settings)
    Q_PROPERTY(QStringList BigNames MEMBER fBigNames)
    Q_PROPERTY(QString Code MEMBER fCode)
    Q_PROPERTY(int Number MEMBER fNumber)
    Q_PROPERTY(short Small MEMBER fSmall)
    Q_PROPERTY(double When MEMBER fWhen)
    Q_PROPERTY(QString SmtpPassword MEMBER fSmtpPassword)
    Q_CLASSINFO("encrypt:SmtpPassword", "1234")

public:
    using TKOVCommonGlobalOptions::TKOVCommonGlobalOptions;
    TSampleSettings* Settings() const { return fSettings; }

    TSampleSettings* fSettings = new TSampleSettings(this);
    QStringList fBigNames;
    // A default that is not empty, so loading an empty Code makes a visible change.
    QString fCode = "abc";
    int fNumber = 0;
    short fSmall = 0;
    double fWhen = 0;
    QString fSmtpPassword;
};
