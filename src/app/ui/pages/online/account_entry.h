// Where a visitor meets the account: the sidebar's account slot with its visitor card, the
// circular visitor picture, the sign-in window with its waiting view, and the compact sign-in
// prompt that the network page and the account section embed. They only read the account
// controller and call its sign-in and cancel; the exchange itself happens in the controller.
#pragma once

#include "base/listenable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace tirven {

class AccountController;
class TirButton;

/** The empty portrait of a visitor: a figure on the highest tone inside a dashed ring. Key
 *  "visitor-portrait"; hidden from accessibility. */
class VisitorPortrait final : public QWidget {
public:
    explicit VisitorPortrait(qreal radius, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
};

/** The signed-out card of the sidebar (key "sidebar-visitor") with "Entrar na conta". */
class VisitorCard final : public QWidget {
public:
    explicit VisitorCard(AccountController &controller, QWidget *parent = nullptr);
    ~VisitorCard() override;

private:
    void refresh();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QLabel *_state;
};

/** The sidebar's account slot: the given badge while signed in or loading (and without an
 *  account controller), the visitor card while signed out or signing in. */
class SidebarAccount final : public QWidget {
public:
    /** Takes ownership of `badge`. */
    SidebarAccount(AccountController *controller, QWidget *badge, QWidget *parent = nullptr);
    ~SidebarAccount() override;

    [[nodiscard]] QWidget *badge() const { return _badge; }
    /** The visitor card, or null while the badge is shown. */
    [[nodiscard]] VisitorCard *card() const { return _card; }

private:
    void refresh();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QWidget *_badge;
    VisitorCard *_card = nullptr;
};

/** The compact prompt: the text and "Entrar com Google", or the waiting line and "Cancelar". */
class SignInPrompt final : public QWidget {
public:
    SignInPrompt(AccountController &controller, QString text, QWidget *parent = nullptr);
    ~SignInPrompt() override;

private:
    void refresh();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QString _text;
    QLabel *_prompt;
    TirButton *_signIn;
    TirButton *_cancel;
};

/** The sign-in window's content (key "sign-in-window"); closes its dialog, once, when the
 *  account becomes signed in. */
class SignInWindow final : public QWidget {
public:
    /** The window is wide (art beside the content) from this width of the window on. */
    static constexpr int kWideFrom = 704;

    SignInWindow(AccountController &controller, bool wide, QWidget *parent = nullptr);
    ~SignInWindow() override;

    [[nodiscard]] bool wide() const { return _wide; }
    [[nodiscard]] QSize sizeHint() const override;

private:
    void refresh();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    bool _wide;
    bool _closed = false;
    QWidget *_waiting;
    TirButton *_google;
    QLabel *_error;
};

/** Opens the sign-in window over `context`'s window; completes when it has closed. */
QCoro::Task<> showSignInWindow(QWidget *context, AccountController &controller);

} // namespace tirven
