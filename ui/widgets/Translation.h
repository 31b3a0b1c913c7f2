#pragma once

#include <QString>

// The program's German language file: "<program>.de" beside the
// executable, a binary resource bundle holding the compiled translations and
// the program version they were made for. A bundle of another version, or
// none, leaves the program's own (English) texts. Once per process.
class TTranslation {
public:
    TTranslation() = delete;

    // The executable's path defaults to the running program's.
    static void Initialize(const QString& pExecutablePath = QString());
    static bool IsTranslationAvailable();
    // The bundle's path for an executable ("Harrowmere" -> "Harrowmere.de").
    static QString BundlePath(const QString& pExecutablePath);
    // The version text a bundle carries; empty when it is none.
    static QString BundleVersion(const QString& pBundlePath);
    // The text in the program's language ("Harrowmere" context).
    static QString Text(const char* pSource);
    // Forgets the loaded bundle (tests).
    static void Reset();
};
