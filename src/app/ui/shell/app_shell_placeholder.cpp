// Stands in for the main shell while it is built on its own branch: only what the library needs
// to link (the destructor its meta-object refers to).
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::~AppShell() = default;

} // namespace tirven
