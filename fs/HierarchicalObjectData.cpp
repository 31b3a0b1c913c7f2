/*
 * Lays out tool-tip text in a caption column and a value column, with a column width measured by a
 * padder that can be replaced at run time.
 */
#include "HierarchicalObjectData.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace {

constexpr int HintCaptionWidth = 30;

std::mutex gMutex;
THintPadder gPadder;

QString Pad(const QString& text)
{
    THintPadder padder;
    {
        std::lock_guard lock(gMutex);
        padder = gPadder;
    }
    if (padder)
        return padder(text, HintCaptionWidth);
    // A longer text comes back uncut, so its value then follows without a blank between them.
    return text.leftJustified(HintCaptionWidth, ' ');
}

} // namespace

void TBaseHierarchicalObjectData::SetHintPadder(THintPadder padder)
{
    std::lock_guard lock(gMutex);
    gPadder = std::move(padder);
}

QString TBaseHierarchicalObjectData::FormatHintLine(const QString& caption)
{
    return caption + QStringLiteral("\r\n");
}

QString TBaseHierarchicalObjectData::FormatHintLine(const QString& caption, const QString& value)
{
    if (value.isEmpty())
        return FormatHintLine(caption);
    static const QRegularExpression runOfBlanks(QStringLiteral(" {3,}"));
    const QStringList parts = value.split(runOfBlanks);
    // With the value "12 MB   3 files", "12 MB" stands behind the caption and "3 files" below it
    // in the same column. Single and double blanks do not split.
    QString text = Pad(caption + QStringLiteral(" :")) + parts.first().trimmed() + QStringLiteral("\r\n");
    for (qsizetype i = 1; i < parts.size(); ++i)
        text += Pad(QString()) + parts.at(i).trimmed() + QStringLiteral("\r\n");
    return text;
}
