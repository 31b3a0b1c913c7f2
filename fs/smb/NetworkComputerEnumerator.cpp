/*
 * Opens a computer's share list as the level below it.
 */
#include "NetworkComputerEnumerator.h"

#include "ShareEnumerator.h"

IHierarchicalEnumeratorPtr TBaseNetworkComputerEnumerator::GetChildHierachicalEnumerator()
{
    return std::make_shared<TShareEnumerator>(GetFullPath(), fOptions);
}
