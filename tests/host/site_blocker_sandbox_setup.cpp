// The sandbox's paths must be in the environment before the helper's code first reads them.
#include "blocker_sandbox.h"

namespace {

const bool blockerSandboxReady = (tirven::test::sandbox(), true);

} // namespace
