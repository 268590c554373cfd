// How the sessions page lays out its blocks; the preferences keep the name ("cards", "list").
#pragma once

#include <QString>

#include <optional>

namespace tirven {

enum class SessionView { cards, list };

/** "cards" or "list", as the preferences store it. */
[[nodiscard]] QString sessionViewName(SessionView view);
/** The view of a stored name; none for any other text. */
[[nodiscard]] std::optional<SessionView> sessionViewNamed(const QString &name);
/** The text form: "SessionView." followed by the name. */
[[nodiscard]] QString sessionViewText(SessionView view);

} // namespace tirven
