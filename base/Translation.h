#pragma once

#include <QString>

// A module whose resources the program reads: the program itself or a
// loaded language bundle, named by the root of its resources.
using TModuleHandle = QString;

// The program's module record: its own handles and the one that every
// resource (numbered texts, translations) is read from.
struct TLibModule {
    TModuleHandle Instance;
    TModuleHandle CodeInstance;
    TModuleHandle DataInstance;
    TModuleHandle ResInstance;
};

// The numbers of the program's numbered texts.
enum TStringResourceId { srOK = 1, srCancel = 2, srExport = 3, srNoHelpFile = 4 };

// The program's German language file: "<program>.de" beside the
// executable, a binary resource bundle holding the compiled translations and
// the program version they were made for. It is taken when the user's locale
// asks for German; a bundle of another version, or none, leaves the
// program's own (English) texts. Once per process, before the first window.
class TTranslation {
public:
    TTranslation() = delete;

    // The language of the bundle beside the program.
    static constexpr const char* BundleLanguage = "de";

    // The executable's path defaults to the running program's; the language
    // to the one the locale asks for (LocaleLanguage).
    static void Initialize(const QString& pExecutablePath = QString());
    static void Initialize(const QString& pExecutablePath, const QString& pLanguage);
    static bool IsTranslationAvailable();
    // The language of the messages the environment asks for, POSIX order:
    // LC_ALL, else LC_MESSAGES, else LANG, the first that is set and not
    // empty ("de_DE.UTF-8" -> "de"); empty for none. "C" and "POSIX" are the
    // program's own texts.
    static QString LocaleLanguage();
    // Whether two version texts name the same version ("1.2" = "1.2.0.0");
    // a text that is no version matches nothing.
    static bool SameVersion(const QString& pLeft, const QString& pRight);
    // The bundle's path for an executable ("Harrowmere" -> "Harrowmere.de").
    static QString BundlePath(const QString& pExecutablePath);
    // The version text a bundle carries; empty when it is none.
    static QString BundleVersion(const QString& pBundlePath);
    // The text in the program's language ("Harrowmere" context).
    static QString Text(const char* pSource);
    // The program's own resources.
    static TModuleHandle ProgramModule();
    // The record whose instance, code or data handle is pInstance; null for
    // another module.
    static TLibModule* GetModule(const TModuleHandle& pInstance);
    // The numbered text of a module, at most 255 characters; empty when the
    // module has none of that number.
    static QString GetStringResource(const TModuleHandle& pResourceFileHandle, int pResourceID);
    // The same from the language bundle, else from the program.
    static QString GetStringResource(int pResourceID);
    // Forgets the loaded bundle (tests).
    static void Reset();
};
