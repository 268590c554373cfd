/*
 * Puts the names of deleted folders into one sentence and shows it between an icon and a dismiss
 * button. The constructor creates the widgets once, then fills and arranges them through setNames
 * and arrange, the same methods that serve later changes. A change of arrangement moves the
 * existing widgets into a new layout, so text and connections survive it. The notice paints its
 * own background, which shows through the scroll area. Dismissing only runs the callback: the
 * notice does not hide itself.
 */
#include "ui/shell/removed_folders_notice.h"

#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/widget_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kRemovedFoldersFill = 0xFF2C2A24;
constexpr QRgb kRemovedFoldersBorder = 0xFF5B5036;
constexpr QRgb kRemovedFoldersIcon = 0xFFF2CA66;

// A folder outline crossed out, on the 24-unit grid.
class RemovedFoldersIcon final : public QWidget {
public:
    explicit RemovedFoldersIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
        setAccessibleName(u"Pasta apagada"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One grid unit becomes 22 / 24, about 0.92 px, so the 1.5 unit pen draws a line of
        // roughly 1.4 px.
        p.scale(width() / 24.0, height() / 24.0);
        p.setPen(
            QPen(QColor::fromRgba(kRemovedFoldersIcon), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath folder;
        folder.moveTo(3, 7);
        folder.lineTo(3, 18);
        folder.lineTo(21, 18);
        folder.lineTo(21, 8);
        folder.lineTo(12, 8);
        folder.lineTo(10, 5.5);
        folder.lineTo(4, 5.5);
        folder.closeSubpath();
        p.drawPath(folder);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
    }
};

} // namespace

RemovedFoldersNotice::RemovedFoldersNotice(const QStringList &names, std::function<void()> dismiss,
                                           QWidget *parent)
    : QWidget(parent)
    , _text(new QLabel(this))
    , _scroll(new QScrollArea(this))
    , _icon(new RemovedFoldersIcon(this))
    , _dismiss(new TirButton(u"Entendi"_s, TirButtonKind::text, this))
{
    setObjectName(u"removed-folders-notice"_s);
    setAccessibleName(u"Pastas apagadas"_s);
    _text->setObjectName(u"removed-folders-text"_s);
    // The names are the student's own text: shown as written, never read as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(_text, QColor::fromRgba(TirColors::lightInk));
    _scroll->setWidget(_text);
    // Must come after setWidget, which switches the label's background fill on; otherwise the
    // label would cover the notice's own fill.
    _text->setAutoFillBackground(false);
    // The label follows the viewport's width, so its text wraps there and long lists grow
    // downwards, which is why no horizontal bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _dismiss->setObjectName(u"removed-folders-dismiss"_s);
    _dismiss->setAccessibleName(u"Entendi"_s);
    // The connection owns the callback from here on. An empty one is skipped, since calling it
    // would throw.
    connect(_dismiss, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    setNames(names);
    // Gives the notice a layout before its real window is known: 1280 wide at scale 1 yields the
    // row.
    arrange(QSizeF(1280, 800), 1);
}

QString RemovedFoldersNotice::textFor(const QStringList &names)
{
    // Two names "A" and "B" end the plural sentence as "A, B."; an empty list takes the plural
    // form too.
    if (names.size() == 1)
        return u"A pasta da disciplina \"%1\" foi apagada, então ela saiu do Tirven com as sessões, o histórico e as anotações."_s
            .arg(names.first());
    return u"As pastas destas disciplinas foram apagadas, então elas saíram do Tirven com as sessões, o histórico e as anotações: "_s
        + names.join(u", "_s) + u"."_s;
}

bool RemovedFoldersNotice::isStacked(qreal windowWidth, qreal textScale)
{
    // Both limits are strict: a width of exactly 600 at a scale of exactly 1.3 still gives the
    // row.
    return windowWidth < 600 || textScale > 1.3;
}

void RemovedFoldersNotice::setNames(const QStringList &names)
{
    _text->setText(textFor(names));
    _text->setAccessibleName(_text->text());
}

void RemovedFoldersNotice::arrange(QSizeF windowSize, qreal textScale)
{
    const bool stacked = isStacked(windowSize.width(), textScale);
    // Set before the early return, because the height can change while the arrangement stays. A
    // window 800 high allows 266 - 16 = 250 px of text; very low windows keep 24.
    _scroll->setMaximumHeight(std::max(24, int(windowSize.height() / 3) - 16));
    // _stacked starts out false, so without _arranged the first call for a wide window would
    // return with no layout built.
    if (_arranged && stacked == _stacked)
        return;
    _arranged = true;
    _stacked = stacked;
    // A widget holds one layout at a time, so the old one must go before the next is constructed
    // on it. Deleting a layout leaves its widgets alive as children of the notice.
    delete _layout;
    if (stacked) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(8);
        column->addWidget(_icon, 0, Qt::AlignLeft);
        column->addWidget(_scroll);
        column->addWidget(_dismiss, 0, Qt::AlignRight);
        _layout = column;
    } else {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(12);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        row->addWidget(_scroll, 1);
        row->addWidget(_dismiss, 0, Qt::AlignVCenter);
        _layout = row;
    }
}

void RemovedFoldersNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kRemovedFoldersFill));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kRemovedFoldersBorder));
}

} // namespace tirven
