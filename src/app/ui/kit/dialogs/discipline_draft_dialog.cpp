/*
 * Asks for the name and colour of a new subject and gives both back once the name passes the
 * checks. The editor holds the field, the error line and the colour picker; Return in the field
 * and the confirm button both lead to submit(), which shows an error or pops the route with a map.
 * disciplineDraftDialog() awaits that map and builds the draft from it, so the keys written by one
 * must match those read by the other.
 */
#include "ui/kit/dialogs/discipline_draft_dialog.h"

#include "base/text.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/discipline_color_picker.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kDraftContentWidth = 400;

QLabel *draftLabel(const QString &text, qreal size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TirFonts::text(size, weight));
    label->setWordWrap(true);
    // Plain text keeps QLabel from treating a string that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

// The text cut to `limit` user-perceived characters.
QString draftCutToCharacters(const QString &text, qsizetype limit)
{
    // Walks the grapheme boundaries, so a letter with a combining accent counts once and is not
    // split. A text with fewer characters comes back whole. `limit` must be at least 1, because
    // the count is compared after being raised.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

// Keeps a reference to the route, so the editor must not outlive it.
DisciplineDraftEditor::DisciplineDraftEditor(QString name, quint32 color, QSet<quint32> used,
                                             TirDialogRoute &route, QWidget *parent)
    : QWidget(parent)
    , _route(route)
    , _color(color)
{
    setObjectName(u"block-new-subject-dialog"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(draftLabel(u"Nome da disciplina"_s, 12, 500, TirColors::muted, this));
    column->addSpacing(6);
    _field = new QLineEdit(name, this);
    _field->setObjectName(u"block-new-subject-name"_s);
    _field->setAccessibleName(u"Nome da disciplina"_s);
    _field->setFont(TirFonts::text(14));
    makeKitField(_field, kitFieldLook(parent ? parent : this));
    // textEdited reports only the user's edits, so the setText() here does not call the handler
    // again. The cut is a prefix of the text, which makes comparing the sizes enough.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString cut = draftCutToCharacters(text, kMaxName);
        if (cut.size() != text.size())
            _field->setText(cut);
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(_field);
    _error = draftLabel(QString(), 12, 400, tirDangerColor().rgba(), this);
    _error->setObjectName(u"block-new-subject-error"_s);
    _error->hide();
    column->addSpacing(4);
    column->addWidget(_error);

    column->addSpacing(16);
    column->addWidget(draftLabel(u"Cor"_s, 14, 600, TirColors::lightInk, this));
    column->addSpacing(8);
    _picker = new DisciplineColorPicker(
        u"block-new-subject-color"_s, color, std::move(used), [this](quint32 picked) { setColor(picked); },
        this);
    column->addWidget(_picker);
    column->addSpacing(16);
    column->addWidget(
        draftLabel(u"Será cadastrada ao confirmar o bloco. O planejamento inicial usará a duração "
                   "escolhida para ele. Se o nome já existir, a disciplina cadastrada será usada, "
                   "com a mesma cor."_s,
                   12, 400, TirColors::muted, this));
}

// Judges the trimmed name, the same form submit() sends, so a name of spaces alone counts as
// empty. No value means the name is accepted.
std::optional<QString> DisciplineDraftEditor::nameError(const QString &name)
{
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty())
        return u"Digite o nome."_s;
    if (trimmed.size() > kMaxName)
        return u"Use até 80 caracteres."_s;
    return std::nullopt;
}

// Keeps the colour submit() will send and the picker's selection the same; the picker's callback
// ends here too.
void DisciplineDraftEditor::setColor(quint32 color)
{
    _color = color;
    _picker->setSelected(color);
}

void DisciplineDraftEditor::submit()
{
    // Return and the button can both arrive before the dialog is gone; the route must be popped
    // once. The flag is set only after the name passes, so a rejected name can be corrected and
    // sent again.
    if (_submitted)
        return;
    if (const std::optional<QString> message = nameError(_field->text())) {
        _error->setText(*message);
        _error->show();
        return;
    }
    _submitted = true;
    // A 32-bit colour can exceed a signed int, as 0xFFFFFFFF is 4294967295, so it travels as a
    // 64-bit number and is read back with toLongLong().
    _route.pop(QVariantMap{{u"name"_s, text::trim(_field->text())}, {u"color"_s, qint64(_color)}});
}

QCoro::Task<std::optional<DisciplineDraft>> disciplineDraftDialog(QWidget *context, quint32 color,
                                                                  QString name, QSet<quint32> used)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // Moves the name and the used colours out of the coroutine's parameters, so the builder
        // can fill an editor only once.
        auto *editor = new DisciplineDraftEditor(std::move(name), color, std::move(used), route, &route);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"block-new-subject-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *use = new TirButton(u"Usar disciplina"_s, TirButtonKind::filled);
        use->setObjectName(u"block-new-subject-use"_s);
        use->setAccessibleName(use->text());
        // Goes through submit() instead of popping the route, so that the button applies the same
        // checks as Return.
        QObject::connect(use, &QAbstractButton::clicked, editor, [editor] { editor->submit(); });
        route.setInitialFocus(editor->field());
        return new TirAlertDialog(u"Nova disciplina"_s, editor, {cancel, use}, true, kDraftContentWidth);
    };
    const QVariant result = co_await showTirDialog(build, context);
    const QVariantMap map = result.toMap();
    // Cancelling leaves no value, which toMap() turns into an empty map; submit() always fills in
    // both keys.
    if (map.isEmpty())
        co_return std::nullopt;
    co_return DisciplineDraft{.name = map.value(u"name"_s).toString(),
                              .color = map.value(u"color"_s).toLongLong()};
}

} // namespace tirven
