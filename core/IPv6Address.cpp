/*
 * Tests a text against one regular expression that spells out the ways an address can be
 * shortened. The pattern is compiled on the first text that contains a colon and then shared by
 * later calls from any thread, while each call makes and frees its own match data. If compiling or
 * allocating fails, the answer is false, the same as for a text that is no address.
 */
#include "IPv6Address.h"

// Must come before the include: it maps the pcre2_ names to the 16-bit library, whose code units
// match the UTF-16 text of QString and the u"" pattern.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <mutex>

namespace {

// h = one group of up to four hexadecimal digits; v4 = dotted IPv4 address.
const char16_t* const Pattern = u"^(?:"
                                u"(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,7}:"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,6}:[0-9A-Fa-f]{1,4}"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,5}(?::[0-9A-Fa-f]{1,4}){1,2}"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,4}(?::[0-9A-Fa-f]{1,4}){1,3}"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,3}(?::[0-9A-Fa-f]{1,4}){1,4}"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1,2}(?::[0-9A-Fa-f]{1,4}){1,5}"
                                u"|[0-9A-Fa-f]{1,4}:(?::[0-9A-Fa-f]{1,4}){1,6}"
                                u"|:(?:(?::[0-9A-Fa-f]{1,4}){1,7}|:)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){6}(?&v4)"
                                u"|::(?:[0-9A-Fa-f]{1,4}:){0,5}(?&v4)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){1}:(?:[0-9A-Fa-f]{1,4}:){0,4}(?&v4)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){2}:(?:[0-9A-Fa-f]{1,4}:){0,3}(?&v4)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){3}:(?:[0-9A-Fa-f]{1,4}:){0,2}(?&v4)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){4}:(?:[0-9A-Fa-f]{1,4}:)?(?&v4)"
                                u"|(?:[0-9A-Fa-f]{1,4}:){5}:(?&v4)"
                                u")(?:%[0-9A-Za-z._~-]+)?$"
                                u"(?(DEFINE)(?<v4>(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                                u"(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])))";

pcre2_code* compiled()
{
    static pcre2_code* code = nullptr;
    static std::once_flag once;
    // Runs once even when threads arrive together. A failed compile leaves code null and is not
    // tried again.
    std::call_once(once, [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                             nullptr);
    });
    return code;
}

} // namespace

bool IsValidIPv6Address(const QString& text)
{
    if (!text.contains(u':'))
        return false;
    pcre2_code* code = compiled();
    if (!code)
        return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!match)
        return false;
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), 0,
                               0, match, nullptr);
    pcre2_match_data_free(match);
    // Negative results cover both no match and a matching error.
    return rc >= 0;
}
