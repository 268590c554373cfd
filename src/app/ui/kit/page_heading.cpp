#include "ui/kit/page_heading.h"

#include "ui/kit/measured_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

void colour(QLabel *label, QRgb rgb)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(rgb));
    label->setPalette(p);
}

// The column of the title and the subtitle. The subtitle's grey stands right on the wallpaper,
// where a bright book spine or lamp would leave it at under 2:1: the column paints a rim of the
// theme's deepest tone (its canvas, at 0.9) 2 px around each of its glyphs, which keeps it at
// 4.5:1 or more whatever lies behind while the wallpaper still shows between the words. The
// label paints the text itself over the rim, as it lays it out.
class TitleColumn final : public QWidget {
public:
    static constexpr int kRim = 2;
    static constexpr qreal kRimAlpha = 0.9;

    using QWidget::QWidget;
    QLabel *subtitle = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!subtitle || !subtitle->isVisible() || subtitle->text().isEmpty())
            return;
        const QRect box = subtitle->contentsRect().translated(subtitle->pos());
        const QRect area = box.adjusted(-kRim, -kRim, kRim, kRim);
        const QColor tone = surfaces(this).canvas();
        const qreal ratio = devicePixelRatioF();
        const Key key{subtitle->text(), subtitle->font(), box.size(), tone.rgba(), ratio};
        if (!(key == _key) || _rim.isNull()) {
            _rim = rimOf(box.translated(-area.topLeft()), area.size(), tone, ratio);
            _key = key;
        }
        QPainter painter(this);
        painter.drawImage(area.topLeft(), _rim);
    }

private:
    struct Key {
        QString text;
        QFont font;
        QSize size;
        QRgb tone = 0;
        qreal ratio = 0;
        bool operator==(const Key &) const = default;
    };

    // The subtitle's glyphs as QLabel draws plain text (its alignment, wrapped, in the text's
    // direction) at `box`, spread over a disc of the rim's width, in the tone. A glyph's faint
    // edge would spread a faint rim: a third of a glyph's cover is rim enough.
    [[nodiscard]] QImage rimOf(const QRect &box, const QSize &size, const QColor &tone, qreal ratio) const
    {
        const bool rightToLeft = subtitle->text().isRightToLeft();
        const Qt::Alignment align =
            QStyle::visualAlignment(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, subtitle->alignment());
        const int flags = int(align) | (subtitle->wordWrap() ? int(Qt::TextWordWrap) : 0)
            | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        QImage glyphs(size * ratio, QImage::Format_ARGB32_Premultiplied);
        glyphs.setDevicePixelRatio(ratio);
        glyphs.fill(Qt::transparent);
        QPainter text(&glyphs);
        text.setFont(subtitle->font());
        text.setPen(Qt::black);
        text.drawText(box, flags, subtitle->text());
        text.end();
        QImage rim(glyphs.size(), QImage::Format_ARGB32_Premultiplied);
        rim.setDevicePixelRatio(ratio);
        rim.fill(Qt::transparent);
        const int reach = int(std::lround(kRim * ratio));
        QPainter spread(&rim);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dx * dx + dy * dy <= reach * reach)
                    spread.drawImage(QPointF(dx / ratio, dy / ratio), glyphs);
        spread.end();
        for (int y = 0; y < rim.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(rim.scanLine(y));
            for (int x = 0; x < rim.width(); ++x) {
                const int alpha = int(std::lround(std::min(255, 3 * qAlpha(line[x])) * kRimAlpha));
                line[x] = qPremultiply(qRgba(tone.red(), tone.green(), tone.blue(), alpha));
            }
        }
        return rim;
    }

    Key _key;
    QImage _rim;
};

} // namespace

PageHeading::PageHeading(const QString &title, const QString &subtitle, QWidget *trailing, qreal gap,
                         QWidget *parent)
    : QWidget(parent)
    , _trailing(trailing)
    , _gap(gap)
{
    setObjectName(u"page-heading"_s);
    auto *titleColumn = new TitleColumn(this);
    _titleColumn = titleColumn;
    auto *column = new QVBoxLayout(_titleColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new MeasuredLabel(title, _titleColumn);
    _title->setObjectName(u"page-heading-title"_s);
    _title->setWordWrap(true);
    _title->setFont(TirFonts::text(24, 600, -0.5));
    colour(_title, TirColors::lightInk);
    column->addWidget(_title);
    if (!subtitle.isEmpty()) {
        column->addSpacing(8);
        _subtitle = new MeasuredLabel(subtitle, _titleColumn);
        _subtitle->setObjectName(u"page-heading-subtitle"_s);
        _subtitle->setWordWrap(true);
        _subtitle->setFont(TirFonts::text(14));
        colour(_subtitle, TirColors::muted);
        titleColumn->subtitle = _subtitle;
        column->addWidget(_subtitle);
    }
    if (_trailing)
        _trailing->setParent(this);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    arrange(false);
}

bool PageHeading::isWide(qreal width, qreal textScale)
{
    return width >= 500 && 14 * textScale <= 18.2;
}

void PageHeading::setTextScale(qreal scale)
{
    _textScale = scale;
    arrange(isWide(width(), _textScale));
}

void PageHeading::setGap(qreal gap)
{
    if (gap == _gap)
        return;
    _gap = gap;
    _arranged = false;
    arrange(isWide(width(), _textScale));
}

void PageHeading::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(isWide(event->size().width(), _textScale));
}

void PageHeading::arrange(bool wide)
{
    if (_trailing && wide)
        _trailing->setMaximumWidth(int(std::floor(width() * 0.65)));
    if (_arranged && wide == _wide)
        return;
    _arranged = true;
    _wide = wide;
    while (QLayoutItem *item = _outer->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *i = inner->takeAt(0))
                delete i;
        }
        delete item;
    }
    if (wide) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(_titleColumn, 1);
        if (_trailing) {
            row->addSpacing(16);
            row->addWidget(_trailing, 0, Qt::AlignVCenter);
        }
        _outer->addLayout(row);
    } else {
        _outer->addWidget(_titleColumn);
        if (_trailing) {
            _trailing->setMaximumWidth(QWIDGETSIZE_MAX);
            _outer->addSpacing(16);
            _outer->addWidget(_trailing, 0, Qt::AlignLeft);
        }
    }
    _outer->addSpacing(int(std::lround(_gap)));
}

} // namespace tirven
