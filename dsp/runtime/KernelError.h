#pragma once
#include <cstdint>

// Result of every kernel perform call. A non-zero result sticks until the kernel is reset.
enum KernelError : int32_t
{
    ok = 0,
    loopBudgetExhausted = 100,
    nullBuffer = 101
};
