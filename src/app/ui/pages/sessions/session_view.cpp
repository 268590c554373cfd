/*
 * Converts a SessionView to and from its stored name; matching is exact, case included, so "Cards"
 * gives none and the caller must choose a fallback.
 */
#include "ui/pages/sessions/session_view.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString sessionViewName(SessionView view)
{
    return view == SessionView::cards ? u"cards"_s : u"list"_s;
}

std::optional<SessionView> sessionViewNamed(const QString &name)
{
    if (name == u"cards"_s)
        return SessionView::cards;
    if (name == u"list"_s)
        return SessionView::list;
    return std::nullopt;
}

QString sessionViewText(SessionView view)
{
    return u"SessionView."_s + sessionViewName(view);
}

} // namespace tirven
