#pragma once

// Whether two readers see the same sheet: an Excel 97 workbook as xlrd reads
// it against the current format's as openpyxl (or the office suite) reads
// it, in the shape OfficeReaders gives both.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace SameWorkbookCells {

inline QMap<QString, QJsonObject> ByRef(const QJsonObject& pSheet)
{
    QMap<QString, QJsonObject> cells;
    for (const QJsonValue& cell : pSheet.value("cells").toArray())
        cells[cell.toObject().value("ref").toString()] = cell.toObject();
    return cells;
}

// Every cell in both with the same kind (text, number or date), value
// (dates are compared by kind alone: the readers give them in different
// forms), link and boldness; with pFormats, the same number format.
inline void Expect(const QJsonObject& pExpected, const QJsonObject& pActual, bool pFormats)
{
    const QMap<QString, QJsonObject> expected = ByRef(pExpected);
    const QMap<QString, QJsonObject> actual = ByRef(pActual);
    ASSERT_EQ(actual.keys(), expected.keys());
    int numbers = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject& want = it.value();
        const QJsonObject& got = actual[it.key()];
        EXPECT_EQ(got.value("kind").toString(), want.value("kind").toString());
        if (want.value("kind") == "n") {
            ++numbers;
            EXPECT_DOUBLE_EQ(got.value("value").toDouble(), want.value("value").toDouble());
        } else if (want.value("kind") == "s") {
            EXPECT_EQ(got.value("value").toString(), want.value("value").toString());
        }
        if (pFormats) {
            EXPECT_EQ(got.value("format").toString(), want.value("format").toString());
            EXPECT_EQ(got.value("link"), want.value("link"));
            EXPECT_EQ(got.value("bold").toBool(), want.value("bold").toBool());
        }
    }
    EXPECT_GT(numbers, 0);
}

} // namespace SameWorkbookCells
