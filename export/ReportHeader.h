#pragma once

#include <QString>

class IHierarchicalElement;

// The lines of the header block that reports put above their rows.
class TReportHeader {
public:
    TReportHeader() = delete;
    // The application title, " Report, " and the date and time now (short
    // date format, two blanks, short time format).
    static QString TitleLine();
    // The root's title with path, scan settings and search information; the
    // element's path when it belongs to no root. In the display form of names.
    static QString RootTitle(const IHierarchicalElement* pElement);
    // The root's drive information; empty without a root.
    static QString DriveInformation(const IHierarchicalElement* pElement);
};
