// The shell's navigation controls: a page entry with its icon, label and badge (the sidebar's
// row or the bottom bar's column), and the settings gear of the sidebar's profile corner.
#pragma once

#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_nav_icon.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QPainter;

namespace tirven {

/** What a badge of `count` reads to assistive technology (`chat`: messages, else cards). */
[[nodiscard]] QString navBadgeAccessibleText(int count, bool chat);

/** The back arrow of the settings list. */
struct ShellBackArrow { };
/** A nav button's icon: a page's, a settings section's or the back arrow. */
using ShellNavIcon = std::variant<TirNavGlyph, TirLineGlyph, ShellBackArrow>;

/** Paints `icon` on the 24-unit grid scaled to `side`, in `color`. */
void paintShellNavIcon(QPainter &painter, qreal side, const ShellNavIcon &icon, const QColor &color);

class ShellNavButton final : public QAbstractButton {
public:
    enum class Form { row, column };

    /** Key `key`; the label is its accessible name. */
    ShellNavButton(const QString &key, ShellNavIcon icon, const QString &label, Form form,
                   QWidget *parent = nullptr);

    [[nodiscard]] const ShellNavIcon &icon() const { return _icon; }

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }
    /** 0 hides the badge; `chat` picks the key "nav-chat-unread", else "nav-cards-waiting". */
    void setBadge(int count, bool chat);
    [[nodiscard]] QLabel *badge() const { return _badge; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();

    ShellNavIcon _icon;
    Form _form;
    bool _selected = false;
    int _badgeCount = -1;
    bool _badgeChat = false;
    QLabel *_badge;
};

class ShellSettingsGear final : public QAbstractButton {
public:
    explicit ShellSettingsGear(QWidget *parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
};

} // namespace tirven
