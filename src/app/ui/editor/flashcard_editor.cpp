/*
 * Builds and runs the form that creates or edits a flashcard as plain text, as text with hidden
 * words, or as a picture with covered parts. Front, back and hint each own a text controller;
 * _active names the one the single toolbar serves, and changing it rebuilds the toolbar. Methods
 * change members and then call refresh, which brings the widgets in line. Clipboard, picture and
 * dialog work runs in coroutines that go on after a wait only while the editor exists. Saving
 * validates first and writes through the flashcard controller; closing asks before dropping
 * unsaved work.
 */
#include "ui/editor/flashcard_editor.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/card_image_reader.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "platform/notes/note_image_import.h"
#include "ui/editor/note_format_toolbar.h"
#include "ui/editor/note_formula_dialog.h"
#include "ui/editor/note_inline_image.h"
#include "ui/editor/note_math_dialog.h"
#include "ui/editor/occlusion_editor.h"
#include "ui/effects/hint_galaxy.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/system_file_open_picker.h"
#include "ui/kit/panel.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kErrorColor = 0xFFEE8383;

// The rounded box of one side: the inset tone, outlined brighter while its side is the active one.
// The picture area's empty box is one too, with the keys of the picture area.
class SideBox final : public QWidget {
public:
    using QWidget::QWidget;
    // Without a handler the box passes its keys on. The three text sides set none, as their
    // editors have a key handler of their own.
    void setKeys(std::function<bool(QKeyEvent *)> keys) { _keys = std::move(keys); }
    void setActive(bool active)
    {
        // refresh calls this for each side on every text change, so an unchanged state must not
        // cost a repaint.
        if (_active == active)
            return;
        _active = active;
        update();
    }
    [[nodiscard]] bool isActive() const { return _active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TirThemeRef theme = tirThemeOf(this);
        // These two colours serve only when no theme, or a theme without app surfaces, is found.
        QColor fill(0xFF101522);
        QColor border(0xFF2A3142);
        if (theme && theme->appSurfaces) {
            fill = theme->appSurfaces->inset();
            border = theme->appSurfaces->border();
        }
        const QColor outline = _active ? TirColors::hairline(0.22) : border;
        QPainterPath path;
        // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
        // widget: a box 100 wide is outlined from 0.5 to 99.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, fill);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(path);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // A key the handler does not take goes to the base class, which leaves it to the parent.
        // That is how Escape, pressed in the empty picture box, still reaches the editor.
        if (_keys && _keys(event)) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool event(QEvent *event) override
    {
        // Ctrl+V, Ctrl+Z and Ctrl+Enter belong to the picture area, not to the window's shortcuts.
        if (_keys && event->type() == QEvent::ShortcutOverride) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press,
            // which then reaches keyPressEvent. The keys listed here must match those
            // onOcclusionKey handles, or a window shortcut could take them first.
            auto *key = static_cast<QKeyEvent *>(event);
            const bool ctrl = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
            if (ctrl
                && (key->key() == Qt::Key_V || key->key() == Qt::Key_Z || key->key() == Qt::Key_Return
                    || key->key() == Qt::Key_Enter)) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }

private:
    bool _active = false;
    std::function<bool(QKeyEvent *)> _keys;
};

// A bin, the icon of "Remover máscara".
class BinIcon final : public TirPaintedIcon {
public:
    using TirPaintedIcon::TirPaintedIcon;
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override
    {
        // The coordinates below are in units of the icon grid, so the drawing follows whatever
        // side is asked for.
        scaleToIconGrid(painter, side);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(5, 7), QPointF(19, 7));
        painter.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        painter.drawRoundedRect(QRectF(7, 7, 10, 13), 1.5, 1.5);
        painter.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
        painter.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
    }
};

// The galaxy before the hint's label.
constexpr qreal kFieldGalaxyHeight = 20;

QLabel *fieldLabel(const QString &text)
{
    // The capitals are made in the text itself, not by the style, so code that replaces a label's
    // text must convert it again, as refresh does.
    auto *label = new QLabel(text.toUpper());
    QFont font = label->font();
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    label->setFont(font);
    label->setStyleSheet(u"color: #A9B1C0;"_s);
    return label;
}

QString mutedStyle(int pixels)
{
    return u"color: #A9B1C0; font-size: %1px;"_s.arg(pixels);
}

// The placeholders and labels of the three sides in each mode.
QString frontLabel(CardMode mode)
{
    return mode == CardMode::cloze ? u"Texto"_s : u"Frente"_s;
}
QString frontHint(CardMode mode)
{
    return mode == CardMode::cloze ? u"Escreva o texto, selecione palavras e use Lacuna"_s : u"Pergunta"_s;
}
QString backLabel(CardMode mode)
{
    return mode == CardMode::normal ? u"Verso"_s : u"Extra"_s;
}
QString backHint(CardMode mode)
{
    switch (mode) {
    case CardMode::cloze:
        return u"Aparece depois de revelar a lacuna"_s;
    case CardMode::image:
        return u"Aparece depois de revelar a parte"_s;
    // The plain mode leaves the switch and shares the return below, so the function returns a text
    // on all its paths.
    case CardMode::normal:
        break;
    }
    return u"Resposta"_s;
}

// Gives every side without content the same stored form, whatever its document still holds. The
// document must not be null.
NoteDocumentRef cleaned(const NoteDocumentRef &document)
{
    return hasCardContent(*document) ? document : emptyCardSide();
}

// Both measures must reach 0.01: a mask of 0.5 by 0.005 does not count. This is only a gate for
// saving: one usable mask is required, but the whole list is handed on.
bool usableMask(const CardMask &mask)
{
    return mask.width >= 0.01 && mask.height >= 0.01;
}

} // namespace

QString cardModeMenuText(CardMode mode)
{
    switch (mode) {
    case CardMode::cloze:
        return u"Omissão de palavras"_s;
    case CardMode::image:
        return u"Omissão de partes da imagem"_s;
    case CardMode::normal:
        break;
    }
    return u"Cards normais"_s;
}

// The short names are for the toolbar button, whose full text width refresh reserves; the menu
// uses the longer ones.
QString cardModeButtonText(CardMode mode)
{
    switch (mode) {
    case CardMode::cloze:
        return u"Palavras"_s;
    case CardMode::image:
        return u"Imagem"_s;
    case CardMode::normal:
        break;
    }
    return u"Normal"_s;
}

// Not shown to the user: it forms object names such as "card-mode-cloze", so changing a value
// changes the name by which the menu entry is found.
QString cardModeName(CardMode mode)
{
    switch (mode) {
    case CardMode::cloze:
        return u"cloze"_s;
    case CardMode::image:
        return u"image"_s;
    case CardMode::normal:
        break;
    }
    return u"normal"_s;
}

// One side with its text and widgets. The controller is owned here; the widgets are raw pointers
// under `field`, whose deletion takes the others along. The editor widget is given the controller
// and the focus object, so a Side must keep its address, which the unique_ptr slots ensure. `pin`
// stays null for existing cards and for the embedded form.
struct FlashcardEditor::Side {
    std::unique_ptr<NoteEditingController> controller;
    NoteEditorFocus focus;
    NoteBlocksEditor *editor = nullptr;
    SideBox *box = nullptr;
    QLabel *label = nullptr;
    NoteToolButton *pin = nullptr;
    QWidget *field = nullptr;
};

FlashcardEditor::FlashcardEditor(FlashcardEditorArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _study(_args.study)
    , _cards(_args.cards)
{
    const FlashcardRef &card = _args.card;
    setObjectName(_args.embedded ? u"card-panel-editor"_s : u"card-editor"_s);
    setAccessibleName(card ? u"Editar card"_s : u"Novo card"_s);
    setFocusPolicy(Qt::StrongFocus);

    if (card) {
        // Kept by id, because the text of a side refers to a picture only by its id.
        for (const NoteImageRef &image : card->images())
            _images.insert(image->id, image);
        _place = CardScope{card->disciplineId, card->topicId};
        if (card->cloze())
            _mode = CardMode::cloze;
        else if (card->mask()) {
            _mode = CardMode::image;
            const QStringList ids = card->front->imageIds();
            if (!ids.isEmpty()) {
                // The first picture of the front is the one under the masks. It is taken out of
                // _images because saving hands it over separately; left in, it would be listed
                // twice.
                _picture = card->image(ids.first());
                _images.remove(ids.first());
            }
            _masks = card->masks();
        }
        _firstMask = nextMaskNumber(card->masks());
    } else {
        _place = _args.scope;
    }
    // Slots are filled in call order, so the front lands in slot 0, which sideOf uses as its
    // fallback. The controllers must exist before buildField, which ties widgets to them.
    _front = makeSide(card ? card->front : emptyCardSide());
    _back = makeSide(card ? card->back : emptyCardSide());
    _hint = makeSide(card ? card->hint() : emptyCardSide());
    // The front is hidden in picture mode, so the toolbar starts on the back there.
    _active = _mode == CardMode::image ? _back : _front;

    // The shell: a panel with the header, the toolbar, the fields and the footer.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _topic = new QComboBox;
    _topic->setObjectName(u"card-editor-topic"_s);
    _topic->setAccessibleName(u"Assunto do card"_s);
    _topic->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // `activated` fires for a choice by the user and not for the index set in refresh. The list is
    // built again here, and the index checked, because the topics may have changed since the
    // entries were filled.
    connect(_topic, &QComboBox::activated, this, [this](int index) {
        const QList<std::pair<CardScope, QString>> all = places();
        if (index >= 0 && index < all.size())
            choosePlace(all[index].first);
    });
    _topicBox = new QWidget;
    auto *topicLine = new QHBoxLayout(_topicBox);
    topicLine->setContentsMargins(0, 0, 0, 0);
    topicLine->addWidget(_topic);

    // The embedded form has no header, so _title and the back button exist only in the standalone
    // one.
    if (_args.embedded) {
        column->addWidget(_topicBox);
        column->addSpacing(8);
    } else {
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        auto *back = new TirButton(u"←"_s, TirButtonKind::text);
        back->setObjectName(u"card-editor-close"_s);
        back->setAccessibleName(u"Voltar"_s);
        back->setToolTip(u"Voltar"_s);
        // The task can be dropped: a QCoro task starts at once and runs to its end without being
        // awaited. The other calls cast to void rely on the same.
        connect(back, &QAbstractButton::clicked, this, [this] { (void)close(); });
        header->addWidget(back);
        _title = new QLabel(card ? u"Editar card"_s : u"Novo card"_s);
        _title->setObjectName(u"card-editor-title"_s);
        QFont font = _title->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        _title->setFont(font);
        header->addWidget(_title, 1);
        // The chooser fills its box up to the box's cap (set on every rebuild), not its own small hint.
        header->addWidget(_topicBox, 1);
        column->addLayout(header);
        column->addSpacing(12);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(u"color: rgba(255, 255, 255, 20);"_s);
        column->addWidget(divider);
        column->addSpacing(12);
    }

    // The mode tools follow the toolbar's own groups.
    _modeButton =
        new TirButton(cardModeButtonText(_mode) + (card ? QString() : u" ▾"_s), TirButtonKind::text);
    _modeButton->setObjectName(u"card-editor-mode"_s);
    _modeButton->setAccessibleName(u"Modo do card"_s);
    // A new card may still change its mode; openModeMenu and setMode refuse for an existing card
    // as well.
    _modeButton->setEnabled(!card);
    _modeButton->setToolTip(card ? u"O modo não muda depois de criado"_s : u"Modo do card"_s);
    connect(_modeButton, &QAbstractButton::clicked, this, [this] { openModeMenu(); });
    auto *cloze = new TirButton(u"[...] Lacuna"_s, TirButtonKind::text);
    cloze->setObjectName(u"card-editor-cloze"_s);
    cloze->setAccessibleName(u"Lacuna"_s);
    cloze->setToolTip(u"Lacuna · Ctrl+Shift+C"_s);
    connect(cloze, &QAbstractButton::clicked, this, [this] { markCloze(); });
    _cloze = cloze;

    // An empty layout that keeps the toolbar's place in the column, since buildToolbar deletes the
    // toolbar and makes a new one many times.
    _toolbarHolder = new QVBoxLayout;
    _toolbarHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_toolbarHolder);
    column->addSpacing(16);

    // The fields.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"card-editor-scroll"_s);
    scroll->setAccessibleName(u"Lados do card"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fields = new QWidget;
    fields->setAutoFillBackground(false);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(0);

    // Built in every mode and merely hidden by refresh, so switching the mode needs no new
    // widgets.
    buildPictureArea(fieldColumn);

    // The last number is the least height in lines: four for front and back, one for the hint.
    fieldColumn->addWidget(buildField(sideOf(_front), u"card-editor-front"_s, 4));
    fieldColumn->addSpacing(24);
    fieldColumn->addWidget(buildField(sideOf(_back), u"card-editor-back"_s, 4));
    fieldColumn->addSpacing(24);
    fieldColumn->addWidget(buildField(sideOf(_hint), u"card-editor-hint"_s, 1));
    fieldColumn->addStretch(1);
    scroll->setWidget(fields);
    // The scroll area turns its content's background on: the fields stand on the panel instead.
    fields->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(scroll->verticalScrollBar());
    _fieldsArea = scroll;
    column->addWidget(scroll, 1);
    column->addSpacing(16);

    // The footer.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    _errorLabel = new QLabel;
    _errorLabel->setObjectName(u"card-editor-error"_s);
    _errorLabel->setWordWrap(true);
    _errorLabel->setStyleSheet(u"color: #EE8383;"_s);
    footer->addWidget(_errorLabel, 0);
    _added = new QLabel;
    _added->setObjectName(u"card-editor-added"_s);
    _added->setStyleSheet(mutedStyle(12));
    footer->addWidget(_added);
    _cancel = new TirButton(QString(), TirButtonKind::text);
    _cancel->setObjectName(u"card-editor-cancel"_s);
    connect(_cancel, &QAbstractButton::clicked, this, [this] { (void)close(); });
    footer->addWidget(_cancel);
    // Offered for a new card only. Ctrl+Enter follows the same split: it saves and goes on for a
    // new card, and saves and closes for an existing one.
    if (!card) {
        auto *next = new TirButton(u"Salvar e criar outro"_s, TirButtonKind::outlined);
        next->setObjectName(u"card-editor-save-next"_s);
        next->setAccessibleName(u"Salvar e criar outro"_s);
        connect(next, &QAbstractButton::clicked, this, [this] { save(true); });
        footer->addWidget(next);
    }
    auto *saveButton = new TirButton(u"Salvar"_s, TirButtonKind::filled);
    saveButton->setObjectName(u"card-editor-save"_s);
    saveButton->setAccessibleName(u"Salvar"_s);
    connect(saveButton, &QAbstractButton::clicked, this, [this] { save(false); });
    footer->addWidget(saveButton);
    column->addLayout(footer);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (_args.embedded)
        outer->addWidget(content);
    else if (_args.glass)
        outer->addWidget(new StudySideCard(content, StudySideCardArgs{.glass = true}));
    else
        outer->addWidget(new Panel(content, 16));

    // The toolbar comes first because it gives the mode and cloze buttons a parent. Without one,
    // making the cloze button visible in refresh would open it as a window of its own.
    buildToolbar();
    refresh();

    // The active side follows the keyboard focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now)
            return;
        for (const auto &side : _sides) {
            if (side->editor && side->editor->isAncestorOf(now)) {
                setActive(side->controller.get());
                return;
            }
        }
    });
    // Delayed until the event loop runs, because focusSide ignores fields that are not visible
    // yet. The embedded form does not take the focus by itself.
    if (!_args.embedded && _mode != CardMode::image)
        QTimer::singleShot(0, this, [this] { focusSide(_front); });
}

FlashcardEditor::~FlashcardEditor()
{
    // No focus change reaches a half-destroyed editor; the fields hold their controllers by
    // reference, so they go first.
    disconnect(qApp, nullptr, this, nullptr);
    // The filter is installed only while the eraser is on; removing one that is absent does
    // nothing.
    qApp->removeEventFilter(this);
    for (auto &side : _sides) {
        if (side && side->field) {
            delete side->field;
            side->field = nullptr;
            side->editor = nullptr;
        }
    }
    // The toolbar may tell this editor to forget a tool's target as it goes.
    delete _toolbar;
    _toolbar = nullptr;
}

// Finds the side that owns a controller. An unknown or null controller yields the first slot, the
// front, so callers for whom that matters must test for null first. At least one side must have
// been made.
FlashcardEditor::Side &FlashcardEditor::sideOf(const NoteEditingController *controller) const
{
    for (const auto &side : _sides) {
        if (side && side->controller.get() == controller)
            return *side;
    }
    return *_sides[0];
}

// Takes the first free slot and returns null once all are taken. Document changes go to
// sideChanged through the callback; the listener is what lets the eraser follow the selection.
NoteEditingController *FlashcardEditor::makeSide(const NoteDocumentRef &document)
{
    for (auto &slot : _sides) {
        if (slot)
            continue;
        slot = std::make_unique<Side>();
        slot->controller = std::make_unique<NoteEditingController>(
            document, [this](const NoteDocumentRef &) { sideChanged(); });
        NoteEditingController *controller = slot->controller.get();
        // The selection grows as an eraser stroke drags over the text.
        controller->addListener([this, controller] { followStroke(controller); });
        return controller;
    }
    return nullptr;
}

// The key names the widgets and also decides the look and the accessible name: a key other than
// the front's or the back's is described as the hint.
QWidget *FlashcardEditor::buildField(Side &side, const QString &key, int minLines)
{
    NoteEditingController *controller = side.controller.get();
    auto *field = new QWidget;
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    side.label = fieldLabel(QString());
    // The label joins the line beside the galaxy here, so refresh can set its text the same way
    // for all sides.
    if (key == u"card-editor-hint"_s) {
        // The hint's label line starts with the small galaxy of the review's hint button, dim.
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *galaxy = new HintGalaxy(false, kFieldGalaxyHeight);
        galaxy->setColor(QColor::fromRgba(TirColors::muted));
        line->addWidget(galaxy, 0, Qt::AlignVCenter);
        line->addWidget(side.label, 1, Qt::AlignVCenter);
        column->addLayout(line);
    } else {
        column->addWidget(side.label);
    }

    side.box = new SideBox;
    auto *row = new QHBoxLayout(side.box);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(4);
    QFont font = this->font();
    font.setPixelSize(16);
    // The extra families are fallbacks for symbols that the interface font lacks.
    font.setFamilies({font.family(), u"Segoe UI Symbol"_s, u"DejaVu Sans"_s});
    NoteBlocksEditorOptions options{
        .font = font,
        .lineHeight = 1.55,
        .minLines = minLines,
        .autofocus = false,
        .readOnly = false,
        .hintText = {},
        .collapsed = true,
        .editorKey = key,
        .blockKeyPrefix = key + u"-block"_s,
        .contextMenu =
            [this, controller](NoteTextField &f) {
                // The menu asks for focus and paste through the controller of its own side, so it
                // acts there even when the toolbar serves another one.
                return noteBlocksMenu(
                    f, *controller, [this, controller] { focusSide(controller); },
                    [this, controller] { (void)paste(controller); });
            },
        .accessibleName = key == u"card-editor-front"_s ? u"Frente do card"_s
            : key == u"card-editor-back"_s              ? u"Verso do card"_s
                                                        : u"Dica do card"_s,
        .keys = [this, controller](QKeyEvent *event) { return onKey(controller, event); },
    };
    side.editor = new NoteBlocksEditor(*controller, side.focus, std::move(options));
    // The editor offers the widget it already shows for a picture, and imageWidget updates it
    // instead of building a new one where it can.
    side.editor->setImageWidget([this](const QString &id, qreal available, QWidget *existing) {
        return imageWidget(id, available, existing);
    });
    side.editor->setMathOpen([this, controller](qsizetype offset) { (void)editMath(controller, offset); });
    row->addWidget(side.editor, 1);
    // Pinning carries a text over to the next card, which only the standalone form for new cards
    // has.
    if (!_args.card && !_args.embedded) {
        // Cuts the common prefix: "card-editor-front" gives "front", and the button's key becomes
        // "card-editor-pin-front".
        const QString name = key.mid(QStringLiteral("card-editor-").size());
        side.pin = new NoteToolButton(
            u"card-editor-pin-"_s + name, QString(),
            [](QPainter &painter, const QRectF &r, const QColor &color) {
                painter.setPen(QPen(color, 1.6));
                const QPointF c = r.center();
                painter.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
                painter.drawEllipse(c + QPointF(0, -4), 4, 4);
            },
            QSize(32, 32));
        connect(side.pin, &QAbstractButton::clicked, this, [this, controller] { togglePin(controller); });
        row->addWidget(side.pin, 0, Qt::AlignTop);
    }
    column->addWidget(side.box);
    // Remembered as the root of the side's widgets: refresh hides the front through it and the
    // destructor deletes it.
    side.field = field;
    return field;
}

void FlashcardEditor::buildToolbar()
{
    // A toolbar receives its controller and density when it is made, so a change of _active or
    // _wide calls for a new one. Whoever changes either must set the member first and then call
    // this.
    if (_toolbar) {
        // The mode tools outlive the toolbar that holds them.
        _modeButton->setParent(nullptr);
        _cloze->setParent(nullptr);
        delete _toolbar;
        _toolbar = nullptr;
    }
    auto *modeGroup = new QWidget;
    auto *modeRow = new QHBoxLayout(modeGroup);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(4);
    modeRow->addWidget(_modeButton);
    modeRow->addWidget(_cloze);
    // Tools are 36 px high in the wide layout and 48 px in the narrow one.
    const QSize size = _wide ? QSize(0, 36) : QSize(0, 48);
    _modeButton->setMinimumHeight(size.height());
    _cloze->setMinimumHeight(size.height());
    // Pens and eraser state live in the editor and are only passed in, so they survive the
    // toolbar's replacement. Tools that open something first record their target with captureTool;
    // applyTool or the insert methods then consume that record.
    NoteFormatToolbar::Args args{
        .controller = _active,
        .pens = &_pens,
        .dense = _wide,
        .textScale = _args.textScale,
        .erasing = _eraser,
        .onToggleEraser = [this] { toggleEraser(); },
        .onReturnFocus = [this] { focusSide(_active); },
        .onCaptureTarget = [this] { captureTool(); },
        .onReleaseTarget = [this] { _toolCapture.reset(); },
        .onFraction =
            [this] {
                // The capture must come first: insertMath returns at once when there is none.
                captureTool();
                (void)insertMath(NoteMathKind::fraction);
            },
        .onFormulas =
            [this] {
                captureTool();
                (void)insertFormula();
            },
        .applyToTarget = [this](const std::function<void()> &edit) { applyTool(edit); },
        .onToggleScript =
            [this](const NoteScript &script) {
                // A refused script leaves its reason for the notice; the focus returns to the text
                // in both cases.
                if (const std::optional<QString> refused = _active->toggleScript(script))
                    notice(scriptRefusalText(script, *refused));
                focusSide(_active);
            },
        .extraTools = {modeGroup},
        // The whole tool row stays in sight, the mode and the cloze tool included; the narrow side
        // editor of the manager keeps the sideways scroll.
        .wrap = !_args.embedded,
    };
    _toolbar = new NoteFormatToolbar(std::move(args));
    _toolbar->setObjectName(u"card-editor-toolbar"_s);
    _toolbarHolder->addWidget(_toolbar);
}

// --- state

QList<std::pair<CardScope, QString>> FlashcardEditor::places() const
{
    // Lists each discipline first without a topic and then with its topics, each topic followed
    // directly by its own subtopics. Without a study or card controller the list is empty, which
    // also hides the chooser.
    QList<std::pair<CardScope, QString>> out;
    if (!_study || !_cards)
        return out;
    for (const DisciplineRef &d : _study->state()->disciplines()) {
        out.append({CardScope{d->id, std::nullopt}, d->name});
        // A std::function because the walk calls itself for the children of each topic. It ends
        // only if no topic is its own ancestor.
        const std::function<void(const std::optional<QString> &)> walk =
            [&](const std::optional<QString> &parent) {
                for (const FlashcardTopicRef &t : _cards->topicsOf(d->id, parent)) {
                    out.append({CardScope{d->id, t->id}, d->name + u" > "_s + _cards->topicPath(t->id)});
                    walk(t->id);
                }
            };
        walk(std::nullopt);
    }
    return out;
}

bool FlashcardEditor::isPinned(const NoteEditingController &side) const
{
    return _pinned.contains(&side);
}

void FlashcardEditor::sideChanged()
{
    // The first edit after a failed save also removes the error, since the message may no longer
    // apply.
    _dirty = true;
    if (_error) {
        _error.reset();
        refresh();
    } else if (_cancel) {
        // The cancel button is made late in the constructor. Until it exists, a change reported by
        // a side must not reach refresh, which uses the finished widgets.
        refresh();
    }
}

void FlashcardEditor::setActive(NoteEditingController *side)
{
    // Focus moves within one side arrive here as well. Without this exit each of them would
    // destroy and rebuild the toolbar.
    if (!side || side == _active)
        return;
    _active = side;
    buildToolbar();
    refresh();
}

void FlashcardEditor::choosePlace(const CardScope &place)
{
    _place = place;
    _dirty = true;
    refresh();
}

void FlashcardEditor::togglePin(NoteEditingController *side)
{
    // remove tells whether the side was pinned, so one call both unpins it and decides whether to
    // pin it.
    if (!_pinned.remove(side))
        _pinned.insert(side);
    refresh();
}

// Sets the widgets from the members and may be called as often as needed once the constructor has
// built them. It runs on each text change, so the costlier parts compare before they act.
void FlashcardEditor::refresh()
{
    const bool image = _mode == CardMode::image;
    // Place chooser.
    const QList<std::pair<CardScope, QString>> all = places();
    // With fewer than two places there is nothing to choose, so the box is hidden.
    _topicBox->setVisible(all.size() >= 2);
    {
        const QSignalBlocker block(_topic);
        QStringList labels;
        // -1 leaves the chooser blank when the card's place is not in the list, rather than
        // showing a place the card does not have.
        int current = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            labels.append(all[i].second);
            if (all[i].first == _place)
                current = int(i);
        }
        // The entries are replaced only when the labels differ; otherwise every keystroke would
        // empty and refill the chooser.
        if (labels != _placeLabels) {
            _placeLabels = labels;
            _topic->clear();
            _topic->addItems(labels);
        }
        _topic->setCurrentIndex(current);
    }
    // In the narrow layout the chooser gets half the width but at least 80 px: a width of 500
    // gives 250, a width of 120 gives 80. The embedded form has a line of its own for it and needs
    // no cap.
    const int cap = _wide ? 320 : std::max(80, width() / 2);
    _topicBox->setMaximumWidth(_args.embedded ? QWIDGETSIZE_MAX : cap);

    _modeButton->setText(cardModeButtonText(_mode) + (_args.card ? QString() : u" ▾"_s));
    _cloze->setVisible(_mode == CardMode::cloze);
    // The tool row scrolls sideways instead of squeezing: the mode's name stays whole.
    _modeButton->setMinimumWidth(_modeButton->sizeHint().width());
    _cloze->setMinimumWidth(_cloze->sizeHint().width());

    _pictureArea->setVisible(image);
    // In picture mode the picture takes the place of the front. The front's text is kept, only
    // hidden.
    sideOf(_front).field->setVisible(!image);
    if (image)
        refreshPictureArea();
    sideOf(_front).label->setText(frontLabel(_mode).toUpper());
    sideOf(_back).label->setText(backLabel(_mode).toUpper());
    sideOf(_hint).label->setText(u"DICA"_s);
    for (const auto &side : _sides) {
        side->box->setActive(side->controller.get() == _active);
        if (side->pin) {
            const bool pinned = isPinned(*side->controller);
            side->pin->setChecked(pinned);
            side->pin->setCheckable(true);
            // Set after setCheckable, because Qt ignores a checked state on a button that cannot
            // be checked.
            side->pin->setChecked(pinned);
            const QString tip = pinned ? u"Fixado: continua escrito no próximo card"_s
                                       : u"Fixar: o texto continua no próximo card"_s;
            side->pin->setToolTip(tip);
            side->pin->setAccessibleName(tip);
        }
    }
    // The writing hint is shown as a tooltip; the editors themselves were built with an empty hint
    // text.
    sideOf(_front).editor->setToolTip(frontHint(_mode));
    sideOf(_back).editor->setToolTip(backHint(_mode));

    _errorLabel->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    // The count gives way to an error, as both share the footer.
    _added->setVisible(!_error && _created > 0);
    _added->setText(_created == 1 ? u"1 card criado"_s : QString::number(_created) + u" cards criados"_s);
    // After two saved cards and no further typing the button reads "Fechar", since nothing would
    // be lost. One more edit turns it back to "Cancelar".
    const QString cancel = _args.embedded ? u"Descartar"_s
        : (_created == 0 || _dirty)       ? u"Cancelar"_s
                                          : u"Fechar"_s;
    _cancel->setText(cancel);
    _cancel->setAccessibleName(cancel);
}

void FlashcardEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // The embedded form counts as wide from 420 px, the standalone one from 760 px.
    const bool wide = w >= (_args.embedded ? 420 : 760);
    // Room for pictures is the width less 64, held between 120 and 1000: a width of 800 gives 736,
    // 150 gives 120 and 1200 gives 1000.
    const qreal imageWidth = std::clamp<qreal>(w - 64, 120, 1000);
    if (imageWidth != _imageWidth) {
        _imageWidth = imageWidth;
        // The fields lay their images out again at the new room.
        refreshImages();
    }
    if (wide != _wide) {
        // Set before the rebuild, because buildToolbar reads it for the tool height and density.
        _wide = wide;
        buildToolbar();
    }
    refresh();
}

void FlashcardEditor::notice(const QString &message)
{
    // Outside a notice host the message is dropped silently, so errors that stop a save go through
    // fail instead.
    if (TirNoticeHost *host = TirNoticeHost::of(this))
        host->showNotice(message);
}

void FlashcardEditor::focusSide(NoteEditingController *side)
{
    // Tested before sideOf, which would answer null with the front.
    if (!side)
        return;
    Side &s = sideOf(side);
    // The front in picture mode and an editor not yet shown are skipped here.
    if (!s.field || !s.field->isVisible())
        return;
    s.focus.requestFocus();
}

void FlashcardEditor::fail(const QString &message, NoteEditingController *focus)
{
    // The message stays until the next change of text, masks or mode. Passing null for the focus
    // leaves the keyboard where it is.
    _error = message;
    refresh();
    if (focus)
        focusSide(focus);
}

// --- keys

bool FlashcardEditor::onKey(NoteEditingController *side, QKeyEvent *event)
{
    // True means the key was used here, false leaves it to the text field. Repeats of a held key
    // are left to the field too, so a held Ctrl+V starts one paste here.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Control and Meta are treated alike in all the shortcuts below.
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    if (key == Qt::Key_Insert && shift && !ctrl) {
        (void)paste(side);
        return true;
    }
    if (!ctrl)
        return false;
    switch (key) {
    case Qt::Key_C:
        // Ctrl+Shift+C marks a cloze. Without Shift the key leaves the switch and may become a
        // copy below.
        if (shift) {
            markCloze();
            return true;
        }
        break;
    case Qt::Key_Z:
        shift ? side->redo() : side->undo();
        return true;
    case Qt::Key_Y:
        side->redo();
        return true;
    case Qt::Key_B:
        side->toggle(u"bold");
        return true;
    case Qt::Key_I:
        side->toggle(u"italic");
        return true;
    case Qt::Key_U:
        side->toggle(u"underline");
        return true;
    case Qt::Key_V:
        (void)paste(side);
        return true;
    default:
        break;
    }
    // With a single segment, copy and cut are not taken here. From two segments on they go through
    // copyNoteBlocks, which works on the whole side instead of one field; a cut then gives the
    // focus back.
    if ((key == Qt::Key_C || key == Qt::Key_X) && side->segments().size() >= 2) {
        copyNoteBlocks(*side, key == Qt::Key_X);
        if (key == Qt::Key_X)
            focusSide(side);
        return true;
    }
    if (const std::optional<NoteAlign> align = noteAlignForKey(key)) {
        side->alignParagraphs(*align);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        save(!_args.card);
        return true;
    }
    return false;
}

void FlashcardEditor::keyPressEvent(QKeyEvent *event)
{
    // The embedded form lets Escape pass on to its host. The event is accepted before close, which
    // may end in the host's onClose.
    if (!_args.embedded && event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        event->accept();
        (void)close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- tools

void FlashcardEditor::markCloze()
{
    // The button is hidden outside the cloze mode, but the shortcut arrives in every mode, so the
    // mode is tested here.
    if (_mode != CardMode::cloze) {
        notice(u"Escolha o modo Omissão de palavras para marcar lacunas."_s);
        return;
    }
    // Only the front can hold clozes. From another side the user gets the reason and the focus
    // moves to the front, without marking anything.
    if (_active == _front) {
        if (const std::optional<QString> refused = _front->toggleCloze())
            notice(*refused);
    } else {
        notice(u"As lacunas ficam no texto do card."_s);
    }
    focusSide(_front);
}

void FlashcardEditor::setMode(CardMode mode)
{
    if (mode == _mode || _args.card)
        return;
    // Returning to plain cards strips the cloze marks from the front. Switching to pictures leaves
    // them in the hidden front, so going back to words finds them again.
    if (mode == CardMode::normal)
        _front->removeCloze();
    _mode = mode;
    _error.reset();
    // Compared afterwards so the toolbar is rebuilt only when the change of mode moved it to
    // another side.
    const NoteEditingController *before = _active;
    _active = mode == CardMode::image ? _back : _front;
    if (_active != before)
        buildToolbar();
    refresh();
    if (mode != CardMode::image) {
        focusSide(_front);
        return;
    }
    // The picture area is laid out on the next frame; it takes the keys from then on.
    const QPointer<FlashcardEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->focusPictureArea();
    });
}

void FlashcardEditor::openModeMenu()
{
    if (_args.card)
        return;
    auto *menu = new TirMenu(this);
    menu->setObjectName(u"card-editor-mode-menu"_s);
    menu->setAccessibleName(u"Modo do card"_s);
    // popup returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (CardMode mode : {CardMode::normal, CardMode::cloze, CardMode::image}) {
        QAction *action = menu->addAction(cardModeMenuText(mode));
        action->setObjectName(u"card-mode-"_s + cardModeName(mode));
        action->setCheckable(true);
        action->setChecked(mode == _mode);
        connect(action, &QAction::triggered, this, [this, mode] { setMode(mode); });
    }
    menu->popup(_modeButton->mapToGlobal(QPoint(0, _modeButton->height())));
}

void FlashcardEditor::captureTool()
{
    // Records where a tool is to act before a menu or dialog takes the focus. The controller is
    // kept too, since two sides can hold equal documents.
    _toolCapture = ToolCapture{.composing = _active->value().composing,
                               .document = _active->document(),
                               .selection = _active->selection(),
                               .controller = _active};
}

void FlashcardEditor::applyTool(const std::function<void()> &change)
{
    // The capture is taken out at the start, so it serves once whichever way this method ends.
    const std::optional<ToolCapture> capture = std::exchange(_toolCapture, std::nullopt);
    if (!isVisible())
        return;
    // The change is refused if the active side, its document or its unfinished input differs from
    // the capture. Applying it anyway would place the result in a text the user did not choose it
    // for.
    if (!capture || capture->controller != _active || _active->document() != capture->document
        || !(_active->value().composing == capture->composing)) {
        notice(u"O card mudou. Abra a ferramenta novamente."_s);
        return;
    }
    // The selection may have moved while the tool was open without the text changing, so the
    // recorded one is put back before the change.
    restoreSelection(_active, capture->selection);
    change();
    focusSide(_active);
}

QCoro::Task<> FlashcardEditor::insertMath(NoteMathKind kind, std::optional<NoteMath> initial)
{
    // Held in a local while the dialog is open, because the toolbar may release or replace the
    // member meanwhile. It is put back afterwards so that applyTool can compare it with the
    // current text.
    const std::optional<ToolCapture> capture = std::exchange(_toolCapture, std::nullopt);
    if (!capture || !isVisible())
        co_return;
    // Text still being composed by an input method is not final, and inserting in the middle of it
    // would disturb it.
    if (!capture->composing.isEmpty()) {
        notice(u"Conclua a digitação antes de inserir uma expressão."_s);
        co_return;
    }
    const QPointer<FlashcardEditor> self(this);
    const std::optional<NoteMath> math = co_await showNoteMathDialog(this, kind, initial);
    // `self` must be tested first: after the wait the editor may be gone, and isVisible would then
    // touch a destroyed object.
    if (!self || !math || !isVisible())
        co_return;
    _toolCapture = capture;
    const NoteMath chosen = *math;
    applyTool([this, chosen] { _active->insertMath(chosen); });
}

QCoro::Task<> FlashcardEditor::editMath(NoteEditingController *side, qsizetype offset)
{
    const std::optional<NoteMath> formula = side ? side->document()->mathAt(offset) : std::nullopt;
    if (!formula)
        co_return;
    // The formula's own character selected: the dialog's result replaces it in place.
    side->setSelection(NoteTextSelection::range(offset, offset + 1));
    // Comes before captureTool, which records the active side. In the other order the result could
    // go to the side used before.
    setActive(side);
    captureTool();
    QCoro::Task<> editing = insertMath(formula->kind, formula);
    co_await std::move(editing);
}

QCoro::Task<> FlashcardEditor::insertFormula()
{
    // Follows the same steps as insertMath: take the capture, wait for the dialog, put the capture
    // back and let applyTool decide.
    const std::optional<ToolCapture> capture = std::exchange(_toolCapture, std::nullopt);
    if (!capture || !isVisible())
        co_return;
    if (!capture->composing.isEmpty()) {
        notice(u"Conclua a digitação antes de inserir uma fórmula."_s);
        co_return;
    }
    const QPointer<FlashcardEditor> self(this);
    const std::optional<NoteFormula> formula = co_await showNoteFormulaDialog(this);
    if (!self || !formula || !isVisible())
        co_return;
    _toolCapture = capture;
    const NoteFormula chosen = *formula;
    // The style is read inside the change, after applyTool has restored the selection, so the
    // formula takes the style of the place where it lands.
    applyTool([this, chosen] { _active->insertDocument(*chosen.document(_active->currentStyle())); });
}

void FlashcardEditor::toggleEraser()
{
    _eraser = !_eraser;
    if (_toolbar)
        _toolbar->setErasing(_eraser);
    // The pointer in the fields is watched only while the eraser is on.
    if (_eraser) {
        // Installed on the application because the presses go to widgets deep inside the fields,
        // and a release may come anywhere.
        qApp->installEventFilter(this);
        // Switching it on clears the formats of the active side's selection at once, as one step.
        _erasedInStroke = false;
        erase(_active);
    } else {
        qApp->removeEventFilter(this);
        // With the filter gone the release would not be seen, so a stroke in progress ends here.
        _stroke = false;
    }
    focusSide(_active);
}

bool FlashcardEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (_eraser
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::TouchCancel)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Presses count only inside the scrolling area with the three sides, so using the toolbar
        // does not begin a stroke.
        const bool inFields =
            widget && _fieldsArea && (_fieldsArea == widget || _fieldsArea->isAncestorOf(widget));
        if (inFields && type == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The left button must be the only one down. A new stroke has erased nothing yet,
            // which erase reads to begin afresh.
            if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton) {
                _stroke = true;
                _erasedInStroke = false;
            }
        } else if (type == QEvent::MouseButtonRelease && _stroke) {
            // A release ends the stroke wherever it happens, since a drag may leave the fields.
            endStroke(true);
        } else if (type == QEvent::TouchCancel) {
            endStroke(false);
        }
    }
    // The filter only watches and does not swallow the event, so the fields still move the
    // selection that the stroke follows.
    return QWidget::eventFilter(watched, event);
}

void FlashcardEditor::followStroke(NoteEditingController *side)
{
    // Each controller reports here on every notification; only the active side counts, and only
    // during a stroke.
    if (_stroke && side == _active)
        erase(side);
}

void FlashcardEditor::erase(NoteEditingController *side)
{
    // Clearing notifies the side again; that notification has nothing left to clear.
    if (_erasing || !side || side->isComposing())
        return;
    _erasing = true;
    // The argument is true until the stroke has cleared something and false from then on, so the
    // controller can tell the first clearing from its continuation. A selection with nothing to
    // clear leaves it true.
    if (side->eraseSelection(!_erasedInStroke))
        _erasedInStroke = true;
    _erasing = false;
}

void FlashcardEditor::endStroke(bool collapse)
{
    if (!_stroke)
        return;
    // Reset before the caret is set: that change notifies followStroke, which would otherwise
    // erase once more.
    _stroke = false;
    // The stroke leaves a caret where the drag ended, not a selection.
    const NoteTextSelection selection = _active->selection();
    if (collapse && selection.isValid() && selection.base != selection.extent)
        _active->setSelection(NoteTextSelection::caret(selection.extent));
}

// --- paste

bool FlashcardEditor::pasteIsCurrent(NoteEditingController *side, const NoteDocumentRef &document,
                                     const NoteTextSelection &selection) const
{
    // A wait may have let the user type, move the caret, begin composing or leave. If any of these
    // happened, the paste is given up rather than put in the wrong place.
    return isVisible() && side->document() == document && side->selection() == selection
        && !side->isComposing();
}

void FlashcardEditor::restoreSelection(NoteEditingController *side, const NoteTextSelection &selection)
{
    // A selection that no longer fits becomes a caret at the end of the text: with 10 characters,
    // one ending at 12 gives a caret at 10.
    if (selection.isValid() && selection.start() >= 0 && selection.end() <= side->text().size())
        side->setSelection(selection);
    else
        side->setSelection(NoteTextSelection{.base = side->text().size(), .extent = side->text().size()});
}

QCoro::Task<> FlashcardEditor::paste(NoteEditingController *side)
{
    // _busy is shared with takePicture, so only one paste or picture import runs at a time.
    if (_busy || !side || !_args.readClipboard)
        co_return;
    const QPointer<FlashcardEditor> self(this);
    // Taken before the first wait; pasteIsCurrent compares against these after each one.
    const NoteDocumentRef document = side->document();
    const NoteTextSelection selection = side->selection();
    _busy = true;
    refresh();
    // While the editor lives, every way out from here on must call this. Otherwise _busy stays set
    // and blocks later pastes and the picture buttons.
    const auto finish = [&] {
        if (self) {
            _busy = false;
            refresh();
        }
    };
    const QString changed = u"O card mudou. Cole novamente."_s;
    try {
        const NoteClipboardContent content = co_await _args.readClipboard();
        if (!self)
            co_return;
        if (!pasteIsCurrent(side, document, selection)) {
            notice(changed);
            finish();
            co_return;
        }
        // The first kind present wins, in the order picture, text with its pictures, formatted
        // text, plain text. One copy may offer several forms, and this order keeps the richest.
        bool inserted = false;
        if (content.image) {
            // No co_await inside a conditional expression: g++ 12 mistimes its temporaries.
            NoteImageRef record;
            if (_study)
                record = co_await _study->storeCardImage(*content.image);
            if (!self)
                co_return;
            if (record) {
                // Storing the picture was a second wait, so the side is checked again before it is
                // touched.
                if (!pasteIsCurrent(side, document, selection)) {
                    notice(changed);
                    finish();
                    co_return;
                }
                // Recorded before the insertion, because the editor looks up the id when it lays
                // the text out and would show the missing-picture label.
                _images.insert(record->id, record);
                restoreSelection(side, selection);
                side->insertImage(record->id);
                inserted = true;
            }
        } else if (content.imageFragment) {
            const NoteImageFragment &fragment = *content.imageFragment;
            // The pasted pictures are stored anew under other ids. With "a" stored as "b", the
            // runs that point to "a" are rewritten to "b" before the insertion.
            QHash<QString, QString> newIds;
            QList<NoteImageRef> records;
            for (const NoteImageRef &image : fragment.images) {
                const QByteArray *bytes = fragment.bytesOf(image->id);
                if (!bytes)
                    throw FormatError(u"Não foi possível colar."_s);
                const QByteArray copy = *bytes;
                NoteImageRef stored;
                if (_study)
                    stored = co_await _study->storeCardImage(ImportedNoteImage{
                        .bytes = copy, .width = image->width, .height = image->height, .name = image->name});
                if (!self)
                    co_return;
                // One picture that cannot be stored ends the whole paste, so text does not arrive
                // with part of its pictures.
                if (!stored) {
                    finish();
                    co_return;
                }
                // Caption and shown width are not part of the stored request, so they are copied
                // over from the source record.
                NoteImage record = *stored;
                record.caption = image->caption;
                record.displayWidth = image->displayWidth;
                records.append(makeRef<NoteImage>(std::move(record)));
                newIds.insert(image->id, stored->id);
            }
            if (!pasteIsCurrent(side, document, selection)) {
                notice(changed);
                finish();
                co_return;
            }
            QList<NoteRun> runs;
            // A run whose picture did not come with the fragment keeps its old id, the second
            // argument of value. Other runs are copied as they are.
            for (const NoteRun &run : fragment.runs->runs()) {
                if (run.imageId())
                    runs.append(NoteRun::ofImage(newIds.value(*run.imageId(), *run.imageId()))
                                    .withStyle(run.style()));
                else
                    runs.append(run);
            }
            // Tells insertDocument which of the pasted ids have a record behind them.
            QSet<QString> available;
            for (const NoteImageRef &record : records) {
                _images.insert(record->id, record);
                available.insert(record->id);
            }
            restoreSelection(side, selection);
            side->insertDocument(*NoteDocument::make(runs), available);
            inserted = true;
        } else if (content.document) {
            // This form carries only the ids of its pictures and not their bytes, so it is refused
            // with a notice.
            if (!content.document->imageIds().isEmpty()) {
                notice(u"Transferência de texto com imagens ainda não disponível."_s);
            } else {
                restoreSelection(side, selection);
                side->insertDocument(*content.document);
                inserted = true;
            }
        } else if (content.text) {
            QString text = *content.text;
            // U+FFFC is Unicode's placeholder for an embedded object; in plain text no object
            // comes with it. A text made of nothing else inserts nothing.
            text.remove(QChar(0xFFFC));
            if (!text.isEmpty()) {
                restoreSelection(side, selection);
                side->insertSymbol(text);
                inserted = true;
            }
        }
        // Only a paste that changed the side takes the focus.
        if (inserted)
            focusSide(side);
    } catch (const FormatError &e) {
        // The exception may arrive after the editor is gone, so this test comes before the notice.
        // A FormatError brings its own text for the user; other errors get a general one.
        if (!self)
            co_return;
        notice(e.message());
    } catch (...) {
        if (!self)
            co_return;
        notice(u"Não foi possível colar."_s);
    }
    finish();
}

// --- images

qreal FlashcardEditor::shownImageWidth(const NoteImage &record) const
{
    // As wide as the record says, within the room of a field, 1000 px and a height of 640 px.
    return NoteInlineImage::shownWidthFor(record, _imageWidth);
}

QWidget *FlashcardEditor::imageWidget(const QString &id, qreal available, QWidget *existing)
{
    // Serves the side editors with a widget for a picture id, reusing the one already shown when
    // it is of the right kind and returning a new one otherwise.
    const auto record = _images.constFind(id);
    if (record == _images.cend()) {
        // The card text keeps the id; only the record is missing.
        if (auto *label = qobject_cast<QLabel *>(existing))
            return label;
        auto *label = new QLabel(u"[Imagem indisponível]"_s);
        label->setObjectName(u"card-image-missing-"_s + id);
        label->setStyleSheet(mutedStyle(14));
        label->adjustSize();
        return label;
    }
    // Within the field's own room too: an image wider than its text would lose its handle.
    const qreal room = std::min(available, _imageWidth);
    // Rebuilding in place keeps the widget in the text while its record or its room changes.
    if (auto *shown = qobject_cast<NoteInlineImage *>(existing)) {
        shown->rebuild(*record, room);
        return shown;
    }
    // The callbacks go through this pointer because a resize may finish after the editor was
    // destroyed.
    const QPointer<FlashcardEditor> self(this);
    NoteInlineImageSource source{
        .read = _study ? cardImageReader(*_study) : std::function<QCoro::Task<QByteArray>(QString)>{},
        .edit = [self](const NoteImageRef &image) -> std::optional<NoteImageWidthEdit> {
            if (!self)
                return std::nullopt;
            return NoteImageWidthEdit{
                // The record the resize began on is still the one the sides show.
                .applies = [self, image] { return self && same(self->_images.value(image->id), image); },
                .store =
                    [self, image](int width) {
                        if (self)
                            self->resizeImage(image->id, width);
                    },
            };
        },
        .keyPrefix = u"card-image-"_s,
        .showsCaption = false,
        .unreadable = u"Imagem indisponível."_s,
    };
    return new NoteInlineImage(std::move(source), *record, room);
}

void FlashcardEditor::resizeImage(const QString &id, int width)
{
    // The record is replaced by a changed copy, so the one belonging to the opened card keeps its
    // width. That also lets a resize begun on the old record notice that it no longer applies.
    const auto record = _images.find(id);
    if (record == _images.end())
        return;
    *record = makeRef<NoteImage>((*record)->copyWith(width));
    _dirty = true;
    refresh();
    // The same image may show in more than one side.
    refreshImages();
}

void FlashcardEditor::refreshImages()
{
    for (const auto &side : _sides) {
        if (side && side->editor)
            side->editor->refreshImageWidgets();
    }
}

// --- saving

QList<NoteImageRef> FlashcardEditor::imageRecords() const
{
    // Lists every record in _images, whether or not a side still shows it. Sorting by id makes the
    // same set of pictures give the same list, whatever order they came in.
    QList<NoteImageRef> out;
    for (const NoteImageRef &image : _images)
        out.append(image);
    std::sort(out.begin(), out.end(),
              [](const NoteImageRef &a, const NoteImageRef &b) { return a->id < b->id; });
    return out;
}

std::optional<QString> FlashcardEditor::staleCard() const
{
    // Compares the card as opened with the card as it is stored now. No value means saving may go
    // on, as for a new card, which cannot be outdated.
    const FlashcardRef &opened = _args.card;
    if (!opened)
        return std::nullopt;
    const FlashcardRef now = _cards ? _cards->cardById(opened->id) : FlashcardRef{};
    if (!now)
        return u"Este card foi excluído em outro lugar. Nada foi salvo."_s;
    // A review or a flag keeps the sides: only a change of what this editor writes counts.
    const bool same = now->front == opened->front && now->back == opened->back
        && now->hint() == opened->hint() && now->disciplineId == opened->disciplineId
        && now->topicId == opened->topicId && now->images() == opened->images()
        && now->masks() == opened->masks();
    if (same)
        return std::nullopt;
    return u"Este card mudou em outro lugar. Feche e abra de novo para não apagar essa mudança."_s;
}

void FlashcardEditor::save(bool another)
{
    // The checks run from content to duplicates to outdated card, and the first that fails shows
    // its message and leaves everything unwritten. There is no wait in between, so what was
    // checked is what gets saved.
    if (!_cards)
        return;
    if (_mode == CardMode::image) {
        saveOcclusion(another);
        return;
    }
    const bool cloze = _mode == CardMode::cloze;
    // Outside the cloze mode any leftover cloze marks are taken off the copy that is saved.
    const NoteDocumentRef front = cloze ? _front->document() : withoutCloze(_front->document());
    const NoteDocumentRef back = cleaned(_back->document());
    const NoteDocumentRef hint = cleaned(_hint->document());
    if (!hasCardContent(*front)) {
        fail(cloze ? u"Escreva o texto do card."_s : u"Escreva algo na frente do card."_s, _front);
        return;
    }
    // A cloze card needs something to hide, so text without a mark is refused.
    if (cloze && clozeNumbers(*front).isEmpty()) {
        fail(u"Marque ao menos uma lacuna: selecione as palavras e use Lacuna."_s, _front);
        return;
    }
    // The limit applies to each side alone and is inclusive: a text of exactly kMaxSideLength
    // passes.
    if (front->text().size() > kMaxSideLength || back->text().size() > kMaxSideLength
        || hint->text().size() > kMaxSideLength) {
        fail(u"Este card é longo demais."_s, nullptr);
        return;
    }
    const FlashcardRef &card = _args.card;
    // The card's own id and group go along so the search can leave them out; without them an edit
    // that keeps the front would find itself.
    if (const FlashcardRef twin =
            _cards->sameFront(*front, card ? std::optional<QString>(card->id) : std::nullopt,
                              card ? card->group() : std::nullopt)) {
        // The place is named only when the twin lies in a topic; otherwise the short message is
        // used.
        const QString path = twin->topicId ? _cards->topicPath(twin->topicId) : QString();
        fail(path.isEmpty() ? u"Já existe um card com esta frente."_s
                            : u"Já existe um card com esta frente, em "_s + path + u"."_s,
             _front);
        return;
    }
    // Checked last, right before writing, so a change made elsewhere since the card was opened is
    // not overwritten.
    if (const std::optional<QString> stale = staleCard()) {
        fail(*stale, nullptr);
        return;
    }
    const QList<NoteImageRef> images = imageRecords();
    if (card) {
        // Cloze cards go through a call that takes the whole card, plain ones through a call that
        // takes only its id.
        const bool done = card->cloze()
            ? _cards->editCloze(*card, front, back, hint, images, _place.disciplineId, _place.topicId)
            : _cards->editCard(card->id, front, back, hint, images, _place.disciplineId, _place.topicId);
        if (!done) {
            fail(u"Não foi possível salvar este card."_s, nullptr);
            return;
        }
        saved();
        return;
    }
    // One cloze text can produce several cards, so the number is kept for the footer. Zero means
    // that nothing was added.
    int added = 0;
    if (cloze)
        added = int(_cards->addClozeCards(_place, front, back, hint, images).size());
    else
        added = _cards->addCard(_place, front, back, hint, images) ? 1 : 0;
    if (added == 0) {
        fail(u"Não foi possível salvar este card."_s, nullptr);
        return;
    }
    if (!another) {
        saved();
        return;
    }
    // Gives the side to go on with: with the front pinned, typing continues on the back.
    NoteEditingController *next = clearForNext({_front, _back, _hint});
    _created += added;
    // Reset after the sides were emptied, since emptying them may report changes that set it
    // again.
    _dirty = false;
    const NoteEditingController *before = _active;
    _active = next;
    if (_active != before)
        buildToolbar();
    refresh();
    focusSide(next);
}

// The picture counterpart of save. It ignores the front's text and does not search for duplicates;
// the picture and its masks take the front's place.
void FlashcardEditor::saveOcclusion(bool another)
{
    const NoteDocumentRef back = cleaned(_back->document());
    const NoteDocumentRef hint = cleaned(_hint->document());
    if (!_picture) {
        fail(u"Escolha uma imagem."_s, nullptr);
        return;
    }
    // Masks below the usable size do not count here, so an accidental click alone is not enough to
    // save.
    if (std::none_of(_masks.cbegin(), _masks.cend(), usableMask)) {
        fail(u"Cubra ao menos uma parte da imagem: arraste sobre ela."_s, nullptr);
        focusPictureArea();
        return;
    }
    if (back->text().size() > kMaxSideLength || hint->text().size() > kMaxSideLength) {
        fail(u"Este card é longo demais."_s, nullptr);
        return;
    }
    const FlashcardRef &card = _args.card;
    if (card) {
        if (const std::optional<QString> stale = staleCard()) {
            fail(*stale, nullptr);
            return;
        }
        // The picture under the masks is kept apart from _images and has to be added for an
        // existing card. For a new one it goes as its own argument.
        QList<NoteImageRef> images = imageRecords();
        images.append(_picture);
        if (!_cards->editOcclusion(*card, back, hint, images, _masks, _place.disciplineId, _place.topicId)) {
            fail(u"Não foi possível salvar este card."_s, nullptr);
            return;
        }
        saved();
        return;
    }
    // One save can make several cards, all from the same picture; an empty list means failure.
    const QList<FlashcardRef> made =
        _cards->addOcclusionCards(_place, _picture, _masks, back, hint, imageRecords());
    if (made.isEmpty()) {
        fail(u"Não foi possível salvar este card."_s, nullptr);
        return;
    }
    if (!another) {
        saved();
        return;
    }
    // The front is left out because this mode does not use it. The returned side is not needed, as
    // the toolbar goes back to the back.
    clearForNext({_back, _hint});
    _created += int(made.size());
    _picture = {};
    _masks.clear();
    // The history goes along with the masks, so an undo on the next card cannot bring back the
    // picture already saved.
    _maskHistory.clear();
    _dirty = false;
    _active = _back;
    buildToolbar();
    refresh();
    // Ready for the next picture once the empty area is laid out.
    const QPointer<FlashcardEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->focusPictureArea();
    });
}

// --- picture and masks

void FlashcardEditor::buildPictureArea(QBoxLayout *column)
{
    // Holds two alternatives, the empty box and the shown picture, of which refreshPictureArea
    // makes one visible.
    _pictureArea = new QWidget;
    _pictureArea->setObjectName(u"card-occlusion-area"_s);
    auto *area = new QVBoxLayout(_pictureArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(8);
    area->addWidget(fieldLabel(u"Imagem"_s));

    // Without a picture: the box that takes a pick or a paste.
    auto *empty = new SideBox;
    empty->setObjectName(u"card-occlusion-empty"_s);
    empty->setAccessibleName(u"Imagem do card: escolha ou cole uma imagem"_s);
    empty->setFocusPolicy(Qt::StrongFocus);
    // The empty box and the drawing control share one key handler, so the shortcuts are the same
    // with and without a picture.
    empty->setKeys([this](QKeyEvent *event) { return onOcclusionKey(event); });
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(16, 24, 16, 24);
    emptyColumn->setSpacing(8);
    _pick = new TirButton(u"Escolher imagem"_s, TirButtonKind::outlined);
    _pick->setObjectName(u"card-occlusion-pick"_s);
    _pick->setAccessibleName(u"Escolher imagem"_s);
    _pick->setLeadingIcon(new TirLineIcon(TirLineGlyph::addPhoto));
    connect(_pick, &QAbstractButton::clicked, this, [this] { (void)pickPicture(); });
    emptyColumn->addWidget(_pick, 0, Qt::AlignHCenter);
    auto *pasteHint = new QLabel(u"ou cole uma imagem (Ctrl+V)"_s);
    pasteHint->setObjectName(u"card-occlusion-paste-hint"_s);
    pasteHint->setStyleSheet(mutedStyle(12));
    emptyColumn->addWidget(pasteHint, 0, Qt::AlignHCenter);
    _pictureEmpty = empty;
    area->addWidget(empty);

    // With a picture: the drawing control (made with the first picture), the count and the tools.
    _pictureShown = new QWidget;
    auto *shown = new QVBoxLayout(_pictureShown);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->setSpacing(8);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    _maskCount = new QLabel;
    _maskCount->setObjectName(u"card-occlusion-count"_s);
    _maskCount->setStyleSheet(mutedStyle(12));
    _maskCount->setWordWrap(true);
    tools->addWidget(_maskCount, 1);
    _removeMask = new TirButton(u"Remover máscara"_s, TirButtonKind::text);
    _removeMask->setObjectName(u"card-occlusion-remove"_s);
    _removeMask->setAccessibleName(u"Remover máscara"_s);
    _removeMask->setLeadingIcon(new BinIcon);
    connect(_removeMask, &QAbstractButton::clicked, this, [this] { removeMask(); });
    tools->addWidget(_removeMask);
    // The picture of an existing card is fixed. _replacePicture stays null there, which
    // refreshPictureArea tests.
    if (!_args.card) {
        _replacePicture = new TirButton(u"Trocar imagem"_s, TirButtonKind::text);
        _replacePicture->setObjectName(u"card-occlusion-replace"_s);
        _replacePicture->setAccessibleName(u"Trocar imagem"_s);
        _replacePicture->setLeadingIcon(new TirLineIcon(TirLineGlyph::addPhoto));
        connect(_replacePicture, &QAbstractButton::clicked, this, [this] { (void)pickPicture(); });
        tools->addWidget(_replacePicture);
    }
    shown->addLayout(tools);
    area->addWidget(_pictureShown);
    column->addWidget(_pictureArea);
}

void FlashcardEditor::refreshPictureArea()
{
    _pictureEmpty->setVisible(!_picture);
    _pictureShown->setVisible(bool(_picture));
    // Both buttons rest while a paste or import runs, which takePicture would refuse anyway.
    _pick->setEnabled(!_busy);
    if (_replacePicture)
        _replacePicture->setEnabled(!_busy);
    if (!_picture)
        return;
    // Made once and then only updated. The first mask number is handed over at that moment, so it
    // must be known before the first refresh with a picture.
    if (!_occlusion) {
        _occlusion = new OcclusionEditor(OcclusionEditorArgs{
            .read = _study ? cardImageReader(*_study) : std::function<QCoro::Task<QByteArray>(QString)>{},
            .image = _picture,
            .masks = _masks,
            .onChanged = [this](const QList<CardMask> &masks) { setMasks(masks); },
            .onKey = [this](QKeyEvent *event) { return onOcclusionKey(event); },
            .firstNumber = _firstMask,
            .maxHeight = 460,
        });
        // Index 0 puts the drawing above the row with the count and tools, which was laid out
        // earlier.
        static_cast<QBoxLayout *>(_pictureShown->layout())->insertWidget(0, _occlusion);
    }
    if (_occlusion->image() != _picture)
        _occlusion->setImage(_picture);
    // A mask drawn in the control comes back here through setMasks and refresh. The lists are
    // equal then, so the control is not set again in the middle of its own change.
    if (_occlusion->masks() != _masks)
        _occlusion->setMasks(_masks);
    const qsizetype n = _masks.size();
    // No mask gives the instruction, one gives the singular, and three give "3 partes cobertas · 3
    // cards".
    _maskCount->setText(n == 0       ? u"Arraste sobre a imagem para cobrir uma parte."_s
                            : n == 1 ? u"1 parte coberta · 1 card"_s
                                     : QString::number(n) + u" partes cobertas · "_s + QString::number(n)
                                + u" cards"_s);
    _removeMask->setVisible(n > 0);
}

void FlashcardEditor::focusPictureArea()
{
    // Delayed calls may arrive after the mode has changed again, so it is tested here and not only
    // by the caller.
    if (_mode != CardMode::image)
        return;
    if (_picture && _occlusion)
        _occlusion->setFocus(Qt::OtherFocusReason);
    else
        _pictureEmpty->setFocus(Qt::OtherFocusReason);
}

bool FlashcardEditor::onOcclusionKey(QKeyEvent *event)
{
    // Works like onKey: true means used, false passes the key on, and repeats and keys without
    // Control or Meta are not taken.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    switch (event->key()) {
    case Qt::Key_V:
        // The picture of an existing card stays: a paste over it is not ours.
        if (_args.card)
            return false;
        (void)pastePicture();
        return true;
    case Qt::Key_Z:
        // Undo here steps through masks and pictures, not through the text of a side. Shift makes
        // no difference, since this history has no redo.
        undoMasks();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save(!_args.card);
        return true;
    default:
        return false;
    }
}

QCoro::Task<> FlashcardEditor::pickPicture()
{
    QCoro::Task<> taking = takePicture(false);
    co_await std::move(taking);
}

QCoro::Task<> FlashcardEditor::pastePicture()
{
    QCoro::Task<> taking = takePicture(true);
    co_await std::move(taking);
}

QCoro::Task<> FlashcardEditor::takePicture(bool fromClipboard)
{
    // Common path for picking and pasting: get the picture, store it, then show it. A second
    // request is ignored while one is running.
    if (_busy)
        co_return;
    const QPointer<FlashcardEditor> self(this);
    _busy = true;
    refresh();
    const auto finish = [&] {
        if (self) {
            _busy = false;
            refresh();
        }
    };
    try {
        std::optional<ImportedNoteImage> image;
        if (fromClipboard) {
            NoteClipboardContent content;
            if (_args.readClipboard)
                content = co_await _args.readClipboard();
            if (!self)
                co_return;
            // A form hidden during the wait drops the result, but must still release _busy.
            if (!isVisible()) {
                finish();
                co_return;
            }
            if (!content.image) {
                notice(u"Copie uma imagem para colar aqui."_s);
                finish();
                co_return;
            }
            image = std::move(content.image);
        } else {
            // A local copy, so the function stays alive during the wait even if the editor and its
            // arguments go.
            std::function<QCoro::Task<std::optional<ImportedNoteImage>>()> pick = _args.pickImage;
            if (!pick) {
                // The picker's parent is looked up when the picker opens, and a parent gone by
                // then yields null.
                const QPointer<QWidget> parent(this);
                pick = [parent] { return pickNoteImage(systemFileOpenPicker(parent.data())); };
            }
            image = co_await pick();
            if (!self)
                co_return;
            // No picture means the user closed the picker, which needs no notice.
            if (!image || !isVisible()) {
                finish();
                co_return;
            }
        }
        NoteImageRef record;
        if (_study)
            record = co_await _study->storeCardImage(*image);
        if (!self)
            co_return;
        // The editor may have been hidden while the picture was stored; the form then keeps the
        // picture it had.
        if (record && isVisible())
            usePicture(record);
    } catch (const FormatError &e) {
        if (!self)
            co_return;
        notice(e.message());
    } catch (...) {
        if (!self)
            co_return;
        notice(fromClipboard ? u"Não foi possível colar."_s : u"Não foi possível abrir a imagem."_s);
    }
    finish();
}

void FlashcardEditor::usePicture(const NoteImageRef &record)
{
    // A new picture starts without masks. Both change in one step, so one undo brings back the old
    // picture together with its masks.
    setMasks({}, record);
    const QPointer<FlashcardEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->focusPictureArea();
    });
}

void FlashcardEditor::setMasks(const QList<CardMask> &masks, std::optional<NoteImageRef> picture)
{
    // Stores the state before the change. Beyond kMaskHistory steps the oldest is dropped, which
    // bounds the memory and the number of undos.
    _maskHistory.append({_picture, _masks});
    if (_maskHistory.size() > kMaskHistory)
        _maskHistory.removeFirst();
    // No value means that only the masks changed; the current picture stays.
    if (picture)
        _picture = *picture;
    _masks = masks;
    _error.reset();
    _dirty = true;
    refresh();
}

void FlashcardEditor::removeMask()
{
    // The control is asked only when it exists and is visible. With no mask selected it returns
    // false and the user learns how to choose one.
    if (!_occlusion || !_occlusion->isVisible() || !_occlusion->removeSelected())
        notice(u"Clique numa máscara para escolher qual remover."_s);
}

void FlashcardEditor::undoMasks()
{
    if (_maskHistory.isEmpty())
        return;
    // Picture and masks come back as a pair, as they were stored. The state left behind is not
    // recorded, and the form stays marked as changed.
    const auto [picture, masks] = _maskHistory.takeLast();
    _picture = picture;
    _masks = masks;
    refresh();
}

NoteEditingController *FlashcardEditor::clearForNext(const QList<NoteEditingController *> &sides)
{
    // Pinned sides keep their text, so the pictures in that text must keep their records. All
    // other records are dropped and do not go into the next card.
    QSet<QString> kept;
    for (NoteEditingController *side : sides) {
        if (isPinned(*side)) {
            for (const QString &id : side->document()->imageIds())
                kept.insert(id);
        }
    }
    for (auto it = _images.begin(); it != _images.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = _images.erase(it);
    }
    // The first side that was emptied is the one to write in next. If all are pinned, the first of
    // the list is returned, so the result is null only for a null entry; the list must not be
    // empty.
    NoteEditingController *first = nullptr;
    for (NoteEditingController *side : sides) {
        if (isPinned(*side))
            continue;
        side->load(emptyCardSide());
        if (!first)
            first = side;
    }
    return first ? first : sides.first();
}

void FlashcardEditor::saved()
{
    // The flag tells saveIfChanged that the save went through, as save itself returns nothing.
    _savedFlag = true;
    // Cleared before onClose, so a host that calls saveIfChanged from there does not save a second
    // time.
    _dirty = false;
    if (_args.onClose)
        _args.onClose();
}

bool FlashcardEditor::saveIfChanged()
{
    // True means that nothing is left unsaved, which includes a form that was never changed.
    if (!_dirty)
        return true;
    // Reset first, so a success from an earlier save is not taken for this one. When a check
    // fails, the error is shown and the caller gets false.
    _savedFlag = false;
    save(false);
    return _savedFlag;
}

QCoro::Task<> FlashcardEditor::close()
{
    // Keeps a second Escape or click from opening another question while the first is still open.
    if (_closing)
        co_return;
    const QPointer<FlashcardEditor> self(this);
    if (_dirty) {
        _closing = true;
        const bool discard =
            co_await confirmAction(this, _args.card ? u"Descartar as mudanças?"_s : u"Descartar o card?"_s,
                                   u"O que você escreveu aqui não será salvo."_s, u"Descartar"_s);
        if (!self)
            co_return;
        // Released on both answers, so a user who chose to stay can close again later.
        _closing = false;
        if (!discard || !isVisible())
            co_return;
    }
    // The text is given up: a host that asks `saveIfChanged` on the way out must not save it.
    _dirty = false;
    if (_args.onClose)
        _args.onClose();
}

} // namespace tirven
