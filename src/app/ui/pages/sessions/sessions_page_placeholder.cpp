// Placeholder for the sessions page while it is built on another branch: an empty page.
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::SessionsPage(SessionsPageArgs, QWidget *parent)
    : QWidget(parent)
    , _parts(std::make_unique<Parts>())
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
