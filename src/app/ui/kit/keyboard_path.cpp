#include "ui/kit/keyboard_path.h"

#include <QList>
#include <QWidget>

namespace tirven {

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
    // A widget's policy reaches its focus proxy: such a widget is left alone rather than given
    // back a policy that was not its proxy's own.
    if (before->focusProxy() || holder->focusProxy())
        return;
    for (const QWidget *w : std::as_const(stretch)) {
        if (w->focusProxy())
            return;
    }
    // The order is set only between widgets that take the focus, and before it moves a widget Qt
    // walks the path from it to the nearest one that does. So every widget involved takes the
    // focus for the while: each walk is one step long and the whole stretch moves one widget at a
    // time, in its own order.
    QList<Qt::FocusPolicy> own;
    own.reserve(stretch.size());
    for (QWidget *w : std::as_const(stretch)) {
        own.append(w->focusPolicy());
        w->setFocusPolicy(Qt::TabFocus);
    }
    const Qt::FocusPolicy holderOwn = holder->focusPolicy();
    const Qt::FocusPolicy beforeOwn = before->focusPolicy();
    holder->setFocusPolicy(Qt::TabFocus);
    before->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = holder;
    for (QWidget *w : std::as_const(stretch)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    before->setFocusPolicy(beforeOwn);
    holder->setFocusPolicy(holderOwn);
    for (qsizetype i = 0; i < stretch.size(); ++i)
        stretch[i]->setFocusPolicy(own[i]);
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
    QWidget *before = content->previousInFocusChain();
    if (after->focusProxy() || before->focusProxy())
        return;
    for (const QWidget *w : std::as_const(stretch)) {
        if (w->focusProxy())
            return;
    }
    // As above: every widget involved takes the focus for the while, and the stretch moves one
    // widget at a time, in its own order.
    QList<Qt::FocusPolicy> own;
    own.reserve(stretch.size());
    for (QWidget *w : std::as_const(stretch)) {
        own.append(w->focusPolicy());
        w->setFocusPolicy(Qt::TabFocus);
    }
    const Qt::FocusPolicy afterOwn = after->focusPolicy();
    const Qt::FocusPolicy beforeOwn = before->focusPolicy();
    after->setFocusPolicy(Qt::TabFocus);
    before->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = after;
    for (QWidget *w : std::as_const(stretch)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    before->setFocusPolicy(beforeOwn);
    after->setFocusPolicy(afterOwn);
    for (qsizetype i = 0; i < stretch.size(); ++i)
        stretch[i]->setFocusPolicy(own[i]);
}

} // namespace tirven
