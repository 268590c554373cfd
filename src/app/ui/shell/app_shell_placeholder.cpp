// Placeholder so that the app library links while the main shell is built elsewhere; it is
// replaced by the real shell and must not be relied on.
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::AppShell(AppShellArgs, QWidget *parent)
    : QWidget(parent)
{
}

AppShell::~AppShell() = default;

void AppShell::setStudy(StudyController &)
{
}

} // namespace tirven
