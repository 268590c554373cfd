// Placeholder for the main shell, which is built on its own branch: the least that lets the ui
// library link. It is removed when the shell lands.
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::AppShell(AppShellArgs, QWidget *parent)
    : QWidget(parent)
{
}

AppShell::~AppShell() = default;

} // namespace tirven
