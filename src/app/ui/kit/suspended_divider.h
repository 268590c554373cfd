// The line that separates suspended disciplines from the others in the notes and
// flashcard lists: hairline, "SUSPENSAS", hairline.
#pragma once

#include <QWidget>

namespace tirven {

class SuspendedDivider final : public QWidget {
public:
    /** `key` is "notes-suspended-divider" or "cards-suspended-divider". */
    explicit SuspendedDivider(const QString &key, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tirven
