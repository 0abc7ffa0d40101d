// TCP settings of a connected socket given by its descriptor, and what the system knows of its
// acknowledgements.
#pragma once

#include <cstdint>

// How long sent data may stay unacknowledged (ms) before the system drops the connection with a
// time-out. False when the system refused it.
bool SetTcpUserTimeout(intptr_t descriptor, unsigned ms);
// The value set, 0 when none or unknown.
unsigned GetTcpUserTimeout(intptr_t descriptor);
// Milliseconds since the peer last acknowledged anything, while sent data is outstanding; -1 when
// nothing is outstanding or the system cannot tell.
int64_t TcpUnacknowledgedMs(intptr_t descriptor);
