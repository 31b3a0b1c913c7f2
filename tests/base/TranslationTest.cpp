/*
 * Checks which language is taken from the locale variables and when two version texts count as
 * equal. The variables belong to the whole process, so each case sets them through a scope object
 * and asks for the language while that object lives; its destructor puts the old values back
 * before the next case.
 */
#include "Translation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets the locale variables of one case and restores them afterwards.
class TLocaleScope {
public:
    // A null pointer unsets the variable, while "" sets it to an empty value; the cases need both.
    TLocaleScope(const char* pAll, const char* pMessages, const char* pLang)
    {
        const std::pair<const char*, const char*> values[] = {
            {"LC_ALL", pAll}, {"LC_MESSAGES", pMessages}, {"LANG", pLang}};
        for (const auto& [name, value] : values) {
            // Saved before the change, with nullopt for a variable that was not set, so that it is
            // unset again and not left empty.
            fSaved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~TLocaleScope()
    {
        for (const auto& [name, value] : fSaved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> fSaved;
};

} // namespace

TEST(Translation, TheLanguageComesFromTheLocaleVariablesInPosixOrder)
{
    struct TCase {
        const char* All;
        const char* Messages;
        const char* Lang;
        // An empty text means no language: LC_ALL=C wins over LANG=de_DE.UTF-8 and ends the search
        // instead of falling through to it.
        const char* Expected;
    } const cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "de", "de"},
        {nullptr, nullptr, "de_AT@euro", "de"},
        {nullptr, "de_CH.UTF-8", "en_US.UTF-8", "de"},
        {"en_GB.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "en"},
        {"", "", "de_DE.UTF-8", "de"}, // an empty variable counts as unset
        {"C", nullptr, "de_DE.UTF-8", ""},
        {nullptr, "POSIX", "de_DE.UTF-8", ""},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const TCase& c : cases) {
        TLocaleScope scope(c.All, c.Messages, c.Lang);
        EXPECT_EQ(TTranslation::LocaleLanguage(), QString::fromLatin1(c.Expected))
            << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " " << (c.Lang ? c.Lang : "-");
    }
}

TEST(Translation, VersionsCompareByTheirNumbers)
{
    // Missing parts count as 0, so 1.2 equals 1.2.0.0. A text that is empty, holds a letter or has
    // five numbers equals nothing, not even itself.
    EXPECT_TRUE(TTranslation::SameVersion("1.2", "1.2.0.0"));
    EXPECT_TRUE(TTranslation::SameVersion(" 3.0.1 ", "3.0.1"));
    EXPECT_FALSE(TTranslation::SameVersion("1.2.1", "1.2"));
    EXPECT_FALSE(TTranslation::SameVersion("", ""));
    EXPECT_FALSE(TTranslation::SameVersion("1.x", "1.x"));
    EXPECT_FALSE(TTranslation::SameVersion("1.2.3.4.5", "1.2.3.4.5"));
}
