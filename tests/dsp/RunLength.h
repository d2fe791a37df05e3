#pragma once
// Run-length encoding of a sounding/silent sequence: sounding runs count up (+n), silent
// runs count down (-n).

#include <vector>

inline void addToRuns (std::vector<int>& runs, bool sounds)
{
    const int sign = sounds ? 1 : -1;
    if (! runs.empty() && (runs.back() > 0) == sounds)
        runs.back() += sign;
    else
        runs.push_back (sign);
}
