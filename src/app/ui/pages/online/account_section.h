// The account panel of the settings (key "account-section"): the online account with its two
// sharing switches, sign-out, account deletion and the links to the site's privacy and terms
// pages; and the show-time flow that the network page's menu shares.
#pragma once

#include "base/listenable.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tirven {

class AccountController;

/** Asks before letting friends see the study time (turning it off asks nothing), then sets it. */
QCoro::Task<> setShowsTimeFlow(QWidget *context, AccountController &controller, bool value);
/** Asks before deleting the account, then deletes it. */
QCoro::Task<> deleteAccountFlow(QWidget *context, AccountController &controller);

class AccountSection final : public QWidget {
public:
    explicit AccountSection(AccountController &controller, QWidget *parent = nullptr);
    ~AccountSection() override;

private:
    enum class Shown { loading, prompt, signedIn };

    void refresh();
    QWidget *buildSignedIn();
    void refreshSignedIn();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QVBoxLayout *_body;
    QWidget *_shownWidget = nullptr;
    std::optional<Shown> _shown;
    std::optional<QString> _shownCode;
};

} // namespace tirven
