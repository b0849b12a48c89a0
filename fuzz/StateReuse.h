#pragma once
// A State holds about 9,500 strings, so building one per input would hold a target far below a
// thousand inputs a second. The targets keep their States and put a template back in place: the
// snapshot's assignment reuses every string's buffer.

#include "model/State.h"

namespace tk880::fuzz {

inline void assign(State& to, const State& from)
{
    to.restore(from.snapshot());
}

}  // namespace tk880::fuzz
