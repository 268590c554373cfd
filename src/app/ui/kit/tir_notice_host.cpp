/*
 * Shows queued notices one by one over the bottom of an area widget. showNotice appends to the
 * queue and showNext moves the front notice into _current, places it, fades it in and starts its
 * timer. The timer, the action button, hideCurrent and TirNotice::close all end in closeNotice,
 * which fades the notice out or drops it from the queue. After that, gone runs the closed
 * callbacks, schedules the deletion and calls showNext again.
 */
#include "ui/kit/tir_notice_host.h"

#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The fixed colours serve only a widget for which no theme is found, so a notice can be styled
// either way.
TirNoticeTheme noticeThemeOf(const QWidget *widget)
{
    if (const TirThemeRef theme = tirThemeOf(widget))
        return theme->notice;
    return tirNoticeTheme(QColor::fromRgba(TirColors::defaultAccent), QColor::fromRgba(0xFF2B3749),
                          QColor::fromRgba(0xFF1E2735));
}

} // namespace

TirNotice::TirNotice(TirNoticeHost &host, const QString &message, const QString &actionLabel,
                     std::function<void()> action, qint64 durationMs, QWidget *parent)
    : QWidget(parent)
    , _host(host)
    , _onAction(std::move(action))
    , _durationMs(durationMs)
{
    setObjectName(u"notice"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, actionLabel.isEmpty() ? 16 : 8, 4);
    row->setSpacing(8);
    _text = new QLabel(message, this);
    _text->setObjectName(u"notice-text"_s);
    _text->setWordWrap(true);
    // Messages may carry text with angle brackets; plain text shows it literally instead of
    // reading it as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setMinimumHeight(40);
    row->addWidget(_text, 1);
    if (!actionLabel.isEmpty()) {
        _action = new TirButton(actionLabel, TirButtonKind::text, this);
        _action->setObjectName(u"notice-action"_s);
        connect(_action, &QAbstractButton::clicked, this, [this] {
            // The button stays on screen during the exit fade, so without this check a second
            // click would run the action again.
            if (_closing)
                return;
            if (_onAction)
                _onAction();
            close();
        });
        row->addWidget(_action, 0, Qt::AlignVCenter);
    }
    applyTheme(noticeThemeOf(parent));
    // Marks the notice as hidden on purpose, so that showing the area does not show notices still
    // in the queue.
    hide();
}

QString TirNotice::message() const
{
    return _text->text();
}

void TirNotice::applyTheme(const TirNoticeTheme &theme)
{
    _background = theme.background;
    _border = theme.side.color;
    _radius = theme.radius;
    _text->setFont(theme.contentFont);
    QPalette p = _text->palette();
    p.setColor(QPalette::WindowText, theme.contentColor);
    _text->setPalette(p);
    if (_action)
        _action->setButtonStyle(tirTextButtonStyle(theme.actionColor));
}

QSize TirNotice::sizeHint() const
{
    return QWidget::sizeHint().expandedTo(QSize(0, 48));
}

void TirNotice::close()
{
    _host.closeNotice(this);
}

void TirNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_border, 1));
    painter.setBrush(_background);
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

TirNoticeHost::TirNoticeHost(QWidget *area, Clock &clock)
    : QObject(area)
    , _area(area)
    , _clock(clock)
{
    area->installEventFilter(this);
}

TirNoticeHost::~TirNoticeHost()
{
    _area->removeEventFilter(this);
}

// Walks up from the widget itself to its ancestors. Only direct children are searched at each
// step, so a host belonging to some nested area is not mistaken for this one's. A null widget
// gives null.
TirNoticeHost *TirNoticeHost::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = w->findChild<TirNoticeHost *>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

// The area owns the notice, which is deleted after it has left; a caller that keeps the returned
// pointer for longer needs a QPointer.
TirNotice *TirNoticeHost::showNotice(const QString &message, const QString &actionLabel,
                                     std::function<void()> action, qint64 durationMs)
{
    auto *notice = new TirNotice(*this, message, actionLabel, std::move(action), durationMs, _area);
    _queue.push_back(notice);
    if (!_current)
        showNext();
    return notice;
}

void TirNoticeHost::hideCurrent()
{
    if (_current)
        closeNotice(_current);
}

void TirNoticeHost::showNext()
{
    if (_current || _queue.empty())
        return;
    TirNotice *notice = _queue.front();
    _queue.pop_front();
    _current = notice;
    notice->_showing = true;
    // The constructor already applied a theme, but it may have changed while the notice waited in
    // the queue.
    notice->applyTheme(noticeThemeOf(_area));
    place(notice);
    notice->show();
    notice->raise();
    // A dialog over the area stays over a new notice.
    for (QObject *child : _area->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w != notice && w->objectName() == u"dialog-barrier"_s && w->isVisible())
            w->raise();
    }
    if (const int ms = gentleDuration(kFadeMs); ms > 0) {
        notice->_opacity = new QGraphicsOpacityEffect(notice);
        notice->_opacity->setOpacity(0);
        notice->setGraphicsEffect(notice->_opacity);
        notice->_fade = new QVariantAnimation(notice);
        notice->_fade->setDuration(ms);
        notice->_fade->setStartValue(0.0);
        notice->_fade->setEndValue(1.0);
        notice->_fade->setEasingCurve(TirCurves::easeOut());
        connect(notice->_fade, &QVariantAnimation::valueChanged, notice, [notice](const QVariant &v) {
            if (notice->_opacity)
                notice->_opacity->setOpacity(v.toReal());
        });
        connect(notice->_fade, &QVariantAnimation::finished, notice, [notice] {
            if (!notice->_closing) {
                // Removing the effect also deletes it, so _opacity must be cleared with it;
                // closeNotice then knows to create a new one.
                notice->setGraphicsEffect(nullptr);
                notice->_opacity = nullptr;
            }
        });
        notice->_fade->start();
    }
    // The time starts when the notice is shown, not when it is queued, and includes the entrance
    // fade.
    notice->_timeout = _clock.singleShot(notice->_durationMs, [this, notice] { closeNotice(notice); });
}

// A theme width centres the notice: 400 in an area 1000 wide gives side margins of 300, and in an
// area 300 wide margins of 0 and a width of 300. Otherwise the theme's margins decide the width.
// The height follows the wrapped text, at least 48 when it depends on the width, and is measured
// up from the bottom margin; the top margin is not used.
void TirNoticeHost::place(TirNotice *notice) const
{
    const TirNoticeTheme theme = noticeThemeOf(_area);
    const QRectF area = _area->rect();
    QMarginsF margin;
    if (theme.width) {
        const qreal side = std::max(0.0, (area.width() - *theme.width) / 2);
        margin = QMarginsF(side, 5, side, 10);
    } else {
        margin = theme.margin.value_or(QMarginsF(15, 5, 15, 10));
    }
    const int width = std::max(0, int(std::lround(area.width() - margin.left() - margin.right())));
    const int height = notice->hasHeightForWidth() ? std::max(48, notice->heightForWidth(width))
                                                   : notice->sizeHint().height();
    notice->setGeometry(int(std::lround(margin.left())),
                        int(std::lround(area.height() - margin.bottom() - height)), width, height);
}

void TirNoticeHost::closeNotice(TirNotice *notice)
{
    if (notice->_closing)
        return;
    notice->_closing = true;
    // A timer left running would call closeNotice with a notice that may already be deleted.
    notice->_timeout.cancel();
    if (!notice->_showing) {
        // Still waiting its turn: it leaves the queue without ever showing.
        std::erase(_queue, notice);
        // Deferred to the event loop, so the closed callbacks never run inside the caller's
        // close(), just as after a fade.
        QTimer::singleShot(0, this, [this, notice] { gone(notice); });
        return;
    }
    const int ms = gentleDuration(kFadeMs);
    if (ms == 0) {
        notice->hide();
        QTimer::singleShot(0, this, [this, notice] { gone(notice); });
        return;
    }
    if (!notice->_opacity) {
        notice->_opacity = new QGraphicsOpacityEffect(notice);
        notice->setGraphicsEffect(notice->_opacity);
    }
    if (!notice->_fade)
        notice->_fade = new QVariantAnimation(notice);
    notice->_fade->stop();
    // Drops the entrance handlers, so that from here on only the exit handlers react to this
    // animation.
    notice->_fade->disconnect(notice);
    connect(notice->_fade, &QVariantAnimation::valueChanged, notice,
            [notice](const QVariant &v) { notice->_opacity->setOpacity(v.toReal()); });
    connect(notice->_fade, &QVariantAnimation::finished, notice, [this, notice] {
        notice->hide();
        gone(notice);
    });
    // Starts from the opacity reached so far: a notice closed at 0.4 while fading in goes from 0.4
    // to 0 without a jump.
    notice->_fade->setStartValue(notice->_opacity->opacity());
    notice->_fade->setEndValue(0.0);
    notice->_fade->setEasingCurve(TirCurves::easeIn());
    notice->_fade->setDuration(ms);
    notice->_fade->start();
}

// Clears _current before the callbacks run, so one that calls showNotice can start the next notice
// at once; the showNext at the end then finds _current set and does nothing. The callbacks are
// moved out first, so the list being walked cannot change under them.
void TirNoticeHost::gone(TirNotice *notice)
{
    if (_current == notice)
        _current = nullptr;
    const auto callbacks = std::move(notice->_closed);
    notice->_closed.clear();
    notice->deleteLater();
    for (const auto &callback : callbacks)
        callback();
    showNext();
}

bool TirNoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only the current notice is moved; waiting ones are placed when their turn comes. The event
    // itself is passed on.
    if (watched == _area && event->type() == QEvent::Resize && _current)
        place(_current);
    return QObject::eventFilter(watched, event);
}

} // namespace tirven
