// Placeholder for the sessions page, which is built on its own branch: the least that lets the ui
// library link. It is removed when the page lands.
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::SessionsPage(SessionsPageArgs, QWidget *parent)
    : QWidget(parent)
{
}

SessionsPage::~SessionsPage() = default;

} // namespace tirven
