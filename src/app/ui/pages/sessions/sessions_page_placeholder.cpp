// Stands in for the sessions page until its own branch lands; the least that links.
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::SessionsPage(SessionsPageArgs, QWidget *parent)
    : QWidget(parent)
    , _parts(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("sessions-page"));
}

SessionsPage::~SessionsPage() = default;

bool SessionsPage::hasFixedColumns(QSizeF size, qreal textScale)
{
    return size.width() >= 900 && textScale <= 1.3;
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
