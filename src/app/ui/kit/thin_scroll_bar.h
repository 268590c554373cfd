// The thin scrollbar of scrolling lists and columns: a light thumb, no arrows, no track.
#pragma once

#include <QString>

namespace tirven {

[[nodiscard]] inline QString thinScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 4px; min-height: "
        "32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.35); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

} // namespace tirven
