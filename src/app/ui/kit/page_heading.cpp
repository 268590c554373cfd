#include "ui/kit/page_heading.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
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

// The subtitle's grey stands right on the wallpaper, where a bright book spine or lamp would
// leave it at under 2:1. Each glyph gets a rim of the theme's deepest tone (its canvas, at
// 0.9), 2 px wide, so the text reads at 4.5:1 or more whatever lies behind; between the words
// the wallpaper still shows.
class TextHalo final : public QGraphicsEffect {
public:
    static constexpr int kReach = 2;
    static constexpr qreal kOpacity = 0.9;

    explicit TextHalo(QWidget *widget)
        : QGraphicsEffect(widget)
        , _widget(widget)
    {
    }

    [[nodiscard]] QRectF boundingRectFor(const QRectF &rect) const override
    {
        return rect.adjusted(-kReach, -kReach, kReach, kReach);
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap text =
            sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (text.isNull())
            return;
        // The glyphs' coverage spread over a disc of the reach (in device pixels), in the tone.
        const int reach = int(std::ceil(kReach * text.devicePixelRatio()));
        QImage halo(text.size(), QImage::Format_ARGB32_Premultiplied);
        halo.fill(Qt::transparent);
        QPainter spread(&halo);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dx * dx + dy * dy <= reach * reach)
                    spread.drawPixmap(dx, dy, text);
        spread.end();
        // A glyph's faint edge spreads a faint rim: a third of a glyph's cover is rim enough.
        for (int y = 0; y < halo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(halo.scanLine(y));
            for (int x = 0; x < halo.width(); ++x)
                line[x] = qRgba(0, 0, 0, std::min(255, 3 * qAlpha(line[x])));
        }
        spread.begin(&halo);
        spread.setCompositionMode(QPainter::CompositionMode_SourceIn);
        spread.fillRect(halo.rect(), TirColors::withAlpha(surfaces(_widget).canvas(), kOpacity));
        spread.end();
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, halo);
        painter->drawPixmap(offset, text);
        painter->restore();
    }

private:
    QWidget *_widget;
};

} // namespace

PageHeading::PageHeading(const QString &title, const QString &subtitle, QWidget *trailing, qreal gap,
                         QWidget *parent)
    : QWidget(parent)
    , _trailing(trailing)
    , _gap(gap)
{
    setObjectName(u"page-heading"_s);
    _titleColumn = new QWidget(this);
    auto *column = new QVBoxLayout(_titleColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new QLabel(title, _titleColumn);
    _title->setObjectName(u"page-heading-title"_s);
    _title->setWordWrap(true);
    _title->setFont(TirFonts::text(24, 600, -0.5));
    colour(_title, TirColors::lightInk);
    column->addWidget(_title);
    if (!subtitle.isEmpty()) {
        column->addSpacing(8);
        _subtitle = new QLabel(subtitle, _titleColumn);
        _subtitle->setObjectName(u"page-heading-subtitle"_s);
        _subtitle->setWordWrap(true);
        _subtitle->setFont(TirFonts::text(14));
        colour(_subtitle, TirColors::muted);
        _subtitle->setGraphicsEffect(new TextHalo(_subtitle));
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
