/*
 * Walks the last byte of an IPv4 network and stops at each number whose decimal text matches the
 * wildcard pattern. CreateForPath decides whether a path is such a range, the constructor splits
 * it into prefix and pattern, and Next moves the counter from which the entry's name is built.
 */
#include "IPv4RangeEnumerator.h"

#include "HierarchicalEnumeratorFactory.h"
#include "PatternMatching.h"

TIpV4ClassCNetEnumerator::TIpV4ClassCNetEnumerator(const QString& pNetwork,
                                                   const THierarchicalEnumeratorOptions& pOptions)
    : TBaseNetworkComputerEnumerator(pOptions)
{
    const qsizetype dot = pNetwork.lastIndexOf(QLatin1Char('.'));
    fLastPart = pNetwork.mid(dot + 1);
    fNetworkPrefix = pNetwork.left(dot + 1);
    Reset();
}

IHierarchicalEnumeratorPtr
TIpV4ClassCNetEnumerator::CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
    QString text = pPath;
    while (!text.isEmpty() && (text.front() == QLatin1Char('\\') || text.front() == QLatin1Char('/')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char('\\') || text.back() == QLatin1Char('/')))
        text.chop(1);
    if (!text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?')))
        return nullptr;
    if (!THierarchicalEnumeratorFactory::IsIPv4Range(text))
        return nullptr;
    return std::make_shared<TIpV4ClassCNetEnumerator>(text, pOptions);
}

bool TIpV4ClassCNetEnumerator::Next()
{
    do {
        // Counting up before the test makes .1 the first candidate after Reset.
        ++fCounter;
    } while (fCounter < 255 && !TPathPatterns::MatchesGivenPattern(QString::number(fCounter), fLastPart));
    return fCounter < 255;
}
