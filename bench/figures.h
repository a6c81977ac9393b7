#pragma once
// Figures of benchmark rounds.

#include <algorithm>
#include <vector>

// The middle figure (the upper of the two middle ones for an even count).
template <typename T> T Median(std::vector<T> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}
