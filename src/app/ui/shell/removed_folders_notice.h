// The notice above the pages that names the disciplines whose folders were deleted outside the
// app (and so left it); "Entendi" dismisses it. Stacked on narrow windows and with large text.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace tirven {

class TirButton;

class RemovedFoldersNotice final : public QWidget {
public:
    /** Key "removed-folders-notice"; `dismiss` runs on "Entendi" (key "removed-folders-dismiss"). */
    RemovedFoldersNotice(const QStringList &names, std::function<void()> dismiss, QWidget *parent = nullptr);

    [[nodiscard]] static QString textFor(const QStringList &names);
    /** Icon above the text, the button below at the right. */
    [[nodiscard]] static bool isStacked(qreal windowWidth, qreal textScale);

    void setNames(const QStringList &names);
    /** Lays out for a window of `size` at `textScale`. */
    void arrange(QSizeF windowSize, qreal textScale);
    [[nodiscard]] bool stacked() const { return _stacked; }
    [[nodiscard]] QLabel *textLabel() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_text;
    QScrollArea *_scroll;
    QWidget *_icon;
    TirButton *_dismiss;
    QBoxLayout *_layout = nullptr;
    bool _stacked = false;
    bool _arranged = false;
};

} // namespace tirven
