#pragma once

#include "Serializer.h"

#include <QObject>
#include <QString>

class TKovGlobalOptions;

// The window's settings that are not options of their own (the treemap's
// colour sets, a panel's height): registered with the options under fixed
// identifiers, read from the options file at once and written with the
// options. They belong to the options object, so that they are still there
// when the options are written at the program's end, after the window is
// gone; the window hands its values over when it closes.
namespace RegisteredViewSettings {

// A list of colours as numbers ("Item" + n).
class TColorSet : public TKovList {
    Q_OBJECT
    Q_CLASSINFO("SimpleValues", "true")
public:
    Q_INVOKABLE explicit TColorSet(QObject* pParent = nullptr) : TKovList(pParent) {}
};

// One whole number; -1 until it was set or read.
class TNumber : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER Value)
public:
    Q_INVOKABLE explicit TNumber(QObject* pParent = nullptr) : QObject(pParent) {}
    int Value = -1;
};

// The options' colour set of that identifier, made with pDefaults (and
// registered, which reads it from the file) the first time it is asked.
TColorSet& ColorSet(TKovGlobalOptions& pOptions, const QString& pIdentifier, const QList<qint64>& pDefaults);
// The options' number of that identifier, registered (and read) the first
// time it is asked.
TNumber& Number(TKovGlobalOptions& pOptions, const QString& pIdentifier);

} // namespace RegisteredViewSettings
