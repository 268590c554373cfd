#include "ui/kit/page_heading.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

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
