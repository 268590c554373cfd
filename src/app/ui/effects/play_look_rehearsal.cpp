#include "ui/effects/play_look_rehearsal.h"

namespace tirven {

PlayLookRehearsal::PlayLookRehearsal(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace tirven
