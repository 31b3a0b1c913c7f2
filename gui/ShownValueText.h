#pragma once

#include <QCoreApplication>
#include <QString>

// A value as the window shows it: the program's fixed value words
// ("calculating...", "(not available)") in the window's language. Numbers,
// names and anything else stay as they are; reports keep the words.
inline QString ShownValueText(const QString& pValue)
{
    if (pValue.isEmpty() || !(pValue.front().isLetter() || pValue.front() == u'('))
        return pValue;
    return QCoreApplication::translate("TShownValues", pValue.toUtf8().constData());
}
