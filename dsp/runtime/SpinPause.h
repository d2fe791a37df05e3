#pragma once

// One turn of a spin-wait: tells the processor this thread only waits, so a sibling
// hyperthread runs on and the lock's owner is not slowed down.
inline void pauseWhileSpinning() noexcept
{
   #if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
   #endif
}
