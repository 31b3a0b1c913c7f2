#pragma once

#include <QString>

// The texts and flags of a file's version resource.
struct TFileVersionInfo {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyRight;
    QString LegalTradeMarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString SpecialBuildStr;
    QString PrivateBuildStr;
    QString FileFunction;
    bool DebugBuild = false;
    bool PreRelease = false;
    bool SpecialBuild = false;
    bool PrivateBuild = false;
    bool Patched = false;
    bool InfoInferred = false;
};

enum TFileInfoKey { fiAll, fiVersionAll, fiFileVersion, fiProductVersion, fiInternalName, fiProductName };

// A version number: Major.Minor.Revision.Bugfix and an optional extra text
// ("2.0 beta 1"). A negative Major marks an invalid version.
//
// Comparison ignores the Bugfix when either side's Bugfix is 0 (3.1.0.0 equals
// 3.1.0.5), so ==, < and CompareTo are no strict order: sort with StrictLess.
struct TVersion {
    int fMajor = 0;
    int fMinor = 0;
    int fRevision = 0;
    int fBugfix = 0;
    QString fExtraInfo;

    TVersion() = default;
    TVersion(int major, int minor, int revision = 0, int bugfix = 0);
    // The same as Parse.
    explicit TVersion(const QString& text);

    static TVersion Create(int major, int minor, int revision = 0, int bugfix = 0);
    void Assign(int major, int minor, int revision = 0, int bugfix = 0);
    // Up to four numbers separated by "."; a blank ends the numbers and starts
    // the extra text. Missing or malformed numbers read as 0; more than four
    // are ignored.
    static TVersion Parse(const QString& text);
    // "5.0", "5.2.1", "5.2.0.7", with " " + extra text when there is one.
    QString ToString() const;

    // Negative, 0 or positive.
    int CompareTo(const TVersion& other) const;
    bool Equal(const TVersion& v) const { return CompareTo(v) == 0; }
    bool Greater(const TVersion& v) const { return CompareTo(v) > 0; }
    bool GreaterEqual(const TVersion& v) const { return CompareTo(v) >= 0; }
    bool Lesser(const TVersion& v) const { return CompareTo(v) < 0; }
    bool LesserEqual(const TVersion& v) const { return CompareTo(v) <= 0; }
    bool operator==(const TVersion& v) const { return CompareTo(v) == 0; }
    bool operator!=(const TVersion& v) const { return CompareTo(v) != 0; }
    bool operator<(const TVersion& v) const { return CompareTo(v) < 0; }
    bool operator<=(const TVersion& v) const { return CompareTo(v) <= 0; }
    bool operator>(const TVersion& v) const { return CompareTo(v) > 0; }
    bool operator>=(const TVersion& v) const { return CompareTo(v) >= 0; }
    // A strict weak order for sorting and ordered containers: all four
    // numbers, then the extra text without regard to case.
    static bool StrictLess(const TVersion& a, const TVersion& b);

    // Major + Minor / 10.
    double AsDouble() const;
    // Major + Minor / 10 + Revision / 100.
    double AsDoubleDetailed() const;
    // 6.1 gives 6.1.0, 2.15 gives 2.1.5.
    static TVersion FromDouble(double value);

    bool IsValid() const { return fMajor >= 0; }
    static TVersion Invalid() { return TVersion(-1, 0, 0, 0); }
    const QString& ExtraInfo() const { return fExtraInfo; }

    // The version resource of a Windows executable or library; an empty path
    // means this program, whose version is the one it was built with.
    static TFileVersionInfo CreateFileVersionInfo(const QString& appNamePath = QString());
    // One text of a file's version information. Product versions are cached
    // per file for a day. With keepLastAccessTime the file's access time is
    // set back after reading (a failure to do so raises EOSError).
    static QString GetFileInfo(TFileInfoKey key, const QString& path = QString(),
                               bool keepLastAccessTime = false);
    static TVersion GetFileVersion(const QString& path = QString(), bool keepLastAccessTime = false);
    // Major, minor and revision as one number: 8.1.3.1234 gives 8.13; -1 when
    // the file has no version.
    static double GetFileVersionFloat(const QString& fileName = QString(), bool keepLastAccessTime = false);
    // True when the file named like this program with the extension has the
    // same file version as the program.
    static bool ResFileEqualsAppFileVersion(const QString& resFileExtension);

    // This program's version, as set in the build.
    static TVersion ProgramVersion();
    // This program's version as four numbers ("1.2.0.0").
    static QString ProgramVersionText();
};
