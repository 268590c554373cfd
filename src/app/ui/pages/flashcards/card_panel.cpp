/*
 * Builds the card table with its filters, sortable headings and side pane, and carries out the
 * actions chosen in it. Changes to the filter, the sort order, the marks or the card library lead
 * to refresh(), which works out the rows again, resets the table model and brings the side pane
 * into line. The model reads rows, marks and chosen id straight from the panel, so they are set
 * before refresh() runs. Choosing another card, moving cards and bulk changes let the side editor
 * save first, and work that waits on a dialog checks afterwards that the panel still exists.
 * Changes made through the menu then offer an undo.
 */
#include "ui/pages/flashcards/card_panel.h"

#include "application/flashcards/flashcard_controller.h"
#include "domain/flashcards/card_status.h"
#include "domain/flashcards/card_time.h"
#include "ui/kit/dialogs/date_picker_calendar.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/panel.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_card_glyph.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/flashcards/card_manage.h"
#include "ui/pages/flashcards/flashcard_undo.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The colours are opaque ARGB values. A value outside the three flags drops out of the switch and
// gets the muted grey; without a default case, compilers can warn when a new flag is not handled
// here.
QRgb flagColor(CardFlag flag)
{
    switch (flag) {
    case CardFlag::critical:
        return 0xFFFF2E2E;
    case CardFlag::veryImportant:
        return 0xFFFFC400;
    case CardFlag::important:
        return 0xFF00E676;
    }
    return TirColors::muted;
}

// Allocates device pixels but paints in logical ones: size 12 at ratio 2 gives a 24 x 24 bitmap
// whose painter still works in 0 to 12, so the mark stays sharp on a dense screen.
QPixmap flagPixmap(CardFlag flag, int size, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined content, so it is cleared before a glyph that does not
    // cover all of it is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    TirCardGlyph::paint(painter, size, false, QColor::fromRgba(flagColor(flag)));
    return pixmap;
}

// Plain text keeps a label from being read as rich text when it happens to contain markup. The
// label has no parent yet, so the caller has to put it into a layout or a widget that will own it.
QLabel *panelLabel(const QString &text, qreal size, int weight, QRgb color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    return label;
}

QString cardsText(qsizetype n)
{
    return n == 1 ? u"1 card"_s : QString::number(n) + u" cards"_s;
}

// A rounded choice chip: an optional flag mark and a label, filled when selected.
class Chip final : public QAbstractButton {
public:
    Chip(const QString &key, const QString &label, std::optional<CardFlag> flag, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , _flag(flag)
    {
        setObjectName(key);
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(TirFonts::text(13, 500));
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // A flag adds its 16 px mark and an 8 px gap; the other 28 px are the side margins. A 60
        // px label with a flag asks for 60 + 24 + 28 = 112 px, and paintEvent() then has 112 - 38
        // - 12 = 62 px for the text. Changing one of these numbers means changing the other place
        // too.
        const int mark = _flag ? 16 + 8 : 0;
        return {fontMetrics().horizontalAdvance(text()) + mark + 28, 32};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tone = _flag ? QColor::fromRgba(flagColor(*_flag)) : brandAccent(this);
        // The half-pixel inset centres the 1 px outline on whole pixels; on the bare rectangle it
        // would blur over two and be clipped at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(isChecked() ? tone : TirColors::hairline(0.14), 1));
        painter.setBrush(isChecked()
                             ? TirColors::withAlpha(tone, 0.22)
                             : (underMouse() || hasFocus() ? TirColors::hairline(0.06) : Qt::transparent));
        painter.drawRoundedRect(box, 8, 8);
        if (hasFocus()) {
            painter.setPen(QPen(TirColors::withAlpha(brandAccent(this), 0.9), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        }
        qreal x = 14;
        if (_flag) {
            // The glyph paints from the origin, so the painter is moved to the mark's place and
            // put back before the label is drawn in widget coordinates.
            painter.save();
            painter.translate(x, (height() - 16) / 2.0);
            TirCardGlyph::paint(painter, 16, false, tone);
            painter.restore();
            x += 16 + 8;
        }
        painter.setPen(QColor::fromRgba(TirColors::lightInk));
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::optional<CardFlag> _flag;
};

// The column-resize strip between the table and the side pane.
class Splitter final : public QWidget {
public:
    // The callback gets the distance in pixels since the previous mouse event, not since the
    // press, so the receiver adds up the steps itself.
    explicit Splitter(std::function<void(qreal)> onDrag)
        : _onDrag(std::move(onDrag))
    {
        setObjectName(u"card-panel-split"_s);
        setAccessibleName(u"Dividir tabela e card"_s);
        setFixedWidth(16);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()), TirColors::hairline(0.12));
    }
    // Global positions are used because the strip moves along with the drag. In its own
    // coordinates the pointer would seem to jump back after each step.
    void mousePressEvent(QMouseEvent *event) override { _last = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const qreal x = event->globalPosition().x();
        _onDrag(x - _last);
        _last = x;
    }

private:
    std::function<void(qreal)> _onDrag;
    qreal _last = 0;
};

} // namespace

// The table's cells, read from the panel's rows as they are painted.
class CardTableModel final : public QAbstractTableModel {
public:
    // The model keeps no rows of its own: it reads them from the panel on each request, and the
    // panel calls reset() after replacing them. The panel is also the model's parent and deletes
    // it.
    CardTableModel(CardPanel *panel, CardPanelRows *cache)
        : QAbstractTableModel(panel)
        , _panel(panel)
        , _cache(cache)
    {
    }

    // Takes everything the painting needs that is the same for all rows. One `now` for the whole
    // build also keeps the due texts and colours of all rows measured against the same moment.
    void reset(const DateTime &now, QColor accent, bool flagShown, qreal ratio)
    {
        beginResetModel();
        _now = now;
        _accent = accent;
        _flagShown = flagShown;
        // Made once per build, not once per painted cell.
        _regular = TirFonts::text(12, 400);
        _strong = TirFonts::text(12, 600);
        for (const CardFlag flag : kCardFlags)
            _marks[std::size_t(flag)] = flagPixmap(flag, 12, ratio);
        endResetModel();
    }
    void repaint()
    {
        // An empty table has no valid first index to report, so nothing is emitted for it.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    void setFlagShown(bool shown)
    {
        // arrangeColumns() calls this on every resize; without the early return each of those
        // would repaint the whole table.
        if (_flagShown == shown)
            return;
        _flagShown = shown;
        repaint();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_panel->rows().size());
    }
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(kCardColumns.size());
    }
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(kCardColumns.size()))
            return labelOf(kCardColumns[std::size_t(section)]);
        return {};
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        // The view may ask for an index made before the rows shrank, so a row past the end gives
        // an empty value instead of reading outside the list.
        if (!index.isValid() || index.row() >= _panel->rows().size())
            return {};
        const Flashcard &card = *_panel->rows()[index.row()];
        const CardColumn column = kCardColumns[std::size_t(index.column())];
        const bool selected = isSelected(card);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return text(card, column);
        case Qt::ForegroundRole:
            return QColor::fromRgba(color(card, column));
        case Qt::FontRole:
            // The flag and due columns are bold in every row; the card column is bold in a
            // selected row alone.
            return column == CardColumn::flag || column == CardColumn::due
                    || (column == CardColumn::card && selected)
                ? _strong
                : _regular;
        // Selection wins over the stripe of the odd rows. An even, unselected row returns an
        // invalid value, which the delegate takes as nothing to fill.
        case Qt::BackgroundRole:
            if (selected)
                return TirColors::withAlpha(_accent, 0.26);
            if (index.row() % 2 == 1)
                return TirColors::hairline(0.03);
            return {};
        case Qt::DecorationRole:
            // The mark sits in the flag column, and moves in front of the question when that
            // column is hidden, so a narrow table still shows which cards are flagged.
            if (card.flag() && (column == CardColumn::flag || (column == CardColumn::card && !_flagShown)))
                return _marks[std::size_t(*card.flag())];
            return {};
        default:
            return {};
        }
    }

private:
    // Marks replace the chosen card as the selection: while at least one id is marked, the chosen
    // row is highlighted only if it is marked too. With no marks, a narrow panel highlights
    // nothing, as it has no side pane to match.
    [[nodiscard]] bool isSelected(const Flashcard &card) const
    {
        if (!_panel->marked().isEmpty())
            return _panel->marked().contains(card.id);
        return _panel->isWide() && _panel->chosenId() == card.id;
    }
    [[nodiscard]] QString text(const Flashcard &card, CardColumn column) const
    {
        switch (column) {
        case CardColumn::card:
            return cardQuestionText(card);
        case CardColumn::flag:
            return card.flag() ? flagLabel(*card.flag()) : QString();
        case CardColumn::type:
            return cardTypeLabel(card);
        case CardColumn::due:
            return cardDue(card, _now).text;
        case CardColumn::deck:
            return _cache->deck(card);
        }
        return {};
    }
    [[nodiscard]] QRgb color(const Flashcard &card, CardColumn column) const
    {
        switch (column) {
        case CardColumn::flag:
            return card.flag() ? flagColor(*card.flag()) : TirColors::lightInk;
        case CardColumn::type:
        case CardColumn::deck:
            return TirColors::muted;
        case CardColumn::due:
            return cardDue(card, _now).color;
        case CardColumn::card:
            break;
        }
        return TirColors::lightInk;
    }

    CardPanel *_panel;
    CardPanelRows *_cache;
    DateTime _now;
    QColor _accent;
    bool _flagShown = true;
    QFont _regular;
    QFont _strong;
    // Indexed by the flag's numeric value, so the flags have to stay numbered 0 to 2.
    std::array<QPixmap, 3> _marks;
};

namespace {

// A cell's text as it is drawn: cut to a width in a font.
struct CellTextKey {
    QString text;
    int width = 0;
    // Weight and pixel size are the font properties in which the cells differ. The colour is not
    // part of the key because the painter's pen supplies it when the text is drawn.
    int weight = 0;
    int pixelSize = 0;
    friend bool operator==(const CellTextKey &, const CellTextKey &) = default;
    friend size_t qHash(const CellTextKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.text, key.width, key.weight, key.pixelSize);
    }
};

// One cell: its background, a flag mark when there is one, and its text on one line cut with an
// ellipsis, 8 px in from both sides. Painted here, so no style sheet and no measuring. Cut texts
// are kept laid out, so a frame shapes only the texts it has not drawn before: scrolling redraws
// mostly the same rows, and the type, status and deck texts repeat from row to row.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills the background first, then lays out from the left: a mark moves the text 12 + 6 = 18
    // px to the right and narrows it by as much, so the same text can be cached once for each
    // width.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        if (const QVariant fill = index.data(Qt::BackgroundRole); fill.isValid())
            painter->fillRect(r, fill.value<QColor>());
        int x = r.left() + 8;
        const int right = r.right() - 8;
        if (const QVariant mark = index.data(Qt::DecorationRole); mark.isValid()) {
            constexpr int kSide = 12;
            painter->drawPixmap(QRect(x, r.center().y() - kSide / 2, kSide, kSide), mark.value<QPixmap>());
            x += kSide + 6;
        }
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        const int width = std::max(0, right - x);
        CellTextKey key{index.data(Qt::DisplayRole).toString(), width, font.weight(), font.pixelSize()};
        // Nothing to shape or draw; leaving here also keeps empty texts and columns without room
        // out of the cache.
        if (key.text.isEmpty() || width == 0)
            return;
        const QStaticText *laid = _laid.object(key);
        if (!laid) {
            const QFontMetrics metrics(font);
            auto *made = new QStaticText(metrics.elidedText(key.text, Qt::ElideRight, width));
            made->setTextFormat(Qt::PlainText);
            // Prepared with the font that is set on the painter below. Drawing with a different
            // font would make Qt lay the text out again and lose the gain of the cache.
            made->prepare(QTransform(), font);
            laid = made;
            // The cache owns the text from here and drops the least recently used ones past its
            // limit. Each entry costs 1 of 2000, so the one just inserted stays and `laid` is
            // still valid for the draw below.
            _laid.insert(key, made);
        }
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        // Centres the line by its laid-out height: a 16 px text in a 32 px row starts 8 px below
        // the row's top.
        const qreal top = r.top() + (r.height() - laid->size().height()) / 2.0;
        painter->drawStaticText(QPointF(x, top), *laid);
    }

private:
    // About ten screens of cells.
    mutable QCache<CellTextKey, QStaticText> _laid{2000};
};

// A heading of the table: the column's label and, for the sort column, an arrow.
class HeadingCell final : public QAbstractButton {
public:
    explicit HeadingCell(CardColumn column, QWidget *parent)
        : QAbstractButton(parent)
        , _column(column)
    {
        setObjectName(u"card-panel-sort-"_s + nameOf(column));
        setText(labelOf(column));
        setFont(TirFonts::text(12, 700));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSorted(false, false);
    }
    // Changes the arrow and the spoken name together, so a screen reader hears the same order as
    // the one drawn. The constructor calls it once to give an unsorted heading its name.
    void setSorted(bool sorted, bool descending)
    {
        _sorted = sorted;
        _descending = descending;
        const QString order = descending ? u"do fim ao começo"_s : u"do começo ao fim"_s;
        setAccessibleName(sorted ? QString(labelOf(_column) + u", ordenado "_s + order)
                                 : QString(u"Ordenar por "_s + labelOf(_column)));
        update();
    }
    [[nodiscard]] bool sorted() const { return _sorted; }
    [[nodiscard]] bool descending() const { return _descending; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus())
            painter.fillRect(rect(), TirColors::hairline(hasFocus() ? 0.10 : 0.05));
        const QColor ink = QColor::fromRgba(_sorted ? TirColors::lightInk : TirColors::muted);
        const int arrow = _sorted ? 16 : 0;
        // The arrow's room is taken off before the text is cut, so a long label never pushes the
        // arrow out: a 96 px sorted heading leaves 96 - 16 - 16 = 64 px for text, an unsorted one
        // 80 px.
        const QString shown =
            fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - 16 - arrow));
        painter.setFont(font());
        painter.setPen(ink);
        const QRectF textBox(8, 0, width() - 16 - arrow, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (_sorted) {
            const qreal x = 8 + fontMetrics().horizontalAdvance(shown) + 4;
            const qreal cy = height() / 2.0;
            QPainterPath path;
            // The triangle points down for descending order and up for ascending, placed 4 px
            // after the text as it was cut.
            if (_descending) {
                path.moveTo(x + 2, cy - 2);
                path.lineTo(x + 10, cy - 2);
                path.lineTo(x + 6, cy + 3);
            } else {
                path.moveTo(x + 2, cy + 3);
                path.lineTo(x + 10, cy + 3);
                path.lineTo(x + 6, cy - 2);
            }
            path.closeSubpath();
            painter.fillPath(path, ink);
        }
    }

private:
    CardColumn _column;
    bool _sorted = false;
    bool _descending = false;
};

} // namespace

// --- the panel

CardPanel::CardPanel(CardPanelArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _cards(_args.cards)
{
    setObjectName(u"card-panel"_s);
    setAccessibleName(u"Painel de cards"_s);
    // The panel opens on the place it was given. refreshPlaces() drops it again if that place is
    // not in the list.
    _filter.place = _args.place;
    if (_args.readDisciplines)
        _disciplines = _args.readDisciplines();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeading());
    column->addSpacing(12);
    column->addWidget(buildFilters());
    column->addSpacing(12);
    _body = new QWidget;
    _body->setObjectName(u"card-panel-body"_s);
    _body->installEventFilter(this);
    auto *bodyLine = new QHBoxLayout(_body);
    bodyLine->setContentsMargins(0, 0, 0, 0);
    bodyLine->setSpacing(0);
    _tablePart = buildTable();
    bodyLine->addWidget(_tablePart, 1);
    // The splitter reports steps and does not move itself; dragSplitter() turns them into a share
    // of the body's width, and the layout moves the strip.
    _split = new Splitter([this](qreal dx) { dragSplitter(dx); });
    bodyLine->addWidget(_split);
    _side = new QWidget;
    _side->setObjectName(u"card-panel-side"_s);
    // The side pane takes the width the table leaves; its chips never hold the body wide.
    _side->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *sideColumn = new QVBoxLayout(_side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    _pick = panelLabel(u"Escolha um card na tabela."_s, 14, 400, TirColors::muted);
    _pick->setObjectName(u"card-panel-pick"_s);
    _pick->setAlignment(Qt::AlignCenter);
    sideColumn->addWidget(_pick, 1);
    _sideCard = new QWidget;
    auto *cardColumn = new QVBoxLayout(_sideCard);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(12);
    auto *flags = new QHBoxLayout;
    flags->setSpacing(8);
    QLabel *flagTitle = panelLabel(u"Marcador"_s, 12, 700, TirColors::muted);
    flags->addWidget(flagTitle);
    for (const CardFlag flag : kCardFlags) {
        auto *chip = new Chip(u"card-panel-flag-"_s + nameOf(flag), flagLabel(flag), flag);
        connect(chip, &QAbstractButton::clicked, this, [this, flag] {
            // The chips stay while the pane changes cards, so the card is looked up at click time
            // by the chosen id. Clicking the flag it already has sends an empty value, which takes
            // the flag away; refreshSide() sets the check marks from the card.
            const FlashcardRef card = _cards && _chosenId ? _cards->cardById(*_chosenId) : FlashcardRef();
            if (!card)
                return;
            (void)_cards->setFlag(card->id,
                                  card->flag() == flag ? std::nullopt : std::optional<CardFlag>(flag));
        });
        _sideFlags.append(chip);
        flags->addWidget(chip);
    }
    flags->addStretch(1);
    cardColumn->addLayout(flags);
    cardColumn->addStretch(1);
    sideColumn->addWidget(_sideCard, 1);
    bodyLine->addWidget(_side, 1);
    column->addWidget(_body, 1);

    QWidget *surface = _args.glass
        ? static_cast<QWidget *>(new StudySideCard(content, StudySideCardArgs{.glass = true}))
        : new Panel(content, 16, PanelVariant::standard);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface);

    if (_cards)
        _cardsListener = _cards->addListener([this] { refresh(); });
    // The disciplines feed both the place selector and the rows, so they are read again before the
    // refresh that uses them.
    if (_args.study)
        _studyListener = _args.study->addListener([this] {
            if (_args.readDisciplines)
                _disciplines = _args.readDisciplines();
            refresh();
        });
    // Runs last because refresh() touches the table, the headings, the count and the side pane,
    // all of which have to exist by now.
    refresh();
    _table->setFocus();
}

// The listeners capture `this` and have to be taken off before the panel goes. Coroutines, undo
// handlers and the editor callback can outlive it: they hold a weak pointer to `_alive`, which can
// no longer be locked once the panel's members are destroyed.
CardPanel::~CardPanel()
{
    *_alive = false;
    if (_cards)
        _cards->removeListener(_cardsListener);
    if (_args.study)
        _args.study->removeListener(_studyListener);
}

// The count label starts empty: refresh() fills it and decides whether the button that clears the
// marks is shown.
QWidget *CardPanel::buildHeading()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(0);
    auto *back = new TirIconButton(new TirLineIcon(TirLineGlyph::chevronLeft));
    back->setObjectName(u"card-panel-close"_s);
    back->setAccessibleName(u"Voltar"_s);
    back->setToolTip(u"Voltar"_s);
    connect(back, &QAbstractButton::clicked, this, [this] { close(); });
    heading->addWidget(back, 0, Qt::AlignLeft);
    QLabel *title = panelLabel(u"Painel"_s, 16, 600, TirColors::lightInk);
    title->setObjectName(u"card-field-title"_s);
    title->setContentsMargins(8, 0, 0, 0);
    heading->addWidget(title);
    line->addLayout(heading, 1);
    _unmark = new TirButton(u"Limpar seleção"_s, TirButtonKind::text);
    _unmark->setObjectName(u"card-panel-unmark"_s);
    _unmark->setAccessibleName(_unmark->text());
    connect(_unmark, &QAbstractButton::clicked, this, [this] { unmark(); });
    line->addWidget(_unmark, 0, Qt::AlignBottom);
    line->addSpacing(8);
    _count = panelLabel(QString(), 13, 500, TirColors::muted);
    _count->setObjectName(u"card-panel-count"_s);
    line->addWidget(_count, 0, Qt::AlignBottom);
    return row;
}

QWidget *CardPanel::buildFilters()
{
    auto *row = new QWidget;
    row->setObjectName(u"card-panel-filters"_s);
    // A narrow panel puts the chips on a further line rather than squeezing the search.
    auto *line = new FlowLayout(row, 12, 8);
    line->setContentsMargins(0, 0, 0, 0);
    _placeBox = new QComboBox;
    _placeBox->setObjectName(u"card-panel-place"_s);
    _placeBox->setAccessibleName(u"Lugar dos cards"_s);
    _placeBox->setFont(TirFonts::text(13));
    _placeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` is sent for a choice made by the user and not when refreshPlaces() sets the
    // index. The index is looked up in `_places`, which therefore has to keep the order of the
    // box's entries.
    connect(_placeBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= _places.size())
            return;
        _filter.place = _places[index].place;
        filterChanged();
    });
    line->addWidget(_placeBox);
    _search = new QLineEdit;
    _search->setObjectName(u"card-panel-search"_s);
    _search->setAccessibleName(u"Pesquisar nos cards"_s);
    _search->setPlaceholderText(u"Pesquisar nos cards"_s);
    _search->setFont(TirFonts::text(14));
    _search->setClearButtonEnabled(true);
    _search->setFixedWidth(260);
    makeKitField(_search, kitFieldLook(this));
    // Runs for each change of the text, so each keystroke filters again and clears the marks.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _filter.search = text;
        filterChanged();
    });
    line->addWidget(_search);
    for (const CardFlag flag : kCardFlags) {
        auto *chip = new Chip(u"card-panel-filter-"_s + nameOf(flag), flagLabel(flag), flag);
        // Here the checked state is itself the filter, so `toggled` is the right signal. The side
        // pane's chips use `clicked` instead, since their state is also set from the card by code.
        connect(chip, &QAbstractButton::toggled, this, [this, flag](bool on) {
            _filter.flags[std::size_t(flag)] = on;
            filterChanged();
        });
        _flagFilters.append(chip);
        line->addWidget(chip);
    }
    return row;
}

// The table's own headers are hidden and a row of HeadingCell buttons stands above it. Nothing
// lays those out but arrangeColumns(), which copies the column positions and widths to them.
QWidget *CardPanel::buildTable()
{
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _headings = new QWidget;
    _headings->setFixedHeight(32);
    for (const CardColumn c : kCardColumns) {
        auto *cell = new HeadingCell(c, _headings);
        connect(cell, &QAbstractButton::clicked, this, [this, c] { sortBy(c); });
        // Kept in the order of kCardColumns. refresh() finds a cell by its position there and
        // arrangeColumns() by the column's numeric value, so the two orders have to agree.
        _sortCells.append(cell);
    }
    column->addWidget(_headings);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain widget does not paint its palette's window colour unless this is set, and the line
    // would be invisible.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, TirColors::hairline(0.12));
    divider->setPalette(palette);
    column->addWidget(divider);

    auto *stackBox = new QWidget;
    _tableStack = new QStackedLayout(stackBox);
    _table = new QTableView;
    _table->setObjectName(u"card-panel-list"_s);
    _table->setAccessibleName(u"Cards"_s);
    _model = new CardTableModel(this, &_cache);
    _table->setModel(_model);
    _table->horizontalHeader()->hide();
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Qt's own selection is off because the panel keeps the chosen card and the marks itself, and
    // the model shows them through its background and font roles.
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setFrameShape(QFrame::NoFrame);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport width steady, so the columns and headings do
    // not shift when a filter makes the list short enough to fit.
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // step() works out scroll positions in pixels, which holds only with this mode; per-item
    // scrolling would count rows.
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setFocusPolicy(Qt::StrongFocus);
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    _table->setItemDelegate(new CellDelegate(_table));
    _table->viewport()->setAutoFillBackground(false);
    QPalette tablePalette = _table->palette();
    tablePalette.setColor(QPalette::Base, Qt::transparent);
    _table->setPalette(tablePalette);
    // Keys and resizes arrive at the table itself, mouse presses at its viewport, so both are
    // watched.
    _table->installEventFilter(this);
    _table->viewport()->installEventFilter(this);
    // For a scroll area the position comes in viewport coordinates, which is what indexAt() in
    // openMenu() expects.
    connect(_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { openMenu(at); });
    _tableStack->addWidget(_table);
    _empty = panelLabel(u"Nenhum card aqui."_s, 14, 400, TirColors::muted);
    _empty->setObjectName(u"card-panel-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    _tableStack->addWidget(_empty);
    column->addWidget(stackBox, 1);
    return part;
}

QList<CardPanelPlace> CardPanel::places() const
{
    return _cards ? cardPanelPlaces(_disciplines, *_cards->library()) : QList<CardPanelPlace>{};
}

// The marked cards that are in the current rows, in row order. An id can stay in `_marked` after
// its card has left the rows, so counts and bulk actions go by this list and not by the size of
// the set.
QList<FlashcardRef> CardPanel::markedRows() const
{
    QList<FlashcardRef> out;
    if (_marked.isEmpty())
        return out;
    for (const FlashcardRef &card : _rows) {
        if (_marked.contains(card->id))
            out.append(card);
    }
    return out;
}

void CardPanel::refreshPlaces()
{
    const QList<CardPanelPlace> places = this->places();
    // A place whose discipline or topic is gone would go on filtering while the selector reads
    // "Todas as disciplinas": the panel falls back to every discipline instead.
    if (_filter.place
        && std::ranges::none_of(places, [&](const CardPanelPlace &p) { return p.place == _filter.place; }))
        _filter.place.reset();
    // The box is filled again only when a label, a place or a depth has changed. refresh() comes
    // here for every keystroke in the search, and clearing the box each time would be wasted work.
    bool same = places.size() == _places.size();
    for (qsizetype i = 0; same && i < places.size(); ++i)
        same = places[i].label == _places[i].label && places[i].place == _places[i].place
            && places[i].depth == _places[i].depth;
    if (!same) {
        _places = places;
        const QSignalBlocker quiet(_placeBox);
        _placeBox->clear();
        for (const CardPanelPlace &p : _places) {
            // The tree is shown by indentation, three spaces for each level, so an entry of depth
            // 2 starts with six. The bold font set below is for depth 0.
            _placeBox->addItem(QString(p.depth * 3, u' ') + p.label);
            QFont font = TirFonts::text(13, p.depth == 0 ? 700 : 400);
            _placeBox->setItemData(_placeBox->count() - 1, font, Qt::FontRole);
        }
    }
    // Entry 0 stays chosen when nothing matches. A filter without a place matches the entry that
    // has none either.
    int index = 0;
    for (qsizetype i = 0; i < _places.size(); ++i) {
        if (_places[i].place == _filter.place)
            index = int(i);
    }
    const QSignalBlocker quiet(_placeBox);
    _placeBox->setCurrentIndex(index);
}

// Brings everything on screen into line with the filter, the marks and the library. It keeps an
// editor that is open for the same card, so it can run on any library change without starting the
// user's text over; reload() is the variant that rebuilds the editor.
void CardPanel::refresh()
{
    if (!_cards)
        return;
    refreshPlaces();
    const DateTime now = _cards->now();
    // Comes after refreshPlaces(), which may have reset a place that is gone; the rows would
    // otherwise be filtered by it.
    _rows = _cache.shown(_cards->library(), _disciplines, _filter, now);
    // A wide panel starts with its first row chosen so that the side pane is not empty. An id
    // chosen earlier is left alone, even if its card is no longer in the rows.
    if (_wide && !_chosenId && !_rows.isEmpty())
        _chosenId = _rows.first()->id;
    _model->reset(now, brandAccent(this), !_table->isColumnHidden(int(CardColumn::flag)),
                  devicePixelRatioF());
    _tableStack->setCurrentWidget(_rows.isEmpty() ? static_cast<QWidget *>(_empty) : _table);

    // One marked card still counts as a normal list: with 40 rows, one mark reads "40 cards" and
    // three marks read "3 de 40 selecionados". The button that clears the marks follows the same
    // limit of two.
    const QList<FlashcardRef> markedRows = this->markedRows();
    _unmark->setVisible(markedRows.size() >= 2);
    _count->setText(markedRows.size() < 2 ? cardsText(_rows.size())
                                          : QString::number(markedRows.size()) + u" de "_s
                            + QString::number(_rows.size()) + u" selecionados"_s);
    _count->setAccessibleName(_count->text());
    for (qsizetype i = 0; i < _sortCells.size(); ++i) {
        const bool sorted = _filter.sortColumn == kCardColumns[std::size_t(i)];
        // The cast holds because buildTable() puts nothing but HeadingCell objects into
        // `_sortCells`.
        static_cast<HeadingCell *>(_sortCells[i])->setSorted(sorted, sorted && _filter.descending);
    }
    refreshSide();
}

// Shows the chosen card's flags and editor, or the hint to pick a card. The editor is built anew
// only when the chosen card differs from the one it was made for.
void CardPanel::refreshSide()
{
    // Looked up in the library and not in the rows, so the pane keeps its card when a filter or
    // search hides that card from the table.
    const FlashcardRef card = _cards && _chosenId ? _cards->cardById(*_chosenId) : FlashcardRef();
    _pick->setVisible(!card);
    _sideCard->setVisible(bool(card));
    if (!card) {
        // deleteLater() takes effect back in the event loop, so the editor is hidden at once to
        // keep it from staying on screen until then.
        if (_editor) {
            _editor->hide();
            _editor->deleteLater();
        }
        _editorCardId.clear();
        return;
    }
    for (qsizetype i = 0; i < _sideFlags.size(); ++i) {
        const QSignalBlocker quiet(_sideFlags[i]);
        _sideFlags[i]->setChecked(card->flag() == kCardFlags[std::size_t(i)]);
    }
    // An editor already open for this card is left as it is, with whatever was typed into it. A
    // narrow panel builds none, since its side pane is hidden; arrange() refreshes when the panel
    // turns wide.
    if (!_args.sideEditor || (_editor && _editorCardId == card->id) || !_wide)
        return;
    if (_editor) {
        _editor->hide();
        _editor->deleteLater();
    }
    _editorCardId = card->id;
    // The callback may be called after the panel is gone, hence the weak pointer. While the panel
    // exists it reloads, which saves this editor's text if needed and puts a new editor in its
    // place.
    _editor = _args.sideEditor(card, [this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.lock())
            reload();
    });
    if (_editor) {
        auto *column = static_cast<QVBoxLayout *>(_sideCard->layout());
        // In place of the stretch that holds the room while there is no editor: the editor takes
        // the pane's height and the stretch below it none.
        column->insertWidget(1, _editor, 1);
        // On the first insert the flag row is item 0, the editor item 1 and the spacer from the
        // constructor item 2. Once set to 0, the spacer keeps that value through later
        // replacements.
        column->setStretch(2, 0);
    }
}

void CardPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Handles the table's keys, clicks and resizes from outside. Returning true keeps an event from
// the widget, as for a left press; a key that onTableKey() does not use goes on to the table, so
// paging keeps working.
bool CardPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The body is watched from before the table exists.
    if (!_table)
        return QWidget::eventFilter(watched, event);
    if (watched == _body && event->type() == QEvent::Resize) {
        arrange();
    } else if (watched == _table && event->type() == QEvent::Resize) {
        arrangeColumns();
    } else if (watched == _table && event->type() == QEvent::KeyPress) {
        return onTableKey(static_cast<QKeyEvent *>(event));
    } else if (watched == _table->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Just the left button is taken. It is consumed even below the last row, where nothing is
        // clicked, so the view never starts a selection or drag of its own. Other buttons pass,
        // and the context menu still opens.
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = _table->indexAt(mouse->position().toPoint());
            if (index.isValid() && index.row() < _rows.size())
                click(_rows[index.row()], mouse->modifiers());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CardPanel::arrange()
{
    // A resize can arrive before the constructor has built the body.
    if (!_body)
        return;
    const int w = _body->width();
    const bool wide = w >= kWideBody;
    // Crossing the width limit changes more than the layout: the first-row choice, the row
    // highlight and the side editor all depend on `_wide`. It is stored before refresh() for that
    // reason, and sizes within the same mode skip the refresh.
    const bool changed = wide != _wide;
    _wide = wide;
    _split->setVisible(wide);
    _side->setVisible(wide);
    // The table gets its share as a fixed width and the side pane fills the rest: a share of 0.4
    // in a 1000 px body gives 400 px.
    if (wide)
        _tablePart->setFixedWidth(std::max(0, int(w * _tableShare)));
    else {
        // Takes back the fixed width of the wide layout. Left in place, it would keep the table
        // from shrinking and growing with a narrow panel.
        _tablePart->setMinimumWidth(0);
        _tablePart->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (changed)
        refresh();
    arrangeColumns();
}

// Decides which columns fit, sets their widths and moves the headings over them. The order of the
// steps matters: the headings are placed from the table's positions, so those have to be final
// first.
void CardPanel::arrangeColumns()
{
    const int w = _tablePart->width();
    // As the table narrows, the columns go in this order: the deck below 540 px, the flag below
    // 440, the type below 380 and the due date below 300. The question stays at any width.
    const auto shown = [w](CardColumn c) {
        switch (c) {
        case CardColumn::card:
            return true;
        case CardColumn::flag:
            return w >= 440;
        case CardColumn::type:
            return w >= 380;
        case CardColumn::due:
            return w >= 300;
        case CardColumn::deck:
            return w >= 540;
        }
        return false;
    };
    const auto fixedWidth = [](CardColumn c) {
        return c == CardColumn::flag ? 156 : c == CardColumn::type ? 96 : c == CardColumn::due ? 112 : 0;
    };
    // The thresholds above go by the whole table part, the widths by the viewport, which is
    // narrower by the scroll bar.
    const int room = _table->viewport()->width();
    int fixed = 0;
    for (const CardColumn c : kCardColumns) {
        if (shown(c))
            fixed += fixedWidth(c);
    }
    // What the fixed columns leave is split 5 to 4 between question and deck. With every column
    // shown and a 586 px viewport, 586 - 364 = 222 px remain: the question gets 222 * 5 / 9 = 123
    // and the deck the other 99, so rounding loses no pixel. Without the deck the divisor is 5 and
    // the question takes it all.
    const int flexible = std::max(0, room - fixed);
    const int weights = shown(CardColumn::deck) ? 9 : 5;
    for (const CardColumn c : kCardColumns) {
        const int i = int(c);
        _table->setColumnHidden(i, !shown(c));
        if (c == CardColumn::card)
            _table->setColumnWidth(i, flexible * 5 / weights);
        else if (c == CardColumn::deck)
            _table->setColumnWidth(i, flexible - flexible * 5 / weights);
        else
            _table->setColumnWidth(i, fixedWidth(c));
    }
    // The model has to know, because a hidden flag column moves the mark into the question's cell.
    _model->setFlagShown(shown(CardColumn::flag));
    // The headings sit outside the table and follow it by copying each column's position and
    // width.
    for (const CardColumn c : kCardColumns) {
        QAbstractButton *cell = _sortCells[qsizetype(c)];
        cell->setVisible(shown(c));
        cell->setGeometry(_table->columnViewportPosition(int(c)), 0, _table->columnWidth(int(c)),
                          _headings->height());
    }
    // Rows keep one height, so the list never measures one.
    _rowHeight = std::clamp(int(QFontMetricsF(TirFonts::text(12)).height() * 1.45 + 12), 32, 96);
    // A font height of 15 px gives 15 * 1.45 + 12 = 33.75, cut to 33. step() multiplies row
    // numbers by the same height, so the header may not use any other; its minimum is set too for
    // that reason.
    _table->verticalHeader()->setDefaultSectionSize(_rowHeight);
    _table->verticalHeader()->setMinimumSectionSize(_rowHeight);
}

// Turns a step in pixels into a new share: half of a 1000 px body moved by 20 px becomes (500 +
// 20) / 1000 = 0.52. The limits 0.3 and 0.75 leave room for both parts, and the check before it
// avoids dividing by a zero width.
void CardPanel::dragSplitter(qreal dx)
{
    const qreal w = _body->width();
    if (w <= 0)
        return;
    _tableShare = std::clamp((_tableShare * w + dx) / w, 0.3, 0.75);
    arrange();
}

// A new filter clears the marks, since the cards they stand for may no longer be shown. Sorting
// does not come through here and keeps them.
void CardPanel::filterChanged()
{
    _marked.clear();
    refresh();
}

// The first click on a heading sorts ascending by it; another click on the same heading turns the
// order round.
void CardPanel::sortBy(CardColumn column)
{
    if (_filter.sortColumn == column)
        _filter.descending = !_filter.descending;
    else {
        _filter.sortColumn = column;
        _filter.descending = false;
    }
    refresh();
}

// --- choosing and marking

bool CardPanel::letGo()
{
    // True when there is no editor or it agrees to go. False means the editor could not let its
    // text go, and callers then give up before changing anything that would replace it.
    return !_editor || _editor->saveIfChanged();
}

// Unlike refresh(), this throws the side editor away even for the same card, so that fields
// changed from outside are read again. It does nothing in a hidden panel or when the editor will
// not let its text go.
void CardPanel::reload()
{
    if (!isVisible() || !letGo())
        return;
    if (_editor) {
        _editor->hide();
        _editor->deleteLater();
        _editor = nullptr;
    }
    // Without this refreshSide() would take the card for the one it last built an editor for.
    _editorCardId.clear();
    refresh();
}

void CardPanel::close()
{
    if (!letGo())
        return;
    if (_args.onClose)
        _args.onClose();
}

// Makes one card the current one. In a wide panel it moves to the side pane; in a narrow one it is
// handed to onEdit, and `_chosenId` stays as it was.
void CardPanel::choose(const FlashcardRef &card)
{
    _table->setFocus();
    _anchorId = card->id;
    // Choosing a single card ends a multiple selection, even when the card is the one already
    // chosen.
    if (!_marked.isEmpty()) {
        _marked.clear();
        refresh();
    }
    if (_wide) {
        // If the editor refuses, the old card stays chosen and its text stays open. The marks are
        // cleared by then in either case.
        if (_chosenId != card->id && letGo()) {
            _chosenId = card->id;
            if (_editor) {
                _editor->hide();
                _editor->deleteLater();
                _editor = nullptr;
            }
            _editorCardId.clear();
            refresh();
        }
    } else if (_args.onEdit) {
        _args.onEdit(card);
    }
}

// Ctrl or Meta toggles one mark, Shift marks a range, and a plain click chooses. With both kinds
// of modifier held, the toggle wins because it is tested first.
void CardPanel::click(const FlashcardRef &card, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        _table->setFocus();
        // The highlighted card joins the marks on the first Ctrl click, so clicking a second card
        // gives two marked cards as the user sees them. A Ctrl click on the chosen card itself
        // adds it and takes it off again, which leaves no marks.
        if (_marked.isEmpty() && _wide && _chosenId)
            _marked.insert(*_chosenId);
        if (_marked.contains(card->id))
            _marked.remove(card->id);
        else
            _marked.insert(card->id);
        _anchorId = card->id;
        refresh();
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        _table->setFocus();
        // The range starts at the card last clicked without Shift, or at the chosen one if there
        // is none. A Shift click does not move the anchor, so further ones stretch or shrink the
        // range from the same row.
        const std::optional<QString> anchor = _anchorId ? _anchorId : (_wide ? _chosenId : std::nullopt);
        const auto at = [this](const std::optional<QString> &id) -> qsizetype {
            if (!id)
                return -1;
            for (qsizetype i = 0; i < _rows.size(); ++i) {
                if (_rows[i]->id == *id)
                    return i;
            }
            return -1;
        };
        const qsizetype from = at(anchor);
        const qsizetype to = at(card->id);
        // If the anchor is no longer in the rows, there is no range to build and the click counts
        // as a plain one.
        if (from >= 0 && to >= 0) {
            _marked.clear();
            // Works in both directions: from row 5 to row 2 marks rows 2, 3, 4 and 5. The earlier
            // marks were cleared, so the range replaces them.
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                _marked.insert(_rows[i]->id);
            refresh();
            return;
        }
    }
    choose(card);
}

void CardPanel::unmark()
{
    if (_marked.isEmpty())
        return;
    _marked.clear();
    refresh();
}

// Moves the choice by `delta` rows and scrolls just far enough to show the new row.
void CardPanel::step(int delta)
{
    if (_rows.isEmpty())
        return;
    qsizetype i = -1;
    for (qsizetype k = 0; _chosenId && k < _rows.size(); ++k) {
        if (_rows[k]->id == *_chosenId)
            i = k;
    }
    // A chosen card that is not in the rows, or none at all, leads to the first row. Otherwise the
    // ends hold: in ten rows, a step down from row 9 gives 9 again and returns below.
    const qsizetype target = i < 0 ? 0 : std::clamp<qsizetype>(i + delta, 0, _rows.size() - 1);
    if (target == i)
        return;
    // A copy of the handle, because choose() can replace `_rows` through refresh().
    const FlashcardRef card = _rows[target];
    choose(card);
    // The choice did not take effect, as when the editor refuses or the panel is narrow, so the
    // list is not scrolled.
    if (_chosenId != card->id)
        return;
    // Example with 33 px rows, a 400 px viewport and the bar at 200: row 20 spans 660 to 693, past
    // the visible end at 600, so the bar moves to 693 - 400 = 293. A row that is fully visible
    // moves nothing.
    QScrollBar *bar = _table->verticalScrollBar();
    const int top = int(target) * _rowHeight;
    const int bottom = top + _rowHeight;
    const int viewport = _table->viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport)
        bar->setValue(bottom - viewport);
}

// Returns true for keys it has used up. False lets the table handle them as usual, as with a plain
// A.
bool CardPanel::onTableKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_A:
        if (!ctrl)
            return false;
        // Adds the rows now shown; cards hidden by the filter are not marked.
        for (const FlashcardRef &card : _rows)
            _marked.insert(card->id);
        refresh();
        return true;
    case Qt::Key_Escape:
        // Without marks Escape belongs to the panel, which closes.
        if (_marked.isEmpty())
            close();
        else
            unmark();
        return true;
    case Qt::Key_Down:
        step(+1);
        return true;
    case Qt::Key_Up:
        step(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A wide panel already shows the card at its side, so the key is left to the table. A
        // narrow one opens the chosen card if it is among the rows, and uses up the key even when
        // there is none.
        if (_wide)
            return false;
        for (const FlashcardRef &card : _rows) {
            if (_chosenId == card->id && _args.onEdit) {
                _args.onEdit(card);
                break;
            }
        }
        return true;
    default:
        return false;
    }
}

// Gets the keys that the focused child did not use. From here Escape closes the panel even with
// marks set, unlike Escape in the table, which clears them first.
void CardPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- menus and actions

QPixmap cardFlagMark(CardFlag flag, int size, qreal ratio)
{
    return flagPixmap(flag, size, ratio);
}

// Each pair is an action's value and its label; a pair of empty strings stands for a divider. The
// values are what menuChosen() and the functions behind it compare against.
QList<std::pair<QString, QString>> CardPanel::menuEntries(const FlashcardRef &card) const
{
    QList<std::pair<QString, QString>> out;
    const qsizetype n = markedRows().size();
    // A bulk menu needs at least two marked cards in the rows and the clicked card among them. A
    // right click on an unmarked row therefore acts on that card alone and leaves the marks.
    // openMenu() and menuChosen() repeat this test, and the three have to agree.
    const bool bulk = n >= 2 && _marked.contains(card->id);
    if (bulk)
        out.append({u"move"_s, u"Mover "_s + QString::number(n) + u" cards para..."_s});
    else {
        out.append({u"edit"_s, u"Editar"_s});
        out.append({u"move"_s, u"Mover para..."_s});
    }
    out.append({QString(), QString()});
    for (const CardFlag flag : kCardFlags)
        out.append({u"flag-"_s + nameOf(flag), flagLabel(flag)});
    // For several cards the entry is offered whatever their flags are, since some may have one and
    // others none.
    if (bulk || card->flag())
        out.append({u"flag-none"_s, u"Tirar marcador"_s});
    out.append({QString(), QString()});
    out.append({u"due"_s, u"Definir data de revisão…"_s});
    out.append({QString(), QString()});
    out.append({u"delete"_s, bulk ? u"Excluir "_s + QString::number(n) + u" cards"_s : u"Excluir card"_s});
    return out;
}

void CardPanel::openMenu(const QPoint &viewportPos)
{
    const QModelIndex index = _table->indexAt(viewportPos);
    if (!index.isValid() || index.row() >= _rows.size())
        return;
    const FlashcardRef card = _rows[index.row()];
    auto *menu = new TirMenu(this);
    menu->setObjectName(u"card-panel-menu-"_s + card->id);
    menu->setAccessibleName(u"Opções do card"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool bulk = markedRows().size() >= 2 && _marked.contains(card->id);
    for (const auto &entry : menuEntries(card)) {
        const QString value = entry.first;
        const QString &label = entry.second;
        if (value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(label);
        action->setObjectName(value.startsWith(u"flag-"_s) ? u"card-manage-"_s + value
                                                           : u"card-manage-"_s + value);
        // In a bulk menu no flag is checked, as the marked cards can differ.
        if (!bulk && value.startsWith(u"flag-"_s) && value != u"flag-none"_s) {
            action->setCheckable(true);
            action->setChecked(card->flag() && u"flag-"_s + nameOf(*card->flag()) == value);
        }
        if (value.startsWith(u"flag-"_s) && value != u"flag-none"_s) {
            // The flag's name starts after the five characters of "flag-".
            if (const auto flag = cardFlagNamed(QStringView(value).mid(5)))
                action->setIcon(QIcon(flagPixmap(*flag, 16, devicePixelRatioF())));
        }
        // The card and the value are captured by copy, since the rows may be replaced while the
        // menu is open. The task is not awaited; it runs on by itself after this handler returns.
        connect(action, &QAction::triggered, this, [this, card, value] { (void)menuChosen(card, value); });
    }
    // At the pointer, but inside the window: above the pointer near the bottom edge, and moved
    // up as far as needed when it fits neither below nor above.
    const QRect bounds(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QSize size = menu->sizeHint();
    QPoint at =
        TirMenu::placeUnder(QRect(_table->viewport()->mapToGlobal(viewportPos), QSize(1, 1)), size, bounds);
    // bottom() is the last row inside the rectangle, hence the + 1: in a window spanning 0 to 799,
    // a 300 px menu may start at 500 at most. The inner max() handles a menu taller than the
    // window, which then starts at the top edge.
    at.setY(std::clamp(at.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height())));
    menu->popup(at);
}

// Parameters are taken by value because the coroutine can be suspended in a dialog long after the
// caller's copies are gone. Whether it is a bulk action is decided now, by the marks at the time
// of the choice.
QCoro::Task<> CardPanel::menuChosen(FlashcardRef card, QString value)
{
    if (markedRows().size() >= 2 && _marked.contains(card->id)) {
        co_await manageMarked(card, value);
        co_return;
    }
    if (value == u"move"_s)
        co_await move(card, {});
    else if (value == u"edit"_s)
        choose(card);
    else
        co_await runOne(card, value);
}

// Shows the notice and wraps the undo in the panel's own concerns: it runs bare if the panel is
// gone by then, and otherwise settles the side editor before and rebuilds it after.
void CardPanel::offerUndo(const QString &message, std::function<void()> undo)
{
    const std::weak_ptr<bool> alive = _alive;
    offerFlashcardUndo(this, message, _cards, [this, alive, undo = std::move(undo)] {
        if (!alive.lock()) {
            undo();
            return;
        }
        // The side editor's text goes first; a save it makes is a later change the undo keeps.
        const FlashcardLibraryRef now = _cards->library();
        if (!letGo())
            return;
        // A different library than before means that letGo() has just saved text. Restoring the
        // older state would wipe that out, so the undo is refused with a notice.
        if (_cards->library() != now) {
            if (TirNoticeHost *host = TirNoticeHost::of(this))
                host->showNotice(kFlashcardUndoRefused);
            return;
        }
        undo();
        reload();
    });
}

// Carries out one menu action on one card. The undo for a flag or a date restores that card as it
// was, while the one for a delete restores the library from before it.
QCoro::Task<> CardPanel::runOne(FlashcardRef card, QString value)
{
    const QPointer<FlashcardController> cards = _cards;
    if (!cards)
        co_return;
    const std::weak_ptr<bool> alive = _alive;
    if (value.startsWith(u"flag-"_s)) {
        const std::optional<CardFlag> flag = cardFlagNamed(QStringView(value).mid(5));
        // The setter hands back the card as it was, which is what the undo needs; a null result
        // ends the action without a notice. The value "flag-none" has to name no flag, so that an
        // empty value arrives here and clears it.
        const FlashcardRef old = cards->setFlag(card->id, flag);
        if (!old)
            co_return;
        offerUndo(flag ? u"Marcado: "_s + flagLabel(*flag) + u"."_s : u"Marcador tirado."_s, [cards, old] {
            if (cards)
                (void)cards->restoreCard(old);
        });
    } else if (value == u"due"_s) {
        const DateTime now = cards->now();
        const std::optional<DateTime> day = co_await askReviewDate(this, card, now);
        // Checked after the wait, because the dialog may have been cancelled and the panel or the
        // controller may have been destroyed meanwhile. Nothing of `this` may be used before the
        // second check has passed.
        if (!day || !alive.lock() || !cards)
            co_return;
        const FlashcardRef old = cards->setReviewDate(card->id, *day);
        if (!old)
            co_return;
        offerUndo(u"Revisão em "_s + formatReviewDay(*day, now) + u"."_s, [cards, old] {
            if (cards)
                (void)cards->restoreCard(old);
        });
    } else if (value == u"delete"_s) {
        const FlashcardLibraryRef before = cards->deleteCard(card->id);
        // Nothing removed (the card was already gone) is not reported as a delete.
        if (!before || before->cards.size() == cards->library()->cards.size())
            co_return;
        offerUndo(u"Card excluído."_s, [cards, before] {
            if (cards)
                (void)cards->restore(before);
        });
    }
}

// Applies one action to all marked cards as a single change with a single undo. The order is: let
// the editor save, change the library, reload, then offer the undo.
QCoro::Task<> CardPanel::manageMarked(FlashcardRef card, QString value)
{
    // Taken before any wait, so a date dialog acts on the cards that were marked when it was
    // opened.
    const QList<FlashcardRef> marked = markedRows();
    if (marked.isEmpty() || !_cards)
        co_return;
    // Handled apart because move() lets the editor go itself and has its own message and undo.
    if (value == u"move"_s) {
        co_await move(card, marked);
        co_return;
    }
    // The side editor may hold text for a card that is not among the marked ones: the reload
    // after the change would start it over, so it is let go first in every case.
    if (_wide && !letGo())
        co_return;
    const QPointer<FlashcardController> cards = _cards;
    const std::weak_ptr<bool> alive = _alive;
    QSet<QString> ids;
    for (const FlashcardRef &c : marked)
        ids.insert(c->id);
    const QString n = QString::number(ids.size());
    FlashcardLibraryRef before;
    QString message;
    if (value.startsWith(u"flag-"_s)) {
        const std::optional<CardFlag> flag = cardFlagNamed(QStringView(value).mid(5));
        before = cards->setFlags(ids, flag);
        message = flag ? QString(n + u" cards marcados: "_s + flagLabel(*flag) + u"."_s)
                       : QString(u"Marcador tirado de "_s + n + u" cards."_s);
    } else if (value == u"due"_s) {
        const DateTime now = cards->now();
        const std::optional<DateTime> day = co_await askReviewDate(this, card, now);
        if (!day || !alive.lock() || !cards)
            co_return;
        // Asked a second time because the dialog was open in between, and the reload further down
        // would discard an editor with unsaved text.
        if (_wide && !letGo())
            co_return;
        before = cards->setReviewDates(ids, *day);
        message = u"Revisão de "_s + n + u" cards em "_s + formatReviewDay(*day, now) + u"."_s;
    } else if (value == u"delete"_s) {
        // The marks are dropped once the delete has gone through, as their cards no longer exist.
        // After a flag or a date change they stay, so another action can follow on the same cards.
        before = cards->deleteCards(ids);
        if (before)
            _marked.clear();
        message = n + u" cards excluídos."_s;
    } else {
        co_return;
    }
    // `before` is null when the change did not take place. The panel is checked again before its
    // members are used for the reload and the notice.
    if (!before || !alive.lock() || !isVisible())
        co_return;
    reload();
    offerUndo(message, [cards, before] {
        if (cards)
            (void)cards->restore(before);
    });
}

namespace {

// The move dialog's list: one row per place, the current one highlighted and scrolled to.
class MovePlaces final : public QScrollArea {
public:
    // Each row closes the dialog with its index into `targets`, so the caller has to look the
    // result up in the same list. Every entry needs a place, since the row's key is read from it
    // without a check.
    MovePlaces(const QList<CardPanelPlace> &targets, const CardScope &current, TirDialogRoute &route)
    {
        setObjectName(u"card-move-list"_s);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Allows 40 px for each row up to a limit of 360: five places ask for 200 px, nine or more
        // for 360 and scroll beyond that.
        setMinimumHeight(std::min<int>(360, int(targets.size()) * 40));
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const CardPanelPlace &p = targets[i];
            const bool here = p.place == current;
            auto *row = new TirButton(p.label, TirButtonKind::text);
            const QString key = p.place->disciplineId + u'|' + p.place->topicId.value_or(QString());
            row->setObjectName((here ? u"card-move-here|"_s : u"card-move-to|"_s) + key);
            row->setAccessibleName(p.label);
            row->setFont(TirFonts::text(14, p.depth == 0 ? 700 : 400));
            row->setContentsMargins(16 * p.depth + 12, 0, 12, 0);
            row->setCheckable(true);
            row->setChecked(here);
            const int index = int(i);
            QObject::connect(row, &QAbstractButton::clicked, &route, [&route, index] { route.pop(index); });
            column->addWidget(row);
            if (here)
                _here = row;
        }
        column->addStretch(1);
        setWidget(inner);
    }

protected:
    // The scrolling waits until the list is shown, because rows have no final positions and the
    // viewport no final height before that.
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        if (_here) {
            widget()->adjustSize();
            // Puts the middle of the current row 40% down the viewport. A 40 px row at y 600 in a
            // 360 px viewport gives 600 + 20 - 144 = 476. Negative results become 0, and the
            // scroll bar itself limits the other end.
            const int y = _here->y() + _here->height() / 2 - int(viewport()->height() * 0.4);
            verticalScrollBar()->setValue(std::max(0, y));
        }
    }

private:
    QPointer<QWidget> _here;
};

} // namespace

// Asks for a target, moves the cards and offers the undo. An empty list stands for the one card
// given; the highlighted place in the dialog is that card's, also when several cards are moved.
QCoro::Task<> CardPanel::move(FlashcardRef card, QList<FlashcardRef> cards)
{
    if (!_cards)
        co_return;
    if (cards.isEmpty())
        cards = {card};
    if (_wide && !letGo())
        co_return;
    QList<CardPanelPlace> targets;
    // The selector's entry without a place stands for no destination, so it is left out here.
    // MovePlaces relies on that.
    for (const CardPanelPlace &p : places()) {
        if (p.place)
            targets.append(p);
    }
    const CardScope current{card->disciplineId, card->topicId};
    const QString title =
        cards.size() == 1 ? u"Mover para"_s : u"Mover "_s + QString::number(cards.size()) + u" cards para"_s;
    // Capturing by reference works because the locals live in the coroutine's frame, which stays
    // in place while it waits for the dialog. Cancel pops no value, and an invalid result is how
    // the code below recognises it.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *list = new MovePlaces(targets, current, route);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"card-move-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *dialog = new TirAlertDialog(title, list, {cancel}, false, 420);
        dialog->setObjectName(u"card-move-dialog"_s);
        return dialog;
    };
    const QPointer<FlashcardController> controller = _cards;
    const std::weak_ptr<bool> alive = _alive;
    const QVariant chosen = co_await showTirDialog(build, this);
    if (!chosen.isValid() || !alive.lock() || !controller || !isVisible())
        co_return;
    const qsizetype index = chosen.toInt();
    if (index < 0 || index >= targets.size())
        co_return;
    const CardPanelPlace target = targets[index];
    const FlashcardLibraryRef before = controller->moveCards(cards, *target.place);
    if (!before)
        co_return;
    // Cloze and mask cards move with their whole group, so the count is of the cards that moved.
    QHash<QString, CardScope> was;
    for (const FlashcardRef &c : before->cards)
        was.insert(c->id, CardScope{c->disciplineId, c->topicId});
    // Found by comparing each card's place before and after: if one card of a group of three is
    // picked and all three move, this gives 3. Cards that were not in the earlier library are not
    // counted.
    qsizetype moved = 0;
    for (const FlashcardRef &c : controller->library()->cards) {
        const auto it = was.constFind(c->id);
        if (it != was.cend() && *it != CardScope{c->disciplineId, c->topicId})
            ++moved;
    }
    _marked.clear();
    reload();
    offerUndo((moved == 1 ? u"Card movido"_s : QString::number(moved) + u" cards movidos"_s) + u" para "_s
                  + target.label + u"."_s,
              [controller, before] {
                  if (controller)
                      (void)controller->restore(before);
              });
}

// --- the review-date dialog

namespace {

// One quick choice: the end of its chip's object name, the text on it and the day it sets.
struct DueChoice {
    QString key;
    QString label;
    DateTime day;
};

// The quick choices, the calendar and the summary; the chosen day lives here until it closes.
class ReviewDateEditor final : public QWidget {
public:
    // `chosen` has to be the start of a local day. The chips are matched by comparing exact times,
    // and a time within the day would leave even the right chip unchecked.
    ReviewDateEditor(DateTime chosen, const DateTime &now)
        : _now(now)
        , _today(startOfLocalDay(now))
        , _chosen(chosen)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const QList<DueChoice> choices{
            {u"today"_s, u"Hoje"_s, _today},
            {u"tomorrow"_s, u"Amanhã"_s, addLocalDays(_today, 1)},
            {u"three"_s, u"Em 3 dias"_s, addLocalDays(_today, 3)},
            {u"week"_s, u"Em 1 semana"_s, addLocalDays(_today, 7)},
            {u"month"_s, u"Em 1 mês"_s, nextLocalMonth(_today)},
        };
        auto *wrap = new QWidget;
        auto *grid = new QGridLayout(wrap);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        for (qsizetype i = 0; i < choices.size(); ++i) {
            const DueChoice &choice = choices[i];
            auto *chip = new Chip(u"card-due-"_s + choice.key, choice.label, std::nullopt);
            const DateTime day = choice.day;
            connect(chip, &QAbstractButton::clicked, this, [this, day] { setChosen(day); });
            _chips.append({chip, day});
            // Three chips to a line: the fifth, i = 4, lands in row 1, column 1.
            grid->addWidget(chip, int(i / 3), int(i % 3));
        }
        column->addWidget(wrap);
        const QDate today = _today.toLocal().date();
        // Today is the earliest date and the same day ten years on the latest.
        _calendar = new DatePickerCalendar(_chosen.toLocal().date(), today, today.addYears(10), today);
        _calendar->setObjectName(u"card-due-calendar"_s);
        connect(_calendar, &DatePickerCalendar::selectedDateChanged, this,
                [this](QDate date) { setChosen(DateTime::startOfDay(date)); });
        column->addWidget(_calendar, 0, Qt::AlignHCenter);
        _summary = panelLabel(QString(), 13, 400, TirColors::muted);
        _summary->setObjectName(u"card-due-summary"_s);
        column->addWidget(_summary);
        setChosen(_chosen);
    }

    [[nodiscard]] const DateTime &chosen() const { return _chosen; }

private:
    // The chips and the calendar both come here, and each is brought into line with the other. A
    // day without a quick choice leaves all chips unchecked.
    void setChosen(const DateTime &day)
    {
        _chosen = day;
        for (const auto &[chip, chipDay] : _chips) {
            // A click has already flipped the chip's own state, so clicking the chosen chip would
            // turn it off; this sets it again from the day. The signals are held back because the
            // change comes from code.
            const QSignalBlocker quiet(chip);
            chip->setChecked(chipDay == day);
        }
        // Held back too, since the calendar's signal would otherwise call this method again.
        if (_calendar->selectedDate() != day.toLocal().date()) {
            const QSignalBlocker quiet(_calendar);
            _calendar->setSelectedDate(day.toLocal().date());
        }
        _summary->setText(u"O card volta "_s + formatReviewDay(day, _now) + u"."_s);
        _summary->setAccessibleName(_summary->text());
    }

    DateTime _now;
    DateTime _today;
    DateTime _chosen;
    QList<std::pair<QAbstractButton *, DateTime>> _chips;
    DatePickerCalendar *_calendar = nullptr;
    QLabel *_summary = nullptr;
};

} // namespace

// Returns the start of the chosen day, or nothing when the dialog is closed without a choice. It
// changes no card itself, so callers apply the date and check that their own objects still exist.
QCoro::Task<std::optional<DateTime>> askReviewDate(QWidget *context, FlashcardRef card, DateTime now)
{
    const DateTime today = startOfLocalDay(now);
    // The due date of a card with memory comes first; a card without it falls back to its
    // notBefore() date, if it has one.
    std::optional<DateTime> current;
    if (card->memory)
        current = card->memory->due;
    else if (card->notBefore())
        current = card->notBefore();
    DateTime chosen = today;
    // A date in the past cannot be picked, so an overdue card opens on today. One due in five days
    // at 14:00 opens on the start of that day, the form the chips compare against.
    if (current && startOfLocalDay(*current) >= today)
        chosen = startOfLocalDay(*current);
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *editor = new ReviewDateEditor(chosen, now);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(editor);
        // Asks for the editor's own height up to 480 px; anything taller scrolls inside the
        // dialog.
        scroll->setMinimumHeight(std::min(editor->sizeHint().height(), 480));
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"card-due-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *save = new TirButton(u"Definir"_s, TirButtonKind::filled);
        save->setObjectName(u"card-due-save"_s);
        save->setAccessibleName(save->text());
        // The day is read when the button is pressed, not when the dialog is built, and travels as
        // a whole number of microseconds that fromUs() turns back below.
        QObject::connect(save, &QAbstractButton::clicked, &route,
                         [&route, editor] { route.pop(QVariant::fromValue(editor->chosen().us())); });
        auto *dialog = new TirAlertDialog(u"Data de revisão"_s, scroll, {cancel, save}, false, 360);
        dialog->setObjectName(u"card-due-dialog"_s);
        return dialog;
    };
    const QVariant result = co_await showTirDialog(build, context);
    // The type is tested because converting the empty result of a cancel would give 0, which looks
    // like a real time.
    if (result.typeId() != QMetaType::LongLong)
        co_return std::nullopt;
    co_return DateTime::fromUs(result.toLongLong());
}

} // namespace tirven
