// Weighted lottery table: entry i covers the lottery values [sum of weights before i, that sum + weight i).
#pragma once

#include <cstddef>
#include <vector>

template <typename T>
class Rate_TBL : public std::vector<T>
{
public:
    // Index of the entry whose interval holds value, or the entry count when none does
    // (value negative, or at or past the sum of the weights).
    int Draw(T value) const
    {
        const std::size_t count = this->size();
        T cumulative = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const T upper = cumulative + (*this)[i];
            if (cumulative <= value && value < upper)
                return static_cast<int>(i);
            cumulative = upper;
        }
        return static_cast<int>(count);
    }
};
