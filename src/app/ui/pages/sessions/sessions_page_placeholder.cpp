// Placeholder so that the app library links while the sessions page is built elsewhere; it is
// replaced by the real page and must not be relied on.
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::SessionsPage(SessionsPageArgs, QWidget *parent)
    : QWidget(parent)
{
}

SessionsPage::~SessionsPage() = default;

bool SessionsPage::hasFixedColumns(QSizeF, qreal)
{
    return false;
}

void SessionsPage::setView(SessionView)
{
}
void SessionsPage::setBoundedHeight(bool)
{
}
void SessionsPage::setTextScale(qreal)
{
}

} // namespace tirven
