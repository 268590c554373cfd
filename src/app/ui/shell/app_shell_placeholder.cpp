// Stands in for the main shell until its own file arrives, so that the library links.
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::AppShell(AppShellArgs, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>())
{
}

AppShell::~AppShell() = default;

void AppShell::setStudy(StudyController &)
{
}

} // namespace tirven
