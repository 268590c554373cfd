// The shell's navigation controls: a page entry with its icon, label and badge (the sidebar's
// row or the bottom bar's column), and the settings gear of the sidebar's profile corner.
#pragma once

#include "ui/kit/tir_nav_icon.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class QLabel;

namespace tirven {

/** What a badge of `count` reads to assistive technology (`chat`: messages, else cards). */
[[nodiscard]] QString navBadgeAccessibleText(int count, bool chat);

class ShellNavButton final : public QAbstractButton {
public:
    enum class Form { row, column };

    /** `glyph` none draws the back arrow. Key `key`; the label is its accessible name. */
    ShellNavButton(const QString &key, std::optional<TirNavGlyph> glyph, const QString &label, Form form,
                   QWidget *parent = nullptr);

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

    std::optional<TirNavGlyph> _glyph;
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
