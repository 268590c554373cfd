// Placeholder for the main shell while it is built on another branch: an empty page.
#include "ui/shell/app_shell.h"

namespace tirven {

struct AppShell::State { };

AppShell::AppShell(AppShellArgs, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>())
{
    setObjectName(QStringLiteral("app-shell"));
}

AppShell::~AppShell() = default;

void AppShell::setStudy(StudyController &)
{
}

} // namespace tirven
