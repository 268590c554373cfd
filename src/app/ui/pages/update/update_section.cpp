/*
 * Lays out the status, bar, message and two buttons once, then only changes their text, visibility
 * and enabled state. Clicks go to the controller and change nothing here directly; its
 * notification brings the new state back through refresh(), which sets all the widgets from the
 * stage, progress, message and offer. The progress bar keeps its own clamped value and repaints
 * itself.
 */
#include "ui/pages/update/update_section.h"

#include "application/update/update_controller.h"
#include "core/update/update_policy.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The offer may be absent, which leaves the version empty; only the available stage uses it.
// Progress is a fraction rounded to a whole percentage, so 0.426 reads as 43%.
QString updateStatusText(const UpdateController &controller)
{
    const QString offered = controller.offer() ? controller.offer()->versionLabel() : QString();
    switch (controller.stage()) {
    case UpdateStage::idle:
        return u"Versão instalada: %1."_s.arg(UpdatePolicy::kInstalledVersion.label());
    case UpdateStage::checking:
        return u"Procurando atualização…"_s;
    case UpdateStage::upToDate:
        return u"Você já está na versão mais nova (%1)."_s.arg(UpdatePolicy::kInstalledVersion.label());
    case UpdateStage::available:
        return u"Versão %1 disponível. O app fecha, atualiza e abre de novo; seus dados ficam como estão."_s
            .arg(offered);
    case UpdateStage::downloading:
        return u"Baixando… %1%"_s.arg(std::lround(controller.progress() * 100));
    case UpdateStage::starting:
        return u"Instalando. O Tirven vai fechar e abrir de novo."_s;
    }
    return {};
}

// Replaces only the text colour in the label's palette and leaves its other colours as they were.
// The parent owns the label.
QLabel *updateText(const QString &key, qreal size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

} // namespace

UpdateProgressBar::UpdateProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"update-progress"_s);
    setAccessibleName(u"Progresso do download"_s);
    setFixedHeight(4);
}

void UpdateProgressBar::setValue(double value)
{
    // Keeps the painted width within the track whatever fraction comes in.
    _value = std::clamp(value, 0.0, 1.0);
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    painter.setBrush(TirColors::hairline(0.12));
    painter.drawRoundedRect(track, 2, 2);
    if (_value <= 0)
        return;
    QRectF filled = track;
    // The filled part is never narrower than the bar is high, so its rounded ends keep their
    // shape: on a 160-pixel track 1% would be 1.6 pixels and is drawn as 4.
    filled.setWidth(std::max(track.height(), track.width() * _value));
    painter.setBrush(brandAccent(this));
    painter.drawRoundedRect(filled, 2, 2);
}

UpdateSection::UpdateSection(UpdateController &controller, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
{
    setObjectName(u"update-section"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _status = updateText(u"update-status"_s, 13, QColor::fromRgba(TirColors::muted), this);
    _progress = new UpdateProgressBar(this);
    _message = updateText(u"update-message"_s, 12, tirWarningColor(), this);
    // Created without text; refresh() gives it a label naming the offered version.
    _install = new TirFormButton(QString(), TirFormButtonKind::filled, TirFormGlyph::install, this);
    _install->setObjectName(u"update-install"_s);
    _check = new TirFormButton(u"Procurar atualização"_s, TirFormButtonKind::outlined, TirFormGlyph::refresh,
                               this);
    _check->setObjectName(u"update-check"_s);
    _check->setAccessibleName(_check->text());
    column->addWidget(_status);
    column->addWidget(_progress);
    column->addWidget(_message);
    column->addSpacing(4);
    column->addWidget(_install, 0, Qt::AlignLeft);
    column->addWidget(_check, 0, Qt::AlignLeft);

    // The controller is held weakly, so a click after its end does nothing.
    connect(_install, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->install();
    });
    connect(_check, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->check(false);
    });
    connect(&controller, &ChangeNotifier::changed, this, &UpdateSection::refresh);
    // Has to come last: it reaches into all five widgets created above.
    refresh();
}

void UpdateSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Waits for the first show instead of the constructor, so a section that is never shown does
    // not ask for the note.
    if (_noteRead || !_controller)
        return;
    // Once per section; the controller itself reads the note only once per run.
    _noteRead = true;
    _controller->readLastAttempt();
}

void UpdateSection::refresh()
{
    // Once the controller is gone, the section keeps the last state it showed.
    if (!_controller)
        return;
    const UpdateController &c = *_controller;
    const UpdateStage stage = c.stage();
    _status->setText(updateStatusText(c));
    _status->setAccessibleName(_status->text());
    _progress->setVisible(stage == UpdateStage::downloading);
    // Set in every stage, also while the bar is hidden, so the bar does not keep an old value for
    // the next download.
    _progress->setValue(c.progress());
    _message->setVisible(c.message().has_value());
    // Without a message the text is cleared too, so the hidden label and its accessible name hold
    // nothing stale.
    _message->setText(c.message().value_or(QString()));
    _message->setAccessibleName(_message->text());

    // Exactly one of the two buttons is visible. The install button stays in place through
    // downloading and starting, but is enabled only while the update is available, so a second
    // click cannot ask for the install again.
    const bool offered = stage == UpdateStage::available || stage == UpdateStage::downloading
        || stage == UpdateStage::starting;
    _install->setVisible(offered);
    _check->setVisible(!offered);
    const QString label = u"Atualizar para "_s + (c.offer() ? c.offer()->versionLabel() : QString());
    _install->setText(label);
    _install->setAccessibleName(label);
    _install->setEnabled(stage == UpdateStage::available);
    // Stays visible but disabled while a check runs, so another cannot be started from here.
    _check->setEnabled(stage != UpdateStage::checking);
    // The rows shown and the wrapped text may have changed the height, so the parent layout is
    // told to measure again.
    updateGeometry();
}

} // namespace tirven
