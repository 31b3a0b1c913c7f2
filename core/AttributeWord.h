#pragma once

#include <QMetaType>
#include <QString>

// The attribute word of an enumerated object, laid out like the Windows
// file-attribute word. Bit 15 means "has alternate data streams"; bit 31 is an
// enumerator's marker for an object that must not count as a link.
//
// A type of its own rather than a bare quint32 so that a run-time typed value
// (a QVariant) carries the name "TAttributes" and shows as letters; it converts
// to and from the 32-bit word it is in files and in the database.
struct TAttributes {
    quint32 fValue = 0;

    constexpr TAttributes() = default;
    constexpr TAttributes(quint32 pValue) : fValue(pValue) {}
    constexpr operator quint32() const { return fValue; }

    constexpr TAttributes& operator|=(quint32 pBits)
    {
        fValue |= pBits;
        return *this;
    }
    constexpr TAttributes& operator&=(quint32 pBits)
    {
        fValue &= pBits;
        return *this;
    }
    constexpr TAttributes& operator^=(quint32 pBits)
    {
        fValue ^= pBits;
        return *this;
    }
};
Q_DECLARE_METATYPE(TAttributes)

constexpr TAttributes attrReadOnly = 0x1;
constexpr TAttributes attrHidden = 0x2;
constexpr TAttributes attrSystem = 0x4;
constexpr TAttributes attrDirectory = 0x10;
constexpr TAttributes attrArchive = 0x20;
constexpr TAttributes attrTemporary = 0x100;
constexpr TAttributes attrSparseFile = 0x200;
constexpr TAttributes attrReparsePoint = 0x400;
constexpr TAttributes attrCompressed = 0x800;
constexpr TAttributes attrOffline = 0x1000;
constexpr TAttributes attrNotContentIndexed = 0x2000;
constexpr TAttributes attrEncrypted = 0x4000;
constexpr TAttributes attrAlternateStreams = 0x8000;
constexpr TAttributes attrNotALink = 0x80000000;
// What "*" stands for in an attribute text: every named bit but bit 13.
constexpr TAttributes attrAllLetters = 0xDF37;

// The letters of the set named bits in the order R H S D A C P T O L E Z I;
// empty when no named bit is set.
QString FileAttributesToString(TAttributes attributes);
// The set of a text of letters (either case); "" gives 0 and "*" gives
// attrAllLetters. An unknown letter (I included) or a repeated one raises
// EConvertError.
TAttributes StringToFileAttributes(const QString& text);
// The caption of one named bit ("Readonly", "Hidden", ...); empty otherwise.
QString FileAttributeToCaption(TAttributes attribute);
