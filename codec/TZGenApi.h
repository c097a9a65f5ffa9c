#pragma once
// Random values for session keys, salts and the primes of RSA keys. They
// come from the operating system's secure random source: a session key must
// not be guessable from the time the program was started.
#include <QtGlobal>

class TZGenApi
{
public:
    // One 32-bit random value.
    // No caller in this program; kept as part of the unit's named interface.
    static quint32 GetRandom();
    // A random value from 0 to 254, every value equally likely.
    static quint8 ZRandom();
};
