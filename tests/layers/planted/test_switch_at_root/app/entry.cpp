/*
 * Turns on loopback http when enter() runs.
 */
#include "platform/switch.h"

namespace tirven {

void enter()
{
    allowLoopbackHttpForTests(true);
}

} // namespace tirven
