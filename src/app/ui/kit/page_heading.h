// A page's heading: the title (and an optional subtitle) with an optional
// trailing control beside it on wide pages, or under it on narrow pages and
// with large text.
#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tirven {

class PageHeading final : public QWidget {
public:
    /** Takes ownership of `trailing` (may be null); `gap` is the space below the heading. */
    PageHeading(const QString &title, const QString &subtitle = {}, QWidget *trailing = nullptr,
                qreal gap = 20, QWidget *parent = nullptr);

    /** Wide: at least 500 wide and a text scale of at most 1.3. */
    [[nodiscard]] static bool isWide(qreal width, qreal textScale);

    /** The space below the heading. */
    void setGap(qreal gap);
    [[nodiscard]] qreal gap() const { return _gap; }
    /** The text scale the heading lays out for (1 by default). */
    void setTextScale(qreal scale);
    [[nodiscard]] bool wide() const { return _wide; }
    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return _subtitle; }
    [[nodiscard]] QWidget *trailing() const { return _trailing; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);

    QLabel *_title;
    QLabel *_subtitle = nullptr;
    QWidget *_trailing;
    QWidget *_titleColumn;
    QVBoxLayout *_outer;
    qreal _gap;
    qreal _textScale = 1;
    bool _wide = false;
    bool _arranged = false;
};

} // namespace tirven
