#include "ui/kit/keyboard_path.h"

#include <QList>
#include <QWidget>

namespace tirven {

namespace {

// Puts `stretch` (a run of the focus chain, in its own order) right after `holder`; `before` is the
// widget that precedes the stretch now.
void moveStretchAfter(QWidget *holder, QWidget *before, const QList<QWidget *> &stretch)
{
    // A widget's policy reaches its focus proxy: such a widget is left alone rather than given
    // back a policy that was not its proxy's own.
    if (before->focusProxy() || holder->focusProxy())
        return;
    for (const QWidget *w : stretch) {
        if (w->focusProxy())
            return;
    }
    // The order is set only between widgets that take the focus, and before it moves a widget Qt
    // walks the path from it to the nearest one that does. So every widget involved takes the
    // focus for the while: each walk is one step long and the whole stretch moves one widget at a
    // time, in its own order.
    QList<Qt::FocusPolicy> own;
    own.reserve(stretch.size());
    for (QWidget *w : stretch) {
        own.append(w->focusPolicy());
        w->setFocusPolicy(Qt::TabFocus);
    }
    const Qt::FocusPolicy holderOwn = holder->focusPolicy();
    const Qt::FocusPolicy beforeOwn = before->focusPolicy();
    holder->setFocusPolicy(Qt::TabFocus);
    before->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = holder;
    for (QWidget *w : stretch) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    before->setFocusPolicy(beforeOwn);
    holder->setFocusPolicy(holderOwn);
    for (qsizetype i = 0; i < stretch.size(); ++i)
        stretch[i]->setFocusPolicy(own[i]);
}

} // namespace

void placeContentInKeyboardPath(QWidget *holder, QWidget *content)
{
    if (!holder || !content || holder->isWindow() || !holder->isAncestorOf(content))
        return;
    QWidget *top = holder->window();
    // The content's stretch at the path's end, in its own order; it must begin with the content.
    QList<QWidget *> stretch;
    bool hasStop = false;
    for (QWidget *w = top->previousInFocusChain(); w != top && (w == content || content->isAncestorOf(w));
         w = w->previousInFocusChain()) {
        stretch.prepend(w);
        hasStop = hasStop || w->focusPolicy() != Qt::NoFocus;
    }
    if (!hasStop || stretch.constFirst() != content)
        return;
    QWidget *before = content->previousInFocusChain();
    if (before == holder)
        return;
    moveStretchAfter(holder, before, stretch);
}

void placeInKeyboardPathAfter(QWidget *anchor, QWidget *content)
{
    if (!anchor || !content || anchor == content || content->isWindow() || content->isAncestorOf(anchor)
        || anchor->window() != content->window())
        return;
    QWidget *after = anchor;
    if (!anchor->isAncestorOf(content)) {
        for (QWidget *w = anchor->nextInFocusChain(); w != anchor && anchor->isAncestorOf(w);
             w = w->nextInFocusChain())
            after = w;
    }
    QList<QWidget *> stretch{content};
    bool hasStop = content->focusPolicy() != Qt::NoFocus;
    for (QWidget *w = content->nextInFocusChain(); w != content && content->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        stretch.append(w);
        hasStop = hasStop || w->focusPolicy() != Qt::NoFocus;
    }
    if (!hasStop || after->nextInFocusChain() == content)
        return;
    moveStretchAfter(after, content->previousInFocusChain(), stretch);
}

} // namespace tirven
