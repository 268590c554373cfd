// Finds widgets that carry a style sheet of their own. The kit colours widgets through their
// palettes and draws its shapes itself; a style sheet anywhere restyles its subtree and undoes
// palettes of widgets moved into or out of it.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace tirven::test {

/** "Class objectName" of `root` and of every widget below it that has a style sheet. */
inline QStringList widgetsWithStyleSheets(const QWidget &root)
{
    QStringList found;
    QList<const QWidget *> all{&root};
    for (const QWidget *child : root.findChildren<QWidget *>())
        all.append(child);
    for (const QWidget *widget : all) {
        if (!widget->styleSheet().isEmpty())
            found.append(QString::fromLatin1(widget->metaObject()->className()) + u' '
                         + widget->objectName());
    }
    return found;
}

} // namespace tirven::test
