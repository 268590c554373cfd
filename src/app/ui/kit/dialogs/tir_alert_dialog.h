// The body every shared dialog uses: a rounded card with a title, content
// (optionally scrolling) and a row of actions at the end.
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace tirven {

class TirAlertDialog final : public QWidget {
public:
    static constexpr qreal kRadius = 28;

    /** Takes ownership of `content` and `actions`; `contentWidth` fixes the content's width. */
    TirAlertDialog(const QString &title, QWidget *content, QList<QWidget *> actions, bool scrollable,
                   std::optional<int> contentWidth = std::nullopt, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QWidget *content() const { return _content; }

    /** A word-wrapped body text in the dialog's muted content colour. */
    [[nodiscard]] static QLabel *bodyText(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *_title;
    QWidget *_content;
    QScrollArea *_scroll = nullptr;
};

} // namespace tirven
