#pragma once
#include <cmath>

// Tempo divisions shared by the engines' synced timing. The names are the ones the
// parameters display; the values are the decimal literals the engine has always used
// (the thirds are rounded decimals, not exact fractions).
struct DivisionEntry
{
    const char* name;
    double value;
};

// Events per beat.
inline constexpr DivisionEntry rateDivisionTable[] = {
    { "32 Bars", 0.0078125 },       { "16 Bars", 0.015625 },      { "8 Bars", 0.03125 },
    { "4 Bars", 0.0625 },           { "2 Bars", 0.125 },          { "1 Bar", 0.25 },
    { "1/2 D", 0.33333333333333 },  { "1/2", 0.5 },               { "1/2 T", 0.75 },
    { "1/4 D", 0.66666666666667 },  { "1/4", 1.0 },               { "1/4 T", 1.5 },
    { "1/8 D", 1.33333333333334 },  { "1/8", 2.0 },               { "1/8 T", 3.0 },
    { "1/16 D", 2.66666666666668 }, { "1/16", 4.0 },              { "1/16 T", 6.0 },
    { "1/32 D", 5.33333333333336 }, { "1/32", 8.0 },              { "1/32 T", 12.0 },
    { "1/64 D", 10.66666666666672 },{ "1/64", 16.0 },             { "1/64 T", 24.0 },
};

// Beats.
inline constexpr DivisionEntry lengthDivisionTable[] = {
    { "1 Bar", 4.0 },                 { "1/2 D", 3.0 },                 { "1/2", 2.0 },
    { "1/2 T", 1.33333333333332 },    { "1/4 D", 1.5 },                 { "1/4", 1.0 },
    { "1/4 T", 0.66666666666666 },    { "1/8 D", 0.75 },                { "1/8", 0.5 },
    { "1/8 T", 0.33333333333333 },    { "1/16 D", 0.375 },              { "1/16", 0.25 },
    { "1/16 T", 0.166666666666665 },  { "1/32 D", 0.1875 },             { "1/32", 0.125 },
    { "1/32 T", 0.0833333333333325 }, { "1/64 D", 0.09375 },            { "1/64", 0.0625 },
};

inline constexpr int rateDivisionCount = (int) (sizeof (rateDivisionTable) / sizeof (rateDivisionTable[0]));
inline constexpr int lengthDivisionCount = (int) (sizeof (lengthDivisionTable) / sizeof (lengthDivisionTable[0]));

namespace DivisionDetail
{
    // Floor of the index; 1 for anything outside the table (NaN included).
    inline double lookup (const DivisionEntry* table, int count, double index) noexcept
    {
        const double row = std::floor (index);
        if (! (row >= 0.0 && row < (double) count))
            return 1.0;
        return table[(int) row].value;
    }

    // Callers limit the index to the table first; NaN passes through and reads 1.
    inline double limitIndex (double index, int count) noexcept
    {
        if (index < 0.0)
            return 0.0;
        if (index > (double) (count - 1))
            return (double) (count - 1);
        return index;
    }
}

// Events per beat for a rate index (0..23).
inline double rateDivision (double index) noexcept
{
    return DivisionDetail::lookup (rateDivisionTable, rateDivisionCount, index);
}

// Beats for a length index (0..17).
inline double lengthDivision (double index) noexcept
{
    return DivisionDetail::lookup (lengthDivisionTable, lengthDivisionCount, index);
}

inline double limitedRateDivision (double index) noexcept
{
    return rateDivision (DivisionDetail::limitIndex (index, rateDivisionCount));
}

inline double limitedLengthDivision (double index) noexcept
{
    return lengthDivision (DivisionDetail::limitIndex (index, lengthDivisionCount));
}

// A straight blend by the sync-mode value: 0 gives the free value, 1 the tempo value.
inline double syncBlend (double freeValue, double tempoValue, double syncMode) noexcept
{
    return freeValue + (tempoValue - freeValue) * syncMode;
}

// Playback-rate factor for a pitch offset; 0 when the result is not finite.
inline double semitonesToRatio (double semitones) noexcept
{
    const double ratio = std::pow (2.0, semitones * 0.083333333333333);
    return std::isfinite (ratio) ? ratio : 0.0;
}
