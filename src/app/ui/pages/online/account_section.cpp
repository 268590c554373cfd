/*
 * Draws the settings' account panel and runs the two flows that ask first: showing study time and
 * deleting the account. The controller holds the state; the panel listens to it, and each
 * notification runs refresh(), which picks one of three contents, rebuilds it when the choice or
 * the friend code changed, and otherwise writes new values into the widgets that stand. User
 * actions go the other way, to the controller, and their results are dropped here. Widgets are
 * found again by object name, so the names given when building and looked up when refreshing must
 * agree.
 */
#include "ui/pages/online/account_section.h"

#include "application/online/account_controller.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/section_title.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/pages/online/account_entry.h"
#include "ui/pages/online/network_icon.h"
#include "ui/pages/online/network_pieces.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The on/off switch of an account setting: a checkbox to its callers, drawn as a track and a
// knob like the settings page's switches, so that "off" shows in every theme.
class AccountSwitch final : public QCheckBox {
public:
    static constexpr int kTrackWidth = 40;
    static constexpr int kTrackHeight = 22;

    AccountSwitch()
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Three pixels are left free on each side of the track, 46 by 28 in all, so the focus ring
        // has room outside it.
        setFixedSize(kTrackWidth + 6, kTrackHeight + 6);
    }

protected:
    // QCheckBox would take clicks on its style's indicator and label, and neither is drawn here;
    // the whole widget counts instead.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            p.setOpacity(0.5);
        const QRectF track(3, 3, kTrackWidth, kTrackHeight);
        const QColor accent = brandAccent(this);
        const bool on = isChecked();
        p.setPen(on ? Qt::NoPen : QPen(surfaces(this).controlBorder(), 1.5));
        p.setBrush(on ? accent : surfaces(this).inset());
        p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
        // The knob's centre sits half a track height from the end it rests at. With the track from
        // x = 3 to 43 that is 43 - 11 = 32 when on and 3 + 11 = 14 when off.
        const qreal knob = on ? 16 : 12;
        const QPointF centre(on ? track.right() - kTrackHeight / 2.0 : track.left() + kTrackHeight / 2.0,
                             track.center().y());
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor::fromRgba(TirColors::darkInk) : QColor::fromRgba(TirColors::muted));
        p.drawEllipse(centre, knob / 2, knob / 2);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(accent, 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0,
                              height() / 2.0);
        }
    }
};

// A setting row: the title and its explanation beside a switch.
QWidget *accountSwitchRow(const QString &title, const QString &explanation, QCheckBox *box)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(networkLabel(title, {}, 14, 600, QColor::fromRgba(TirColors::lightInk)));
    texts->addWidget(networkLabel(explanation, {}, 12, 400, QColor::fromRgba(TirColors::muted)));
    layout->addLayout(texts, 1);
    // The checkbox has no text of its own, and the title is a separate label; without this a
    // screen reader would meet a nameless switch.
    box->setAccessibleName(title);
    layout->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

TirButton *legalLink(const QString &text, const QString &key)
{
    TirButton *button = networkButton(text, key, TirButtonKind::text, NetworkGlyph::openInNew, 12);
    TirButtonStyle style = tirTextButtonStyle(QColor::fromRgba(TirColors::muted));
    style.font = TirFonts::text(12);
    button->setButtonStyle(style);
    return button;
}

} // namespace

// Turning on waits for a confirmation, turning off goes straight to the controller. The controller
// may be destroyed while the dialog is open, so it is held by a QPointer and tested again after
// the answer.
QCoro::Task<> setShowsTimeFlow(QWidget *context, AccountController &controller, bool value)
{
    const QPointer<AccountController> account = &controller;
    if (value) {
        QCoro::Task<bool> asked = confirmAction(context, u"Mostrar seu tempo aos amigos?"_s,
                                                u"Seus amigos passam a ver quanto você estudou em cada dia e "
                                                u"quando você está estudando agora. Você "
                                                "pode ocultar de novo quando quiser."_s,
                                                u"Mostrar"_s);
        const bool confirmed = co_await std::move(asked);
        if (!confirmed || !account)
            co_return;
    }
    QCoro::Task<bool> set = account->setShowsTime(value);
    (void)co_await std::move(set);
}

QCoro::Task<> deleteAccountFlow(QWidget *context, AccountController &controller)
{
    const QPointer<AccountController> account = &controller;
    QCoro::Task<bool> asked = confirmAction(
        context, u"Apagar conta?"_s,
        u"A conta, os amigos, as conversas, os minutos e as disciplinas enviados ao site são apagados para "
        "sempre. Seus estudos neste computador continuam como estão."_s,
        u"Apagar conta"_s);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !account)
        co_return;
    QCoro::Task<bool> deleted = account->deleteAccount();
    (void)co_await std::move(deleted);
}

// The body's layout must exist before refresh() fills it. The listener reports later changes, so
// the explicit refresh() at the end gives the panel its first content.
AccountSection::AccountSection(AccountController &controller, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
{
    setObjectName(u"account-section"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SectionTitle(u"Conta Tirven"_s, new TirLineIcon(TirLineGlyph::accountCircle)));
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body);
    column->addWidget(new AccountError(&controller));
    auto *links = new QHBoxLayout;
    links->setSpacing(8);
    TirButton *privacy = legalLink(u"Privacidade"_s, u"account-privacy"_s);
    connect(privacy, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->openSitePage(SitePage::privacy);
    });
    links->addWidget(privacy);
    TirButton *terms = legalLink(u"Termos de uso"_s, u"account-terms"_s);
    connect(terms, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->openSitePage(SitePage::terms);
    });
    links->addWidget(terms);
    links->addStretch(1);
    column->addLayout(links);
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

// Takes the listener back because it captures this panel. A controller that was destroyed first
// leaves the QPointer null, and there is nothing to remove.
AccountSection::~AccountSection()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// Maps the controller's state to one content and swaps widgets when that choice, or the signed-in
// friend code, differs from what stands. _shown starts empty, so the first call that finds a
// controller builds whatever the state is.
void AccountSection::refresh()
{
    if (!_controller)
        return;
    const AccountStatus status = _controller->status();
    // A signed-in status without account data falls through to the prompt, which keeps
    // buildSignedIn() from dereferencing an absent account.
    const Shown shown = status == AccountStatus::loading              ? Shown::loading
        : status == AccountStatus::signedIn && _controller->account() ? Shown::signedIn
                                                                      : Shown::prompt;
    // The friend code stands for the identity of the shown account: FriendCodeLine gets it at
    // construction and refreshSignedIn() does not update it, so a changed code needs a rebuild. A
    // new name or e-mail does not.
    const std::optional<QString> code =
        _controller->account() ? std::optional(_controller->account()->friendCode) : std::nullopt;
    if (shown != _shown || (shown == Shown::signedIn && code != _shownCode)) {
        _shown = shown;
        _shownCode = code;
        if (_shownWidget) {
            // Hidden at once so the old content does not show beside the new, but deleted later:
            // this refresh may have been set off by a click on a button inside that very widget.
            _shownWidget->hide();
            _shownWidget->deleteLater();
        }
        switch (shown) {
        case Shown::loading:
            _shownWidget = networkLabel(u"Carregando…"_s, u"account-loading"_s, 14, 400,
                                        QColor::fromRgba(TirColors::muted));
            break;
        case Shown::prompt:
            _shownWidget = new SignInPrompt(*_controller,
                                            u"Entre para ter amigos e participar do gráfico da comunidade. "
                                            "Suas anotações, flashcards e materiais continuam só neste "
                                            "computador."_s);
            break;
        case Shown::signedIn:
            _shownWidget = buildSignedIn();
            break;
        }
        _body->addWidget(_shownWidget);
    }
    // Also runs right after a build, since buildSignedIn() leaves both switches unchecked and
    // nothing disabled.
    if (shown == Shown::signedIn)
        refreshSignedIn();
}

// Creates the widgets for the present account and wires them. The caller must have checked that
// controller and account exist, as refresh() does before it chooses signedIn. Switch values are
// left to refreshSignedIn().
QWidget *AccountSection::buildSignedIn()
{
    const OnlineAccount &account = *_controller->account();
    auto *box = new QWidget;
    box->setObjectName(u"account-signed-in"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        networkLabel(account.name, u"account-name"_s, 16, 600, QColor::fromRgba(TirColors::lightInk)));
    names->addWidget(
        networkLabel(account.email, u"account-email"_s, 12, 400, QColor::fromRgba(TirColors::muted)));
    column->addLayout(names);
    column->addWidget(new FriendCodeLine(account.friendCode));

    auto *showsTime = new AccountSwitch;
    showsTime->setObjectName(u"account-show-time"_s);
    // The switch shows what the site last returned; it flips when the reply arrives.
    connect(showsTime, &QCheckBox::clicked, box, [this, showsTime](bool value) {
        // Qt has already toggled the box when clicked arrives, so this puts it back. With
        // showsTime false, a click gives value = true, the box returns to off and the flow is
        // asked for true. setChecked() does not emit clicked, so there is no loop.
        showsTime->setChecked(_controller && _controller->account() && _controller->account()->showsTime);
        // The panel, not the box, is the dialog's context: the box may be replaced while the
        // question is open.
        if (_controller)
            (void)setShowsTimeFlow(this, *_controller, value);
    });
    column->addWidget(accountSwitchRow(
        u"Mostrar meu tempo aos amigos"_s,
        u"Seus amigos veem os minutos de cada dia e quando você está estudando agora. Desligado, ninguém vê."_s,
        showsTime));

    auto *community = new AccountSwitch;
    community->setObjectName(u"account-community"_s);
    connect(community, &QCheckBox::clicked, box, [this, community](bool value) {
        community->setChecked(_controller && _controller->account() && _controller->account()->community);
        if (_controller)
            (void)_controller->setCommunity(value);
    });
    column->addWidget(accountSwitchRow(
        u"Aparecer no gráfico da comunidade"_s,
        u"Entram na média os minutos de cada dia e das disciplinas da lista do app, sem o seu nome."_s,
        community));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    TirButton *signOut = networkButton(u"Sair"_s, u"account-sign-out"_s, TirButtonKind::outlined);
    connect(signOut, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->signOut();
    });
    buttons->addWidget(signOut);
    TirButton *erase = networkButton(u"Apagar conta"_s, u"account-delete"_s, TirButtonKind::text);
    erase->setButtonStyle(tirTextButtonStyle(QColor::fromRgba(kAccountDangerColor)));
    connect(erase, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)deleteAccountFlow(this, *_controller);
    });
    buttons->addWidget(erase);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return box;
}

// Writes the account's values into the standing widgets, looked up by name inside _shownWidget so
// that an old content still waiting for deletion is not found.
void AccountSection::refreshSignedIn()
{
    if (!_controller || !_controller->account() || !_shownWidget)
        return;
    const OnlineAccount &account = *_controller->account();
    const bool busy = _controller->busy();
    if (auto *name = _shownWidget->findChild<QLabel *>(u"account-name"_s))
        name->setText(account.name);
    if (auto *email = _shownWidget->findChild<QLabel *>(u"account-email"_s))
        email->setText(account.email);
    for (const auto &[key, value] : {std::pair{u"account-show-time"_s, account.showsTime},
                                     std::pair{u"account-community"_s, account.community}}) {
        if (auto *box = _shownWidget->findChild<QCheckBox *>(key)) {
            box->setChecked(value);
            // Both switches and both buttons follow busy(), so a second request cannot be started
            // from them while the controller is at work.
            box->setEnabled(!busy);
        }
    }
    for (const QString &key : {u"account-sign-out"_s, u"account-delete"_s}) {
        if (auto *button = _shownWidget->findChild<TirButton *>(key))
            button->setEnabled(!busy);
    }
}

} // namespace tirven
