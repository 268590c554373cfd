/*
 * Lays out a portrait box beside a name and a description, and turns a click or a key press into
 * the tap callback. The hover, focus and mouse handlers set flags and call flagsChanged, which
 * fades the box background from the colour on screen to the one boxColor derives from those flags.
 * The event filter paints that colour beneath the portrait. Without a callback the flags stay
 * false, so the box remains transparent and input goes to the base class.
 */
#include "ui/kit/local_profile_badge.h"

#include "ui/kit/local_profile_portrait.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A single line cut with an ellipsis at whatever width the label gets.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The base label gets the whole text too, so text() returns it uncut; only painting shortens
    // it.
    void setFullText(const QString &text)
    {
        _full = text;
        setText(text);
        setToolTip(QString());
    }
    // A minimum width of 0 lets a layout make the label narrower than its text, which paintEvent
    // then cuts.
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return QSize(0, QLabel::minimumSizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // The cut is worked out at each paint from the current width, so a resize needs no extra
        // handling.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

ElidedLabel *line(qreal size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setFont(TirFonts::text(size, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    // With an ignored width the label takes what the row gives it instead of asking for its text's
    // width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

qreal LocalProfileBadge::gearSide(qreal densityAdjustment)
{
    return std::max(34.0, 40 + densityAdjustment);
}

qreal LocalProfileBadge::portraitSide(bool interactive, qreal densityAdjustment)
{
    return interactive ? std::max(32.0, gearSide(densityAdjustment)) : 32.0;
}

LocalProfileBadge::LocalProfileBadge(const LocalProfile &profile, std::function<void()> onTap,
                                     qreal densityAdjustment, QWidget *parent)
    : QWidget(parent)
    , _onTap(std::move(onTap))
{
    setObjectName(u"local-profile-badge"_s);
    const qreal side = portraitSide(bool(_onTap), densityAdjustment);
    // The inset shrinks as the box grows, so the portrait stays put. With no adjustment an
    // interactive box is 40 with inset 4, a passive one 32 with inset 8: both total 48, and the
    // centred portrait starts at x = 8. Above a side of 48 the inset stops at 0 and the badge
    // grows.
    const int b = int(std::lround(inset(side)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(b, b, 8, b);
    row->setSpacing(b);

    _box = new QWidget(this);
    _box->setFixedSize(int(std::lround(side)), int(std::lround(side)));
    _box->installEventFilter(this);
    if (_onTap)
        _box->setObjectName(u"sidebar-profile-photo"_s);
    auto *boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _portrait = new LocalProfilePortrait(profile.photo, 16, _box);
    _portrait->setFixedSize(32, 32);
    boxLayout->addWidget(_portrait, 0, Qt::AlignCenter);
    row->addWidget(_box, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch();
    _name = line(14, 600, TirColors::lightInk, this);
    _name->setObjectName(u"local-profile-name"_s);
    texts->addWidget(_name);
    _description = line(11, 400, TirColors::lightInk, this);
    _description->setObjectName(u"local-profile-description"_s);
    texts->addSpacing(4);
    texts->addWidget(_description);
    texts->addStretch();
    row->addLayout(texts, 1);

    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    // The target is read from the flags on each tick, while _from stays fixed for the run.
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        _shown = TirColors::blend(_from, boxColor(), t.toReal());
        _box->update();
    });
    _shown = boxColor();

    if (_onTap) {
        // Qt sends HoverEnter and HoverLeave, which event() relies on, only with this attribute
        // set.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Must come after the labels and the portrait exist, since setProfile writes to all three.
    setProfile(profile);
}

void LocalProfileBadge::setProfile(const LocalProfile &profile)
{
    const QString name = profile.name.isEmpty() ? u"Seu perfil"_s : profile.name;
    // The downcast holds because both labels are created by line().
    static_cast<ElidedLabel *>(_name)->setFullText(name);
    // A Tab stop says what it is: the name it shows.
    setAccessibleName(name);
    static_cast<ElidedLabel *>(_description)->setFullText(profile.description);
    _description->setVisible(!profile.description.isEmpty());
    _portrait->setPhoto(profile.photo);
}

QColor LocalProfileBadge::boxColor() const
{
    // Pressed wins over hovered and focused, which share one tint.
    if (_pressed)
        return TirColors::withAlpha(Qt::white, 0.10);
    if (_hovered || _focused)
        return QColor::fromRgba(0x0FFFFFFF);
    return QColor(Qt::transparent);
}

// Call after each flag change. A fade cut short restarts from the colour currently shown, so quick
// changes don't jump; a duration of 0 sets the target at once.
void LocalProfileBadge::flagsChanged()
{
    const QColor target = boxColor();
    const int ms = gentleDuration(120);
    if (ms == 0) {
        _fade->stop();
        _shown = target;
        _box->update();
        return;
    }
    _from = _shown;
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    _fade->stop();
    _fade->setDuration(ms);
    _fade->start();
}

bool LocalProfileBadge::event(QEvent *event)
{
    if (_onTap) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            _hovered = true;
            flagsChanged();
            break;
        case QEvent::HoverLeave:
            _hovered = false;
            // Losing the hover also cancels a press, so a later release doesn't tap.
            _pressed = false;
            flagsChanged();
            break;
        case QEvent::FocusIn:
            _focused = true;
            flagsChanged();
            break;
        case QEvent::FocusOut:
            _focused = false;
            flagsChanged();
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void LocalProfileBadge::mousePressEvent(QMouseEvent *event)
{
    if (!_onTap || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressed = true;
    flagsChanged();
}

void LocalProfileBadge::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_onTap || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Saved before the flag is cleared: a tap needs both a press still in force and a release
    // inside the badge.
    const bool wasPressed = _pressed;
    _pressed = false;
    flagsChanged();
    if (wasPressed && rect().contains(event->position().toPoint()))
        _onTap();
}

void LocalProfileBadge::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is ignored, so holding a key down taps once.
    if (_onTap && !event->isAutoRepeat()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space)) {
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LocalProfileBadge::eventFilter(QObject *watched, QEvent *event)
{
    // Painting here runs before the box's own paint event, and the portrait, being a child, is
    // drawn on top. The event is passed on, not consumed.
    if (watched == _box && event->type() == QEvent::Paint) {
        QPainter painter(_box);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_shown);
        painter.drawRoundedRect(QRectF(_box->rect()), 12, 12);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tirven
