// Placeholder until the main shell lands: only what the build needs to link.
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::~AppShell() = default;

} // namespace tirven
