/*
 * Builds the site blocker dialog: a field that adds hosts, rows to tick or remove them, and
 * buttons that switch the blocker, recover access and manage the helper. The controller holds the
 * list and the states; the dialog keeps just its input error and the hosts its rows were built
 * for. Handlers send the controller a changed copy of the list or a request, and its changed
 * signal runs refresh(), which brings the widgets in line. The longer actions are coroutines with
 * discarded tasks, so they check that the dialog and the controller still exist before using them
 * after a wait.
 */
#include "ui/pages/sites/site_blocker_dialog.h"

#include "application/sites/site_blocker_controller.h"
#include "base/errors.h"
#include "platform/sites/site_blocker.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sites/site_blocker_icon.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

/** A kit button with a line icon before its text: filled with the accent, or the quiet secondary
 *  fill. */
class SiteBlockerActionButton final : public TirButtonBase {
public:
    SiteBlockerActionButton(SiteBlockerGlyph glyph, QWidget *parent = nullptr)
        : TirButtonBase(parent)
        , _glyph(glyph)
    {
        // Maximum stops the button from growing past its hint, and minimumSizeHint() returns the
        // same size, so a layout gives it exactly the width of its icon and text.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    void setGlyph(SiteBlockerGlyph glyph)
    {
        _glyph = glyph;
        update();
    }
    void setPrimary(bool primary)
    {
        if (_primary == primary)
            return;
        _primary = primary;
        update();
    }
    [[nodiscard]] bool isPrimary() const { return _primary; }

    // Sizing and painting both look the style up here, so they agree on font and padding, and a
    // changed theme is picked up at the next call. Without a theme the fallback styles apply.
    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        const TirThemeRef theme = tirThemeOf(this);
        if (_primary)
            return theme ? theme->filledButton
                         : tirAccentButtonStyle(QColor::fromRgba(TirColors::defaultAccent));
        return theme ? theme->outlinedButton : tirNeutralButtonStyle();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const TirButtonStyle style = buttonStyle();
        // Left padding, an 18 px icon, an 8 px gap, the text and the right padding. With 16 px
        // paddings and a text 60.2 px wide this gives 118.2, rounded up to 119 so the last letter
        // is not cut. The height is at least 40.
        const qreal width = style.padding.left() + 18 + 8
            + QFontMetricsF(style.font).horizontalAdvance(text()) + style.padding.right();
        return QSize(int(std::ceil(width)), int(std::ceil(std::max(style.minimumSize.height(), 40.0))));
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TirButtonStyle style = buttonStyle();
        QPainter painter(this);
        paintBox(painter, style);
        const QColor ink = style.foregroundAt(states());
        const qreal left = style.padding.left();
        painter.save();
        // The icon is drawn from the painter's origin, so the origin moves to the icon's corner:
        // 11 px down in a button 40 px high. The restore below puts it back, as the text rectangle
        // is in widget coordinates.
        painter.translate(left, (height() - 18) / 2.0);
        SiteBlockerIcon::paint(painter, 18, _glyph, ink);
        painter.restore();
        painter.setFont(style.font);
        painter.setPen(ink);
        // The 26 is the 18 px icon plus the 8 px gap counted in sizeHint(); change them together,
        // or the text no longer fits its box.
        painter.drawText(QRectF(left + 26, 0, width() - left - 26 - style.padding.right(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }

private:
    SiteBlockerGlyph _glyph;
    bool _primary = false;
};

namespace {

// Sets three foreground roles at once, because labels, fields and check boxes do not all draw
// their text with the same one.
void siteDialogColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// Plain text keeps the controller's labels and error messages from being read as markup. The label
// starts empty, and callers may replace its font or colour afterwards.
QLabel *siteDialogText(const QString &key, qreal size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size));
    label->setTextFormat(Qt::PlainText);
    siteDialogColor(label, QColor::fromRgba(color));
    return label;
}

KitFieldLook siteDialogFieldLook(const QWidget *context)
{
    KitFieldLook look = kitFieldLook(context);
    // The field is disabled while the list loads or saves, and text already typed then takes the
    // muted colour.
    look.disabledText = QColor::fromRgba(TirColors::muted);
    return look;
}

QColor siteDialogErrorColor(const QWidget *widget)
{
    const TirThemeRef theme = tirThemeOf(widget);
    return theme ? theme->colorScheme.error : QColor(0xFFFFB4AB);
}

// In these texts an unprefixed literal next to a u literal takes its encoding, and the suffix
// covers the joined whole, so each text is one QString however its pieces are split.
const QString kSiteIntroText =
    u"Marque os sites que quer evitar enquanto estuda. Desmarcar libera aquele site sem "
    "pausar a sessão."_s;
const QString kSiteNoteText =
    u"Inclui o domínio e www; outros subdomínios devem ser adicionados separadamente. Conexões já abertas, "
    "VPN/proxy ou DNS do navegador podem escapar: talvez seja necessário reabrir o navegador. Não é um "
    "filtro "
    "infalível."_s;
const QString kSiteFooterReady = u"Lista salva apenas neste dispositivo, fora do backup de estudo. Se o "
                                 u"computador desligar no meio de uma "
                                 "sessão, o ajudante libera os sites quando o Windows iniciar."_s;
const QString kSiteFooterOther = u"Lista salva apenas neste dispositivo, fora do backup de estudo. Após "
                                 u"queda de energia, use Recuperar acesso. "
                                 "Sem o ajudante autorizado, a ativação nunca é automática ao abrir o app."_s;

} // namespace

// Lays the widgets out from top to bottom without their changing texts and states, which the
// refresh() at the end fills in. The input comes from the caller and is used without a check, so
// it must not be null. Theme lookups for the field and the error colours go through the parent
// when there is one.
SiteBlockerDialog::SiteBlockerDialog(SiteBlockerController &controller, QLineEdit *input, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _input(input)
{
    setObjectName(u"site-blocker-dialog"_s);
    setAccessibleName(u"Bloqueador de sites"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _status = siteDialogText(u"site-blocker-status"_s, 14, TirColors::muted, this);
    _status->setFont(TirFonts::text(14, 600));
    column->addWidget(_status);
    column->addSpacing(8);
    QLabel *intro = siteDialogText(u"site-blocker-intro"_s, 13, TirColors::muted, this);
    intro->setText(kSiteIntroText);
    column->addWidget(intro);
    column->addSpacing(16);

    QLabel *fieldLabel = siteDialogText(u"blocked-site-input-label"_s, 12, TirColors::muted, this);
    fieldLabel->setText(u"Site ou URL"_s);
    column->addWidget(fieldLabel);
    column->addSpacing(6);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    _input->setParent(this);
    _input->setObjectName(u"blocked-site-input"_s);
    _input->setAccessibleName(u"Site ou URL"_s);
    _input->setPlaceholderText(blockedSiteExample());
    // Caps typed and pasted text, so add() has at most 2,048 characters to normalize.
    _input->setMaxLength(2'048);
    _input->setFont(TirFonts::text(14));
    makeKitField(_input, siteDialogFieldLook(parent ? parent : this));
    fieldLabel->setBuddy(_input);
    // Enter and the plus button share add(). A QCoro task starts at once and runs on after its
    // handle is dropped, so the handlers here can discard it.
    connect(_input, &QLineEdit::returnPressed, this, [this] { (void)add(); });
    fieldRow->addWidget(_input, 1);
    _add = new TirIconButton(new SiteBlockerIcon(SiteBlockerGlyph::plus), this);
    _add->setObjectName(u"blocked-site-add"_s);
    _add->setToolTip(u"Adicionar site"_s);
    _add->setAccessibleName(u"Adicionar site"_s);
    connect(_add, &QAbstractButton::clicked, this, [this] { (void)add(); });
    fieldRow->addWidget(_add);
    column->addLayout(fieldRow);
    _inputErrorLabel = siteDialogText(u"blocked-site-input-error"_s, 12, TirColors::muted, this);
    siteDialogColor(_inputErrorLabel, siteDialogErrorColor(parent ? parent : this));
    column->addSpacing(4);
    column->addWidget(_inputErrorLabel);
    column->addSpacing(12);

    _loading = new QProgressBar(this);
    _loading->setObjectName(u"site-blocker-loading"_s);
    _loading->setAccessibleName(u"Carregando a lista"_s);
    // Equal bounds of 0 turn the bar into a busy indicator, as no progress figure is at hand.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedHeight(4);
    column->addWidget(_loading);
    _empty = siteDialogText(u"site-blocker-empty"_s, 13, TirColors::muted, this);
    _empty->setText(u"Nenhum site na lista."_s);
    column->addWidget(_empty);
    // The rows get a container of their own, so refreshRows() can clear its layout and look up
    // children by name without touching the rest of the dialog.
    _rows = new QWidget(this);
    _rows->setObjectName(u"site-blocker-rows"_s);
    _rowsLayout = new QVBoxLayout(_rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(2);
    column->addWidget(_rows);

    _error = siteDialogText(u"site-blocker-error"_s, 13, TirColors::muted, this);
    siteDialogColor(_error, siteDialogErrorColor(parent ? parent : this));
    column->addSpacing(8);
    column->addWidget(_error);
    column->addSpacing(12);
    auto *divider = new QFrame(this);
    divider->setObjectName(u"site-blocker-divider"_s);
    divider->setFixedHeight(1);
    // The frame has no shape of its own: the line is its 1 px background in the Window colour, and
    // it would not be painted without this.
    divider->setAutoFillBackground(true);
    QPalette dividerColors = divider->palette();
    dividerColors.setColor(QPalette::Window, TirColors::hairline(0.12));
    divider->setPalette(dividerColors);
    column->addWidget(divider);
    column->addSpacing(12);

    _unavailable = siteDialogText(u"site-blocker-unavailable"_s, 12, TirColors::muted, this);
    _unavailable->setText(u"Bloqueio do sistema disponível somente no Windows."_s);
    column->addWidget(_unavailable);
    _helperLine = siteDialogText(u"site-blocker-helper-state"_s, 12, TirColors::muted, this);
    column->addWidget(_helperLine);
    _helperError = siteDialogText(u"site-blocker-helper-error"_s, 12, TirColors::muted, this);
    siteDialogColor(_helperError, siteDialogErrorColor(parent ? parent : this));
    column->addWidget(_helperError);
    column->addSpacing(12);

    // The buttons wrap onto a second row: the two that switch, then the two quiet ones.
    auto *mainRow = new QHBoxLayout;
    mainRow->setSpacing(8);
    _install = new SiteBlockerActionButton(SiteBlockerGlyph::verifiedUser, this);
    _install->setObjectName(u"site-blocker-install"_s);
    _install->setPrimary(true);
    connect(_install, &QAbstractButton::clicked, this, [this] { (void)requestHelper(true); });
    mainRow->addWidget(_install);
    _switch = new SiteBlockerActionButton(SiteBlockerGlyph::lockClosed, this);
    _switch->setObjectName(u"site-blocker-enable"_s);
    connect(_switch, &QAbstractButton::clicked, this, [this] { (void)switchBlocker(); });
    mainRow->addWidget(_switch);
    mainRow->addStretch();
    column->addLayout(mainRow);
    column->addSpacing(4);
    auto *quietRow = new QHBoxLayout;
    quietRow->setSpacing(8);
    _recover = new TirButton(u"Recuperar acesso"_s, TirButtonKind::text, this);
    _recover->setObjectName(u"site-blocker-recover"_s);
    _recover->setAccessibleName(u"Recuperar acesso"_s);
    connect(_recover, &QAbstractButton::clicked, this, [this] { (void)requestActivation(true); });
    quietRow->addWidget(_recover);
    _removeHelper = new TirButton(u"Remover ajudante"_s, TirButtonKind::text, this);
    _removeHelper->setObjectName(u"site-blocker-remove"_s);
    _removeHelper->setAccessibleName(u"Remover ajudante"_s);
    connect(_removeHelper, &QAbstractButton::clicked, this, [this] { (void)requestHelper(false); });
    quietRow->addWidget(_removeHelper);
    quietRow->addStretch();
    column->addLayout(quietRow);
    column->addSpacing(12);

    QLabel *note = siteDialogText(u"site-blocker-note"_s, 12, TirColors::muted, this);
    note->setText(kSiteNoteText);
    column->addWidget(note);
    column->addSpacing(8);
    _footer = siteDialogText(u"site-blocker-footer"_s, 11, TirColors::muted, this);
    column->addWidget(_footer);

    // Connected once all the widgets exist, since refresh() uses them without null checks.
    connect(&controller, &ChangeNotifier::changed, this, &SiteBlockerDialog::refresh);
    refresh();
}

// Runs on each controller change, on each new input error and once at construction. It only reads
// from the controller, so it cannot set off another change by itself.
void SiteBlockerDialog::refresh()
{
    if (!_controller)
        return;
    const SiteBlockerController &c = *_controller;
    const bool available = c.blocker().isAvailable();
    const bool ready = c.helperReady();

    _status->setText(c.label());
    siteDialogColor(_status, c.active() ? brandAccent(this) : QColor::fromRgba(TirColors::muted));
    // Adding sends a whole list built from the current one. It therefore waits for the load and
    // for a running save: two saves that start from the same old list would each lack the other's
    // host.
    const bool editable = c.loaded() && !c.listFailed() && !c.saving();
    _input->setEnabled(editable);
    _add->setEnabled(editable);
    _inputErrorLabel->setText(_inputError);
    _inputErrorLabel->setVisible(!_inputError.isEmpty());
    _loading->setVisible(!c.loaded());
    _empty->setVisible(c.loaded() && c.sites().isEmpty());
    refreshRows();
    _error->setText(c.error());
    _error->setVisible(!c.error().isEmpty());

    _unavailable->setVisible(!available);
    _helperLine->setVisible(available);
    // The first match wins: running work hides the other states, a ready helper comes before the
    // "update" state, and any other state gets the first-time text.
    if (c.helperWorking())
        _helperLine->setText(u"Aguardando a permissão do Windows…"_s);
    else if (ready)
        _helperLine->setText(u"Ajudante autorizado: o bloqueador liga sozinho ao abrir o app."_s);
    else if (c.helperState() == u"update")
        _helperLine->setText(
            u"O ajudante precisa ser autorizado de novo (versão nova ou outra conta do Windows)."_s);
    else
        _helperLine->setText(u"Autorize uma vez e o bloqueador passa a ligar sozinho ao abrir o app."_s);
    _helperError->setText(c.helperError());
    _helperError->setVisible(available && !c.helperError().isEmpty());

    // Offered only while the blocker is off and the helper is not ready. In the "update" state the
    // same button asks to authorize again.
    _install->setVisible(available && !ready && !c.enabled());
    _install->setText(c.helperState() == u"update" ? u"Autorizar de novo"_s : u"Autorizar uma vez"_s);
    _install->setAccessibleName(_install->text());
    _install->setEnabled(!c.helperWorking() && !c.busy() && c.loaded());

    // At most one filled button shows: whenever this one is filled, because the helper is ready or
    // the blocker is on, the install button is hidden by the condition above.
    _switch->setPrimary(ready || c.enabled());
    _switch->setGlyph(c.enabled() ? SiteBlockerGlyph::lockOpen : SiteBlockerGlyph::lockClosed);
    if (c.busy())
        _switch->setText(u"Aguarde…"_s);
    else if (c.enabled())
        _switch->setText(u"Desativar"_s);
    else
        _switch->setText(ready ? u"Ativar"_s : u"Só nesta abertura"_s);
    _switch->setAccessibleName(_switch->text());
    // A failed list blocks switching on but not switching off: with listFailed() true, an enabled
    // blocker can still be released, while a disabled one cannot be started.
    _switch->setEnabled(!c.busy() && !c.helperWorking() && c.loaded() && available
                        && (c.enabled() || !c.listFailed()));
    // setPrimary() only repaints, yet the filled and outlined styles may differ in font or
    // padding, which sizeHint() reads, so the layout is asked to measure again.
    _switch->updateGeometry();
    _install->updateGeometry();

    _recover->setEnabled(!c.enabled() && !c.busy() && !c.helperWorking() && available);
    _removeHelper->setVisible(ready);
    _removeHelper->setEnabled(!c.helperWorking() && !c.busy());
    _footer->setText(ready ? kSiteFooterReady : kSiteFooterOther);
}

// Works in two steps: it rebuilds the rows if the hosts or their order changed, then copies marks
// and enabled states onto them. Unticking one of two hosts leaves the host list equal and only
// updates the boxes; removing one rebuilds every row. The caller must have checked the controller,
// as refresh() does.
void SiteBlockerDialog::refreshRows()
{
    const SiteBlockerController &c = *_controller;
    QList<QString> hosts;
    for (const BlockedSite &site : c.sites())
        hosts.append(site.host);
    if (hosts != _shownHosts) {
        // The rows are made again only when the hosts change, so a tick keeps the focus.
        while (QLayoutItem *item = _rowsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &host : hosts) {
            auto *row = new QWidget(_rows);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto *box = new QCheckBox(host, row);
            // The second loop finds the box by this name, and the remove button by its own, so a
            // prefix must change in both places.
            box->setObjectName(u"blocked-site-"_s + host);
            box->setAccessibleName(host);
            box->setFont(TirFonts::text(14));
            siteDialogColor(box, QColor::fromRgba(TirColors::lightInk));
            // clicked comes from the user and not from setChecked(), so the marks set below do not
            // come back as new changes. The host is captured by value because the loop variable
            // ends with the loop.
            connect(box, &QCheckBox::clicked, this, [this, host](bool on) { changeMark(host, on); });
            line->addWidget(box, 1);
            auto *remove = new TirIconButton(new SiteBlockerIcon(SiteBlockerGlyph::cross), row);
            remove->setObjectName(u"blocked-site-remove-"_s + host);
            remove->setToolTip(u"Remover "_s + host);
            remove->setAccessibleName(u"Remover "_s + host);
            connect(remove, &QAbstractButton::clicked, this, [this, host] { removeSite(host); });
            line->addWidget(remove);
            _rowsLayout->addWidget(row);
        }
        _shownHosts = hosts;
    }
    for (const BlockedSite &site : c.sites()) {
        if (auto *box = _rows->findChild<QCheckBox *>(u"blocked-site-"_s + site.host)) {
            // While a change is saved the box keeps the mark the user just gave it.
            if (!c.saving())
                box->setChecked(site.enabled);
            box->setEnabled(!c.saving());
        }
        if (auto *remove = _rows->findChild<TirIconButton *>(u"blocked-site-remove-"_s + site.host))
            remove->setEnabled(!c.saving());
    }
}

// Keeps the text in a member, so it outlasts later controller changes until another call replaces
// it. An empty text hides the label.
void SiteBlockerDialog::setInputError(const QString &text)
{
    _inputError = text;
    refresh();
}

// Edits a copy, so the controller's own list stays as it was until change() receives the new one.
// A host no longer in the list alters nothing, but the list is still sent.
void SiteBlockerDialog::changeMark(const QString &host, bool enabled)
{
    if (!_controller)
        return;
    QList<BlockedSite> next = _controller->sites();
    for (BlockedSite &site : next) {
        if (site.host == host)
            site.enabled = enabled;
    }
    (void)_controller->change(std::move(next));
}

void SiteBlockerDialog::removeSite(const QString &host)
{
    if (!_controller)
        return;
    QList<BlockedSite> next = _controller->sites();
    // Matches by host rather than by position, so a list that changed since the row was built
    // cannot make it remove a neighbour.
    next.removeIf([&](const BlockedSite &site) { return site.host == host; });
    (void)_controller->change(std::move(next));
}

// Checks the text, saves the longer list and clears the field if the host got in. The duplicate
// and limit checks throw FormatError, so their messages reach the user through the one catch at
// the end, with the typed text left for correction.
QCoro::Task<> SiteBlockerDialog::add()
{
    QPointer<SiteBlockerDialog> self(this);
    QPointer<SiteBlockerController> controller = _controller;
    if (!controller)
        co_return;
    try {
        const QString host = normalizeBlockedSite(_input->text());
        QList<BlockedSite> next = controller->sites();
        // Compares the normalized host, so two spellings that normalize alike count as one site.
        // This comes before the limit check: a repeated host in a full list is reported as a
        // repeat.
        if (std::any_of(next.cbegin(), next.cend(), [&](const BlockedSite &s) { return s.host == host; }))
            throw FormatError(u"Esse site já está na lista."_s);
        // Tested before the append, so the last free place can still be used: with a limit of 50,
        // a list of 49 accepts one more and a list of 50 refuses. The number is also written in
        // the message and has to follow the constant.
        if (next.size() >= kMaxBlockedSites)
            throw FormatError(u"Limite de 50 sites."_s);
        // Clears the old error before the wait, so it does not stay on screen during the save.
        setInputError(QString());
        next.append(BlockedSite{.host = host, .enabled = true});
        co_await controller->change(std::move(next));
        // The dialog can be closed during the save. The host lives in the coroutine's frame and
        // survives that, but the dialog's members do not.
        if (!self || !controller)
            co_return;
        // After a failed save the typed text stays; the controller shows its error.
        const QList<BlockedSite> &sites = controller->sites();
        if (std::any_of(sites.cbegin(), sites.cend(), [&](const BlockedSite &s) { return s.host == host; }))
            _input->clear();
    } catch (const FormatError &error) {
        if (self)
            setInputError(error.message());
    }
}

// Switching on goes through requestActivation(), which may ask first; switching off asks nothing
// and starts at once.
QCoro::Task<> SiteBlockerDialog::switchBlocker()
{
    if (!_controller)
        co_return;
    if (!_controller->enabled()) {
        co_await requestActivation(false);
        co_return;
    }
    QPointer<SiteBlockerDialog> self(this);
    QPointer<SiteBlockerController> controller = _controller;
    bool failed = false;
    try {
        co_await controller->disable();
    } catch (...) {
        // Any exception becomes a flag, because the click handler dropped the task and nobody
        // would see it. The message then uses the label under the input field, if the dialog is
        // still there.
        failed = true;
    }
    if (failed && self)
        setInputError(u"Não foi possível desativar. Tente Recuperar acesso."_s);
}

// Handles both switching on and recovery. With a ready helper, switching on needs no question and
// ends early; the other three cases share one confirmation whose text depends on the helper and on
// the kind of request.
QCoro::Task<> SiteBlockerDialog::requestActivation(bool recovery)
{
    QPointer<SiteBlockerDialog> self(this);
    QPointer<SiteBlockerController> controller = _controller;
    if (!controller)
        co_return;
    // Picks the path and the text for this request; it is a snapshot, and the helper's state may
    // move on while the question is open.
    const bool ready = controller->helperReady();
    if (ready && !recovery) {
        co_await controller->enable();
        co_return;
    }
    QString title = u"Recuperar acesso aos sites?"_s;
    QString text;
    // For a recovery the helper decides the wording: when it is ready no Windows permission is
    // announced, otherwise the user is told to expect the administrator prompt.
    if (recovery && ready) {
        text =
            u"Remove somente as regras do Tirven, sem pedir permissão ao Windows. Regras de outros programas "
            "serão preservadas."_s;
    } else if (recovery) {
        text = u"O Windows pedirá permissão de administrador para remover somente as regras do Tirven. "
               u"Regras de "
               "outros programas serão preservadas."_s;
    } else {
        title = u"Permitir bloqueio só nesta abertura?"_s;
        text = u"O Windows pedirá permissão de administrador para um auxiliar local, e pedirá de novo na "
               u"próxima "
               "vez que abrir o app. Ele altera somente o trecho identificado do Tirven no arquivo hosts.\n\n"
               "Os sites marcados serão bloqueados neste computador durante o cronômetro e liberados ao "
               "pausar ou "
               "fechar. Nada fica instalado. Você poderá desativar pelo cadeado a qualquer momento."_s;
    }
    const bool agreed = co_await confirmAction(this, title, text, u"Continuar"_s, true);
    if (!agreed || !self || !controller)
        co_return;
    // The helper is asked about again: if it became ready while the question was open, the first
    // argument is now false although the text spoke of a permission.
    co_await controller->enable(!controller->helperReady(), recovery);
}

// Installing and removing share one flow and differ in text and in the final call. Running work is
// not checked here: refresh() disables both buttons meanwhile, so another caller would need the
// same guard.
QCoro::Task<> SiteBlockerDialog::requestHelper(bool install)
{
    QPointer<SiteBlockerDialog> self(this);
    QPointer<SiteBlockerController> controller = _controller;
    if (!controller)
        co_return;
    const QString title = install ? u"Autorizar o bloqueador uma vez?"_s : u"Remover o ajudante?"_s;
    const QString text = install
        ? u"O Windows pedirá permissão de administrador uma única vez para instalar um pequeno ajudante do "
          u"Tirven. "
          "Depois disso, o bloqueador liga sozinho ao abrir o app, sem pedir permissão de novo.\n\n"
          "Os sites marcados continuam bloqueados só durante o cronômetro e são liberados ao pausar, fechar "
          "ou se o "
          "app parar. O ajudante altera somente o trecho identificado do Tirven no arquivo hosts, e só a sua "
          "conta do "
          "Windows pode usá-lo. Você pode removê-lo aqui quando quiser."_s
        : u"O Windows pedirá permissão de administrador. Os sites são liberados e o ajudante sai deste "
          u"computador. "
          "Depois, o bloqueio volta a pedir permissão a cada abertura."_s;
    const bool agreed = co_await confirmAction(this, title, text, u"Continuar"_s, true);
    // A refusal ends here with nothing changed, and so does a dialog or controller that went away
    // while the question was open.
    if (!agreed || !self || !controller)
        co_return;
    if (install)
        co_await controller->installHelper();
    else
        co_await controller->removeHelper();
}

// Stays suspended in showOwnedDialog() while the dialog is up, which keeps the locals that the
// builder captures by reference alive. The context and the controller belong to the caller and
// must still exist when the builder runs.
QCoro::Task<> showSiteBlockerDialog(QWidget *context, SiteBlockerController &controller)
{
    // The opener owns the text controller and deletes it once the dialog has gone.
    auto *input = new QLineEdit;
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // The route is passed as parent so that the constructor has a widget above it for its
        // theme lookups.
        auto *content = new SiteBlockerDialog(controller, input, &route);
        auto *close = new TirButton(u"Fechar"_s, TirButtonKind::text);
        close->setObjectName(u"site-blocker-close"_s);
        close->setAccessibleName(u"Fechar"_s);
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *dialog =
            new TirAlertDialog(u"Bloqueador de sites"_s, content, {close}, true, SiteBlockerDialog::kWidth);
        // The title carries the closed lock before its text.
        QLabel *title = dialog->titleLabel();
        auto *heading = new QWidget(dialog);
        auto *row = new QHBoxLayout(heading);
        // The heading takes over the title's margins and the title's own are cleared below, so the
        // spacing is not counted twice. They have to be read before that.
        row->setContentsMargins(title->contentsMargins());
        row->setSpacing(12);
        auto *lock = new SiteBlockerIcon(SiteBlockerGlyph::lockClosed, heading);
        lock->setIconSize(26);
        lock->setColor(brandAccent(context));
        row->addWidget(lock);
        // replaceWidget() returns the title's old layout item, which the caller must delete. The
        // label itself survives and moves into the heading beside the lock.
        delete dialog->layout()->replaceWidget(title, heading);
        title->setParent(heading);
        title->setContentsMargins(0, 0, 0, 0);
        row->addWidget(title, 1);
        route.setInitialFocus(input);
        return dialog;
    };
    QList<QObject *> owned{input};
    co_await showOwnedDialog(build, context, std::move(owned));
}

} // namespace tirven
