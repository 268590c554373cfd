/*
 * Imports cards from pasted or opened text, with a live preview of what would be added. Edits, a
 * new destination or an opened file lead to refresh(), which parses the text and plans the import
 * into _preview; showSummary() then draws the lines and sets the apply button from _preview and
 * _error. Nothing is created while previewing: names of unknown disciplines get placeholder ids.
 * import() plans again, creates those disciplines, applies the plan and closes the route with the
 * result, which showFlashcardImport returns to its caller.
 */
#include "ui/pages/flashcards/flashcard_import_dialog.h"

#include "base/errors.h"
#include "base/text.h"
#include "platform/flashcards/flashcard_text_file.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Serves as the width given to the dialog and as the base for shortening long labels, so the two
// change together.
constexpr int kImportContentWidth = 620;
constexpr int kImportShownIssues = 5;

// A fixed colour stands in when no theme is found for the widget; importErrorColor does the same.
QColor importWarningColor(const QWidget *context)
{
    const TirThemeRef theme = tirThemeOf(context);
    return theme ? theme->colorScheme.tertiary : QColor(0xFFE8B04B);
}

QColor importErrorColor(const QWidget *context)
{
    const TirThemeRef theme = tirThemeOf(context);
    return theme ? theme->colorScheme.error : QColor(0xFFFF6B6B);
}

// Some of these lines show discipline names and parser messages, so the plain text format matters:
// markup in them is displayed, not interpreted.
QLabel *importLine(const QString &key, const QString &text, QWidget *parent, const QColor &color,
                   qreal size = 14, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = TirFonts::text(size);
    font.setBold(bold);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// The two forms are not built alike: `one` is the complete phrase, while `many` follows the number
// and must start with a space. With "1 card" and " cards", 1 gives "1 card" and 3 gives "3 cards".
QString cardsWord(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? one : QString::number(n) + many;
}

} // namespace

QList<FlashcardImportPlace> flashcardImportPlaces(const QList<FlashcardImportDiscipline> &disciplines,
                                                  const FlashcardController &flashcards)
{
    QList<FlashcardImportPlace> places;
    for (const FlashcardImportDiscipline &discipline : disciplines) {
        // The discipline itself comes first, as a place without a topic, so cards can go straight
        // into it.
        places.append({CardScope{discipline.id, std::nullopt}, discipline.name});
        // Depth first, each topic followed by its own subtopics.
        QList<FlashcardTopicRef> stack = flashcards.topicsOf(discipline.id, std::nullopt);
        // takeLast() removes from the end, so each list is reversed to come out in its own order.
        // For topics A and B, where A has the child A1, the stack goes from [B, A] to [B, A1] and
        // then [B], giving A, A1, B.
        std::reverse(stack.begin(), stack.end());
        QSet<QString> seen;
        while (!stack.isEmpty()) {
            const FlashcardTopicRef topic = stack.takeLast();
            // A topic reached a second time is skipped, which also ends the loop if the parent
            // links ever form a circle.
            if (seen.contains(topic->id))
                continue;
            seen.insert(topic->id);
            places.append({CardScope{discipline.id, topic->id},
                           discipline.name + u" > "_s + flashcards.topicPath(topic->id)});
            QList<FlashcardTopicRef> children = flashcards.topicsOf(discipline.id, topic->id);
            std::reverse(children.begin(), children.end());
            stack.append(children);
        }
    }
    return places;
}

// The markers taught here (#DISCIPLINA, #ASSUNTO, P:, R:, D:) describe the text that comes back to
// be parsed by parseFlashcardText, so a change on one side needs the other. The empty last entry
// makes the text end in a line break, leaving the cursor on a new line for the subject.
QString flashcardImportInstructions()
{
    static const QStringList lines{
        u"Crie flashcards no formato de texto abaixo, para eu importar no meu aplicativo de estudos. "
        u"Responda "
        u"somente com os cards, sem comentários."_s,
        QString(),
        u"#DISCIPLINA Nome da disciplina"_s,
        u"#ASSUNTO Assunto > Subassunto"_s,
        QString(),
        u"P: Pergunta do primeiro card"_s,
        u"R: Resposta do primeiro card"_s,
        QString(),
        u"P: Pergunta do segundo card"_s,
        u"R: Resposta do segundo card"_s,
        u"D: Dica curta, se ajudar a lembrar"_s,
        QString(),
        u"Regras:"_s,
        u"- Comece cada pergunta com \"P:\" e cada resposta com \"R:\", no início da linha."_s,
        u"- Deixe uma linha em branco entre um card e outro."_s,
        u"- A resposta pode ter mais de uma linha; a pergunta também."_s,
        u"- \"D:\" é uma dica opcional, logo depois da resposta. Não entregue a resposta na dica."_s,
        u"- #DISCIPLINA e #ASSUNTO valem para os cards abaixo deles, até o próximo. Podem aparecer várias "
        u"vezes. O "
        u"assunto é opcional; use \">\" para colocar um assunto dentro de outro."_s,
        u"- Use **duas estrelas** em volta do que deve ficar em negrito. Não use outra formatação."_s,
        u"- Escreva fórmulas com símbolos Unicode, sem LaTeX: x², √2, ½, π, ≤, Δ."_s,
        u"- Cada card deve testar uma só ideia, com a resposta curta."_s,
        u"- Não use tabelas, imagens nem HTML."_s,
        QString(),
        u"Agora crie os cards sobre:"_s,
        QString(),
    };
    return lines.join(u'\n');
}

// args is moved into _args first, so everything after that reads _args. The flashcards pointer is
// dereferenced here and must be set, whereas the clock and the apply button may be null.
FlashcardImportDialog::FlashcardImportDialog(FlashcardImportArgs args, TirButton *apply, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _destination(_args.destination)
    , _apply(apply)
{
    setObjectName(u"cards-import"_s);
    Clock &clock = _args.clock ? *_args.clock : systemClock();
    // The preview waits for a pause of kPreviewDelayMs, so a burst of typing leads to one parse
    // instead of one for each key.
    _debounce = std::make_unique<Debouncer>(clock, kPreviewDelayMs, std::nullopt, [this] { refresh(); });
    _places = flashcardImportPlaces(_args.disciplines, *_args.flashcards);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        importLine(u"cards-import-intro"_s,
                   u"Cole o texto que a IA criou, ou abra um arquivo .txt. Copie as instruções e envie "
                   u"para a IA junto com o assunto."_s,
                   this, QColor::fromRgba(TirColors::muted)));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _instructions = new TirButton(u"Copiar instruções para a IA"_s, TirButtonKind::outlined, this);
    _instructions->setObjectName(u"cards-import-instructions"_s);
    _instructions->setAccessibleName(_instructions->text());
    connect(_instructions, &QAbstractButton::clicked, this, [this] { copyInstructions(); });
    _file = new TirButton(u"Abrir arquivo…"_s, TirButtonKind::outlined, this);
    _file->setObjectName(u"cards-import-file"_s);
    _file->setAccessibleName(_file->text());
    // The flag keeps a second click from starting another picker while the first is still being
    // awaited.
    connect(_file, &QAbstractButton::clicked, this, [this] {
        if (!_opening)
            openFile();
    });
    buttons->addWidget(_instructions);
    buttons->addWidget(_file);
    buttons->addStretch();
    column->addLayout(buttons);

    column->addWidget(importLine(u"cards-import-destination-label"_s, u"Cards sem #DISCIPLINA vão para"_s,
                                 this, QColor::fromRgba(TirColors::muted), 12));
    _destinations = new QComboBox(this);
    _destinations->setObjectName(u"cards-import-destination"_s);
    _destinations->setAccessibleName(u"Cards sem #DISCIPLINA vão para"_s);
    _destinations->setFont(TirFonts::text(14));
    _destinations->setMinimumContentsLength(20);
    _destinations->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Row 0 means that no destination is fixed, which shifts the places by one: _places[0] is row
    // 1. chooseDestination() undoes the same shift.
    _destinations->addItem(u"Escolher pelo texto"_s);
    int selected = 0;
    for (qsizetype i = 0; i < _places.size(); ++i) {
        // The label is cut to 620 - 60 = 560 pixels to fit the row, and the tooltip keeps the full
        // path.
        const QString shown =
            fontMetrics().elidedText(_places[i].label, Qt::ElideRight, kImportContentWidth - 60);
        _destinations->addItem(shown);
        _destinations->setItemData(int(i + 1), _places[i].label, Qt::ToolTipRole);
        if (_destination && _places[i].scope == *_destination)
            selected = int(i + 1);
    }
    // A given destination that matches no place, such as a topic that no longer exists, is
    // dropped. Otherwise the box would show "Escolher pelo texto" while the cards went somewhere
    // else.
    if (selected == 0)
        _destination.reset();
    _destinations->setCurrentIndex(selected);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so filling the
    // box does not trigger a refresh before the field exists.
    connect(_destinations, &QComboBox::activated, this, [this](int index) { chooseDestination(index); });
    column->addWidget(_destinations);

    _field = new QPlainTextEdit(this);
    _field->setObjectName(u"cards-import-text"_s);
    _field->setAccessibleName(u"Texto dos cards"_s);
    _field->setPlaceholderText(u"#DISCIPLINA Português\nP: Pergunta\nR: Resposta"_s);
    _field->setFont(TirFonts::text(14));
    const int line = QFontMetrics(_field->font()).lineSpacing();
    // The field is kept between 8 and 14 lines of its own font, plus 16 pixels; with a line of 20
    // pixels that is 176 to 296.
    _field->setMinimumHeight(8 * line + 16);
    _field->setMaximumHeight(14 * line + 16);
    KitFieldLook look = kitFieldLook(parent ? parent : this);
    look.padding = {6, 6, 6, 6};
    makeKitField(_field, look);
    connect(_field, &QPlainTextEdit::textChanged, this, [this] { _debounce->call(); });
    connect(_field, &QPlainTextEdit::cursorPositionChanged, this, [this] { _debounce->call(); });
    column->addWidget(_field);

    _errorLabel =
        importLine(u"cards-import-error"_s, QString(), this, importErrorColor(parent ? parent : this));
    _errorLabel->hide();
    column->addWidget(_errorLabel);
    _summary = new QWidget(this);
    _summary->setObjectName(u"cards-import-summary"_s);
    _summary->setAccessibleName(u"Resumo da importação"_s);
    _summaryLines = new QVBoxLayout(_summary);
    _summaryLines->setContentsMargins(0, 0, 0, 0);
    _summaryLines->setSpacing(4);
    _summary->hide();
    column->addWidget(_summary);
    column->addStretch();

    if (_apply) {
        _apply->setObjectName(u"cards-import-apply"_s);
        connect(_apply, &QAbstractButton::clicked, this, [this] { import(); });
    }
    // Puts the button in its starting state, disabled and reading "Importar", as there is no
    // preview yet.
    showSummary();
}

// A refresh still waiting would run on a dialog that is being destroyed.
FlashcardImportDialog::~FlashcardImportDialog()
{
    _debounce->cancel();
}

// Without a destination, a placeholder id lets the cards be planned and counted all the same;
// needsDestination then keeps them from being imported.
QString FlashcardImportDialog::noDisciplineId() const
{
    return _destination ? _destination->disciplineId : FlashcardImportPlan::kNoDiscipline.toString();
}

// Also called directly, after a file is opened or a destination chosen, so a waiting call is
// cancelled first to avoid doing the same work twice.
void FlashcardImportDialog::refresh()
{
    _debounce->cancel();
    const QString text = _field->toPlainText();
    if (text::trim(text).isEmpty()) {
        _preview.reset();
        showSummary();
        return;
    }
    // Dropping the preview disables the button, so an earlier, smaller text cannot be imported
    // while this error is on screen.
    if (text.size() > kMaxText) {
        _preview.reset();
        showError(u"Texto grande demais para uma importação."_s);
        return;
    }
    FlashcardImportPreview preview;
    preview.parsed = parseFlashcardText(text);
    // Disciplines are matched by key, not by the written name. If two have the same key, the later
    // one in the list wins, because insert replaces the value.
    QHash<QString, QString> byKey;
    for (const FlashcardImportDiscipline &discipline : _args.disciplines)
        byKey.insert(_args.disciplineKey(discipline.name), discipline.id);
    QHash<QString, QString> newNames;
    // Every card under a discipline line repeats its name: each written name is resolved once.
    QHash<QString, QString> resolved;
    const QString none = noDisciplineId();
    const auto resolve = [&](const QString &name) -> QString {
        const QString key = _args.disciplineKey(name);
        if (const auto it = byKey.constFind(key); it != byKey.cend())
            return *it;
        // Spellings that share a key count as one new discipline, listed under the first spelling
        // met. The id returned is the placeholder prefix followed by the key, and import() builds
        // it the same way.
        if (!newNames.contains(key)) {
            newNames.insert(key, text::trim(name));
            preview.newDisciplines.append(text::trim(name));
        }
        return FlashcardImportPlan::kNewDiscipline.toString() + key;
    };
    const auto disciplineFor = [&](const std::optional<QString> &name) -> QString {
        if (!name) {
            // One card without a discipline is enough to ask for a destination, and the flag holds
            // back the whole import, not just that card.
            if (!_destination)
                preview.needsDestination = true;
            return none;
        }
        if (const auto it = resolved.constFind(*name); it != resolved.cend())
            return *it;
        const QString id = resolve(*name);
        resolved.insert(*name, id);
        return id;
    };
    const std::optional<QString> defaultTopic = _destination ? _destination->topicId : std::nullopt;
    preview.plan = _args.flashcards->planImport(preview.parsed, disciplineFor, defaultTopic);
    // Stored only once the plan is complete, so an exception while planning leaves the former
    // preview in place.
    _preview = std::move(preview);
    // showSummary() gives an error precedence over the preview, so it has to be cleared before the
    // new summary can appear.
    _error.reset();
    showSummary();
}

void FlashcardImportDialog::import()
{
    // The button is disabled in these same cases; the test here keeps the rule when import() is
    // reached in another way.
    if (!_preview || _preview->plan.cards.isEmpty() || _preview->needsDestination)
        return;
    // Plan again against the library as it is now, with every name resolved but nothing created.
    QHash<QString, QString> byKey;
    for (const FlashcardImportDiscipline &discipline : _args.disciplines)
        byKey.insert(_args.disciplineKey(discipline.name), discipline.id);
    // A QHash has no fixed order, so the keys are also kept in a list and the disciplines are
    // created in the order in which the text first names them.
    QStringList newKeys;
    QHash<QString, QString> newNames;
    QHash<QString, QString> resolved;
    bool unresolved = false;
    const auto resolve = [&](const QString &name) -> QString {
        const QString key = _args.disciplineKey(name);
        if (const auto it = byKey.constFind(key); it != byKey.cend())
            return *it;
        if (!newNames.contains(key)) {
            newKeys.append(key);
            newNames.insert(key, text::trim(name));
        }
        return FlashcardImportPlan::kNewDiscipline.toString() + key;
    };
    const auto disciplineFor = [&](const std::optional<QString> &name) -> QString {
        if (!name) {
            unresolved = unresolved || !_destination;
            return noDisciplineId();
        }
        if (const auto it = resolved.constFind(*name); it != resolved.cend())
            return *it;
        const QString id = resolve(*name);
        resolved.insert(*name, id);
        return id;
    };
    const std::optional<QString> defaultTopic = _destination ? _destination->topicId : std::nullopt;
    // The parsed text of the preview is used again, so what gets planned is the text the summary
    // was drawn from; only the library and the names are looked up anew.
    FlashcardImportPlan plan = _args.flashcards->planImport(_preview->parsed, disciplineFor, defaultTopic);
    // The plan can come out empty even though the preview was not, for example when the same cards
    // have been added since and now count as duplicates.
    if (unresolved || plan.cards.isEmpty())
        return;
    // Only now, with every destination known, are the new disciplines made.
    QHash<QString, QString> created;
    try {
        // The map's keys have to equal the placeholder ids returned by resolve, prefix included,
        // for withDisciplines to find them in the plan. An Error here ends the import before any
        // card is applied.
        for (const QString &key : std::as_const(newKeys))
            created.insert(FlashcardImportPlan::kNewDiscipline.toString() + key,
                           _args.createDiscipline(newNames[key]));
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    plan = plan.withDisciplines(created);
    const qint64 count = plan.cards.size();
    // A null return is treated as failure and leaves the dialog open. Otherwise the returned
    // library goes to the caller along with the number of cards.
    const FlashcardLibraryRef before = _args.flashcards->applyImport(plan);
    if (!before) {
        showError(u"Não foi possível importar os cards."_s);
        return;
    }
    if (TirDialogRoute *route = TirDialogRoute::of(this))
        route->pop(QVariant::fromValue(FlashcardImportResult{count, before}));
}

// The dialog may be destroyed while the picker or the file read is pending. After the wait no
// member is touched until `self` has been tested, and this is why the catch block only sets a
// local flag.
QCoro::Task<> FlashcardImportDialog::openFile()
{
    _opening = true;
    QPointer<FlashcardImportDialog> self(this);
    // A copy held in the coroutine frame, so the function stays alive while its task runs, even if
    // the dialog and _args are gone by then.
    std::function<QCoro::Task<std::optional<QString>>()> pick =
        _args.pickFile ? _args.pickFile : pickFlashcardFile;
    std::optional<QString> text;
    bool failed = false;
    try {
        QCoro::Task<std::optional<QString>> picking = pick();
        text = co_await std::move(picking);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    _opening = false;
    if (failed) {
        showError(u"Não foi possível ler esse arquivo."_s);
        co_return;
    }
    // A cancelled picker leaves the text and its preview as they were.
    if (!text)
        co_return;
    // Setting the text emits textChanged, which starts the delay. The waiting call is cancelled
    // and the preview made at once, since a whole file arrives in one step.
    _field->setPlainText(*text);
    _debounce->cancel();
    refresh();
}

void FlashcardImportDialog::copyInstructions()
{
    QGuiApplication::clipboard()->setText(flashcardImportInstructions());
    _copied = true;
    _instructions->setText(u"✓ Instruções copiadas"_s);
    _instructions->setAccessibleName(u"Instruções copiadas"_s);
    // The new label has another width, so the layout is told to measure the button again.
    _instructions->updateGeometry();
}

// Row 3 selects _places[2]; row 0, or one out of range, leaves the choice to the text. The plan
// depends on the destination's discipline and topic, so it is made again.
void FlashcardImportDialog::chooseDestination(int index)
{
    if (index <= 0 || index > _places.size())
        _destination.reset();
    else
        _destination = _places[index - 1].scope;
    refresh();
}

// The preview is left alone: refresh() drops it beforehand when the text cannot be used, while
// after a failed import or file read it stays, and the button with it, so the user can try again.
void FlashcardImportDialog::showError(const QString &text)
{
    _error = text;
    _errorLabel->setText(text);
    _errorLabel->setAccessibleName(text);
    // Also brings the button in line: a text too large leaves no preview to import.
    showSummary();
}

void FlashcardImportDialog::clearSummary()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. Doing so at once,
    // not later, keeps old lines from appearing beside the new ones.
    while (QLayoutItem *item = _summaryLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The one place that draws the state, called after each change to _preview or _error. The button
// is set first because the error and no-preview cases return early and still need it right.
void FlashcardImportDialog::showSummary()
{
    clearSummary();
    const qsizetype cards = _preview ? _preview->plan.cards.size() : 0;
    if (_apply) {
        _apply->setText(cards == 0 ? u"Importar"_s
                                   : u"Importar "_s + cardsWord(cards, u"1 card"_s, u" cards"_s));
        _apply->setAccessibleName(_apply->text());
        _apply->setEnabled(_preview && cards > 0 && !_preview->needsDestination);
        _apply->updateGeometry();
    }
    if (_error) {
        _errorLabel->show();
        _summary->hide();
        return;
    }
    _errorLabel->hide();
    if (!_preview) {
        _summary->hide();
        return;
    }
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    const QColor warning = importWarningColor(this);
    const FlashcardImportPreview &p = *_preview;
    _summaryLines->addWidget(importLine(u"cards-import-count"_s,
                                        cards == 0 ? u"Nenhum card encontrado."_s
                                                   : cardsWord(cards, u"1 card novo."_s, u" cards novos."_s),
                                        _summary, ink, 14, true));
    // The lines from here on appear only when they have something to tell; the count above is
    // shown for every preview, even with 0 cards.
    if (p.plan.duplicates > 0) {
        _summaryLines->addWidget(importLine(u"cards-import-duplicates"_s,
                                            cardsWord(p.plan.duplicates, u"1 card repetido fica de fora."_s,
                                                      u" cards repetidos ficam de fora."_s),
                                            _summary, ink));
    }
    if (!p.plan.topics.isEmpty()) {
        _summaryLines->addWidget(importLine(
            u"cards-import-topics"_s,
            cardsWord(p.plan.topics.size(), u"1 assunto novo."_s, u" assuntos novos."_s), _summary, ink));
    }
    if (!p.newDisciplines.isEmpty()) {
        _summaryLines->addWidget(importLine(u"cards-import-new-disciplines"_s,
                                            u"Disciplinas novas: "_s + p.newDisciplines.join(u", "_s)
                                                + u". Elas aparecem nas Sessões, sem tempo planejado."_s,
                                            _summary, ink));
    }
    if (p.needsDestination) {
        _summaryLines->addWidget(importLine(u"cards-import-missing"_s,
                                            u"Há cards sem #DISCIPLINA. Escolha para onde eles vão."_s,
                                            _summary, warning));
    }
    // Ignored issues are neither listed nor counted. Of the rest, the first five are shown and the
    // others become one closing line: 8 issues give five lines and "E mais 3 avisos.".
    QStringList shown;
    qsizetype more = 0;
    for (const ParseIssue &issue : p.parsed.issues) {
        if (issue.kind == ParseIssueKind::ignored)
            continue;
        if (shown.size() < kImportShownIssues)
            shown.append(issue.message());
        else
            ++more;
    }
    if (more > 0)
        shown.append(u"E mais "_s + QString::number(more) + u" avisos."_s);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The limit of 2 * 620 - 40 = 1200 pixels lets a message wrap to about two lines before it
        // is cut; the tooltip has it whole.
        QLabel *label =
            importLine(u"cards-import-issue-"_s + QString::number(i),
                       fontMetrics().elidedText(shown[i], Qt::ElideRight, 2 * kImportContentWidth - 40),
                       _summary, warning, 12);
        label->setToolTip(shown[i]);
        _summaryLines->addWidget(label);
    }
    _summary->show();
}

// The builder moves args into the form, so it can serve for one dialog only. The apply button goes
// to both the form, which sets its text, state and click, and the alert dialog, which places it
// among the actions.
QCoro::Task<std::optional<FlashcardImportResult>> showFlashcardImport(QWidget *context,
                                                                      FlashcardImportArgs args)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *apply = new TirButton(u"Importar"_s, TirButtonKind::filled);
        auto *form = new FlashcardImportDialog(std::move(args), apply, &route);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"cards-import-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        route.setInitialFocus(form->field());
        return new TirAlertDialog(u"Importar cards"_s, form, {cancel, apply}, true, kImportContentWidth);
    };
    const QVariant result = co_await showOwnedDialog(build, context, {});
    // Only a finished import pops a FlashcardImportResult, so a value that does not convert to one
    // means the dialog was closed without importing.
    if (!result.canConvert<FlashcardImportResult>())
        co_return std::nullopt;
    co_return result.value<FlashcardImportResult>();
}

// No path means cancelled and gives an empty result. A failed read is different: its exception
// passes through the wait to openFile(), which shows the error.
QCoro::Task<std::optional<QString>> pickFlashcardFile()
{
    const QString path =
        QFileDialog::getOpenFileName(nullptr, u"Abrir arquivo"_s, QString(), u"Texto (*.txt *.md)"_s);
    if (path.isEmpty())
        co_return std::nullopt;
    QCoro::Task<QString> reading = readFlashcardTextFileInWorker(path);
    co_return co_await std::move(reading);
}

} // namespace tirven
