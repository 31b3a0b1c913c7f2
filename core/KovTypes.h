#pragma once

#include <QtGlobal>

#include <bitset>
#include <initializer_list>
#include <type_traits>

// Date and time as the system stores it: days since 1899-12-30, the time of
// day as the fraction.
using TDateTime = double;

// A set of enumeration values keyed by ordinal (the values need not be bit
// masks). N is one past the highest ordinal.
template <typename E, std::size_t N = 64> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    TEnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            Include(v);
    }
    static TEnumSet FromMask(quint64 mask)
    {
        TEnumSet s;
        s.bits = std::bitset<N>(mask);
        return s;
    }
    quint64 ToMask() const { return bits.to_ullong(); }

    bool Contains(E v) const { return bits.test(static_cast<std::size_t>(v)); }
    TEnumSet& Include(E v)
    {
        bits.set(static_cast<std::size_t>(v));
        return *this;
    }
    TEnumSet& Exclude(E v)
    {
        bits.reset(static_cast<std::size_t>(v));
        return *this;
    }
    bool IsEmpty() const { return bits.none(); }
    std::size_t Count() const { return bits.count(); }

    TEnumSet operator+(const TEnumSet& o) const { return TEnumSet(bits | o.bits); }
    TEnumSet operator-(const TEnumSet& o) const { return TEnumSet(bits & ~o.bits); }
    TEnumSet operator*(const TEnumSet& o) const { return TEnumSet(bits & o.bits); }
    bool operator==(const TEnumSet& o) const { return bits == o.bits; }

private:
    explicit TEnumSet(const std::bitset<N>& b) : bits(b) {}
    std::bitset<N> bits;
};
