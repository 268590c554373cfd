/*
 * Builds the labels, buttons and small composite widgets of the account screens. The free helpers
 * set text, object name, accessible name and font in one place, and the error line and friend code
 * line are put together from them. The error line follows the account controller through a
 * listener it removes on destruction; the code line and the avatar keep what their constructor was
 * given and must be rebuilt to show something else. Keys are Qt object names, and the avatar finds
 * its own dot by one when it paints.
 */
#include "ui/pages/online/network_pieces.h"

#include "application/online/account_controller.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/online/network_icon.h"
#include "ui/pages/online/network_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// One line cut with an ellipsis when it does not fit; the full text stays the label's text.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QFontMetrics metrics(font());
        const QRect area = contentsRect();
        // A label's default flags let links take the mouse: only selectable text is left whole.
        if ((textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
            || metrics.horizontalAdvance(text()) <= area.width()) {
            QLabel::paintEvent(event);
            return;
        }
        // Drawing by hand bypasses QLabel, so its colour, disabled state and alignment are carried
        // over here. The cut string exists for this paint alone: a wider label shows more of the
        // text at its next paint.
        QPainter painter(this);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                         metrics.elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

QLabel *networkLabel(const QString &text, const QString &key, qreal size, int weight, const QColor &color,
                     bool wrap, QWidget *parent)
{
    auto *label = wrap ? new QLabel(text, parent) : new ElidedLabel(text, parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, color);
    // An unwrapped QLabel asks for its full text width as minimum. A minimum of 1 overrides that
    // hint; 0 would count as unset and bring it back.
    if (!wrap) {
        // Its natural width when there is room; clipped rather than pushing the row wider.
        label->setMinimumWidth(1);
    }
    return label;
}

TirButton *networkButton(const QString &text, const QString &key, TirButtonKind kind,
                         std::optional<NetworkGlyph> icon, qreal iconSize)
{
    auto *button = new TirButton(text, kind);
    button->setObjectName(key);
    button->setAccessibleName(text);
    if (icon)
        button->setLeadingIcon(new NetworkIcon(*icon, iconSize));
    return button;
}

// The tooltip doubles as the accessible name because a bare icon has no text for a screen reader.
TirIconButton *networkIconButton(NetworkGlyph glyph, const QString &key, const QString &tooltip, qreal size)
{
    auto *button = new TirIconButton(new NetworkIcon(glyph, size));
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// The clipboard is set before `from` is looked at, so a null or hidden widget costs the notice but
// not the copy.
void copyFriendCode(QWidget *from, const QString &code)
{
    QApplication::clipboard()->setText(code);
    if (!from || !from->isVisible())
        return;
    if (TirNoticeHost *host = TirNoticeHost::of(from))
        host->showNotice(u"Código copiado."_s, {}, {}, 4'000);
}

// AccountError ------------------------------------------------------------------------------------

AccountError::AccountError(AccountController *controller, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    _label = networkLabel({}, u"account-error"_s, 12, 400, QColor::fromRgba(kAccountErrorColor), true, this);
    column->addWidget(_label);
    if (_controller)
        _listener = _controller->addListener([this] { refresh(); });
    refresh();
}

// The listener captures `this`, so it must not outlive the widget. The QPointer is null if the
// controller was destroyed first, and there is then nothing to remove it from.
AccountError::~AccountError()
{
    if (_controller)
        _controller->removeListener(_listener);
}

void AccountError::refresh()
{
    const std::optional<QString> error = _controller ? _controller->error() : std::nullopt;
    _label->setText(error.value_or(QString()));
    _label->setAccessibleName(error.value_or(QString()));
    // Hides the whole widget rather than the label, so the top margin of 8 goes away with the
    // text.
    setVisible(error.has_value());
}

// FriendCodeLine -----------------------------------------------------------------------------------

FriendCodeLine::FriendCodeLine(const QString &code, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"friend-code-line"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(
        networkLabel(u"Seu código de amigo: "_s, {}, 13, 400, QColor::fromRgba(TirColors::muted), false));
    QLabel *value =
        networkLabel(code, u"account-friend-code"_s, 13, 600, QColor::fromRgba(TirColors::lightInk));
    // Made with the default wrap, this is a plain QLabel; switching wrap off afterwards keeps the
    // code on one line without the minimum width of 1 that `wrap` false would set.
    value->setWordWrap(false);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(code);
    row->addWidget(value);
    TirIconButton *copy =
        networkIconButton(NetworkGlyph::copy, u"account-copy-code"_s, u"Copiar código"_s, 16);
    // `code` is captured by value because the constructor's reference may be gone by the time of a
    // click.
    connect(copy, &QAbstractButton::clicked, this, [this, code] { copyFriendCode(this, code); });
    row->addWidget(copy);
    row->addStretch(1);
}

// FriendAvatar ------------------------------------------------------------------------------------

FriendAvatar::FriendAvatar(const QString &name, bool studying, QWidget *parent)
    : QWidget(parent)
    , _initials(friendInitials(name))
{
    setObjectName(u"friend-avatar"_s);
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    if (studying) {
        // The child carries the tooltip and accessible name but paints nothing; the avatar draws
        // the green dot beneath it.
        auto *dot = new QWidget(this);
        dot->setObjectName(u"friend-studying-dot"_s);
        dot->setToolTip(u"Estudando agora"_s);
        dot->setAccessibleName(u"Estudando agora"_s);
        dot->setGeometry(kSize - 12, kSize - 12, 12, 12);
    }
}

void FriendAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces tones = surfaces(this);
    const QColor accent = brandAccent(this);
    QColor ring = accent;
    ring.setAlphaF(0.5);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(brandTint(this, tones.highest(), 0.35));
    // The half-pixel inset keeps the 1 wide ring inside the widget: its centre line runs from 0.5
    // to 39.5, its edge from 0 to 40.
    painter.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    painter.setPen(accent);
    painter.setFont(TirFonts::text(14, 700));
    painter.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, _initials);
    // The child's presence is the studying flag, so a changed object name must be changed here
    // too. The dot comes last to lie over the ring; 10 wide with a pen of 2, it covers 28 to 40,
    // just the child's box.
    if (findChild<QWidget *>(u"friend-studying-dot"_s)) {
        painter.setPen(QPen(tones.panel(), 2));
        painter.setBrush(QColor::fromRgba(kStudyingColor));
        painter.drawEllipse(QRectF(kSize - 11, kSize - 11, 10, 10));
    }
}

} // namespace tirven
