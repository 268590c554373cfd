// The head row of a side card: an optional icon in a tinted 40 × 40 box, the title (16 px
// bold) with an optional subtitle below it, then the actions.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace tirven {

struct StudyPanelHeaderArgs {
    /** Painted in the accent at 20 px; may be null. */
    QWidget *icon = nullptr;
    QString iconKey;
    QString title;
    QWidget *subtitle = nullptr;
    QList<QWidget *> actions;
};

class StudyPanelHeader final : public QWidget {
public:
    /** Takes ownership of every widget in `args`. */
    explicit StudyPanelHeader(StudyPanelHeaderArgs args, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return _title; }

private:
    QLabel *_title;
};

} // namespace tirven
