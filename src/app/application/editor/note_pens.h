// The two remembered pen colours of one editor screen: the text colour the ink tool applies and
// the highlight the highlighter applies. Kept for the life of the screen, never saved.
#pragma once

#include "base/listenable.h"

namespace tirven {

class NotePens final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr quint32 kInitialInk = 0xFFEAC759;
    static constexpr quint32 kInitialMark = 0xFF5E4D16;

    using ChangeNotifier::ChangeNotifier;

    /** 32-bit ARGB; 0 is the default text colour (no colour attribute). */
    [[nodiscard]] quint32 ink() const { return _ink; }
    /** 32-bit ARGB; never 0. */
    [[nodiscard]] quint32 mark() const { return _mark; }
    void setInk(quint32 ink)
    {
        if (std::exchange(_ink, ink) != ink)
            notifyListeners();
    }
    /** 0 is no colour for a highlighter: ignored. */
    void setMark(quint32 mark)
    {
        if (mark != 0 && std::exchange(_mark, mark) != mark)
            notifyListeners();
    }

private:
    quint32 _ink = kInitialInk;
    quint32 _mark = kInitialMark;
};

} // namespace tirven
