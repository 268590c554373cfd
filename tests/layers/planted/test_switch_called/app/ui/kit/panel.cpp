/*
 * Turns on loopback http when openPanel() runs.
 */
#include "platform/switch.h"

namespace tirven {

void openPanel()
{
    allowLoopbackHttpForTests(true);
}

} // namespace tirven
