#include "ui/kit/dialogs/tir_alert_dialog.h"

#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kPadding = 24;

void setTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

// A body that asks for its whole content height: a plain scroll area stops asking at about 24
// lines, and tall forms scrolled in windows with room to spare. The dialog's host still bounds
// the dialog by the window, and the body scrolls beyond that.
class AlertBodyScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    [[nodiscard]] QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        const QWidget *body = widget();
        if (!body)
            return hint;
        const int frame = 2 * frameWidth();
        const int width = std::clamp(body->sizeHint().width(), body->minimumWidth(), body->maximumWidth());
        const int height =
            body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
        hint.setWidth(std::max(hint.width(), width + frame));
        hint.setHeight(std::max(height, body->minimumSizeHint().height()) + frame);
        return hint;
    }
};

} // namespace

TirAlertDialog::TirAlertDialog(const QString &title, QWidget *content, QList<QWidget *> actions,
                               bool scrollable, std::optional<int> contentWidth, QWidget *parent)
    : QWidget(parent)
    , _content(content)
{
    setMinimumWidth(280);
    setMaximumWidth(contentWidth ? *contentWidth + 2 * kPadding : 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    _title = new QLabel(title, this);
    _title->setObjectName(u"dialog-title"_s);
    // Titles often carry the student's own names: shown as typed, never read as markup.
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setFont(TirFonts::text(24, 400));
    setTextColor(_title, QColor::fromRgba(TirColors::lightInk));
    column->addWidget(_title);
    column->addSpacing(16);

    int actionsMargin = 0;
    if (contentWidth)
        content->setFixedWidth(*contentWidth);
    if (scrollable) {
        auto *scroll = new AlertBodyScroll(this);
        makeThinScrollBar(scroll->verticalScrollBar());
        // The vertical bar takes its room out of the right padding instead of covering the
        // content's right edge: the area is wider than the content by the bar, and the title and
        // the actions keep their margin.
        const int gutter = std::clamp(scroll->verticalScrollBar()->sizeHint().width(), 0, kPadding - 8);
        column->setContentsMargins(kPadding, kPadding, kPadding - gutter, kPadding);
        _title->setContentsMargins(0, 0, gutter, 0);
        actionsMargin = gutter;
        scroll->setObjectName(u"dialog-scroll"_s);
        // Tab goes to the controls of the content, which scroll into view; the area itself shows no
        // focus. Content without controls (a long text) still scrolls from the keyboard: there the
        // area stays a Tab stop, named after the dialog, while it has anything to scroll.
        scroll->setFocusPolicy(Qt::NoFocus);
        const QList<QWidget *> inside = content->findChildren<QWidget *>();
        if ((content->focusPolicy() & Qt::TabFocus) == 0
            && std::none_of(inside.begin(), inside.end(),
                            [](const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; })) {
            scroll->setAccessibleName(title);
            connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                    [scroll](int, int maximum) {
                        scroll->setFocusPolicy(maximum > 0 ? Qt::TabFocus : Qt::NoFocus);
                    });
        }
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        scroll->setWidget(content);
        // setWidget turns the content's background on; the card shows through instead.
        content->setAutoFillBackground(false);
        // Show the whole content when the window allows; scroll only when it does not.
        const int width = contentWidth ? *contentWidth : content->sizeHint().width();
        scroll->setMinimumWidth(width + gutter);
        const int wanted =
            content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        scroll->setMinimumHeight(std::min(wanted, 120));
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        column->addWidget(scroll, 1);
        // Content that grows later (a preview, an error) asks for room again.
        _scroll = scroll;
        content->installEventFilter(this);
    } else {
        column->addWidget(content, 1);
    }

    column->addSpacing(kPadding);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, actionsMargin, 0);
    row->setSpacing(8);
    row->addStretch();
    for (QWidget *action : actions)
        row->addWidget(action);
    column->addLayout(row);
}

QLabel *TirAlertDialog::bodyText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(14));
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, QColor::fromRgba(TirColors::muted));
    return label;
}

bool TirAlertDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (_scroll && watched == _content && event->type() == QEvent::LayoutRequest)
        _scroll->updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void TirAlertDialog::paintEvent(QPaintEvent *)
{
    const TirThemeRef theme = tirThemeOf(this);
    const QColor fill = theme ? theme->colorScheme.surfaceContainerHigh : QColor::fromRgba(0xFF1E2735);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TirColors::hairline(0.08), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

} // namespace tirven
