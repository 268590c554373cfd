// Laid over a session tile at full size so that the play look is rendered once before the
// first run. Until the play effects are drawn it is a pass-through: an empty layer that takes
// no pointer events and no focus.
#pragma once

#include <QWidget>

namespace tirven {

class PlayLookRehearsal final : public QWidget {
public:
    explicit PlayLookRehearsal(QWidget *parent = nullptr);
};

} // namespace tirven
