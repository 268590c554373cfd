// Small controls the account screens share: the account's error line, the friend code with its
// copy button, a friend's round avatar and the label and button helpers of these screens.
#pragma once

#include "base/listenable.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tirven {

class AccountController;
class NetworkIcon;
class TirButton;
class TirIconButton;
enum class NetworkGlyph;
enum class TirButtonKind;

/** Amber of the account's error texts. */
inline constexpr QRgb kAccountErrorColor = 0xFFF2CA66;
/** Green of "studying now". */
inline constexpr QRgb kStudyingColor = 0xFF6FD69A;
/** Red of destructive actions and failures. */
inline constexpr QRgb kAccountDangerColor = 0xFFEE8383;

/** A plain-text label with the app font; wraps unless `wrap` is false (then elided by width). */
[[nodiscard]] QLabel *networkLabel(const QString &text, const QString &key, qreal size, int weight,
                                   const QColor &color, bool wrap = true, QWidget *parent = nullptr);
/** A kit button with a key, an accessible name and an optional leading icon. */
[[nodiscard]] TirButton *networkButton(const QString &text, const QString &key, TirButtonKind kind,
                                       std::optional<NetworkGlyph> icon = std::nullopt, qreal iconSize = 16);
/** A bare icon button with a key, a tooltip and the same accessible name. */
[[nodiscard]] TirIconButton *networkIconButton(NetworkGlyph glyph, const QString &key, const QString &tooltip,
                                               qreal size = 20);
/** Puts `code` on the clipboard and, while `from` is on screen, shows "Código copiado.". */
void copyFriendCode(QWidget *from, const QString &code);

/** The account controller's error text in amber, 8 below what stands above; hidden without one.
 *  Key "account-error". */
class AccountError final : public QWidget {
public:
    explicit AccountError(AccountController *controller, QWidget *parent = nullptr);
    ~AccountError() override;

    [[nodiscard]] QLabel *label() const { return _label; }

private:
    void refresh();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QLabel *_label;
};

/** "Seu código de amigo: " and the code (key "account-friend-code") with a copy button. */
class FriendCodeLine final : public QWidget {
public:
    explicit FriendCodeLine(const QString &code, QWidget *parent = nullptr);
};

/** A friend's round avatar, 40 wide: the initials on the brand tint, and a green dot (key
 *  "friend-studying-dot") while the friend studies. */
class FriendAvatar final : public QWidget {
public:
    static constexpr int kSize = 40;

    FriendAvatar(const QString &name, bool studying, QWidget *parent = nullptr);

    [[nodiscard]] const QString &initials() const { return _initials; }
    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initials;
};

} // namespace tirven
