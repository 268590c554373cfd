#include "ui/pages/flashcards/flashcards_page.h"

#include "application/flashcards/flashcard_controller.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/page_area.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/suspended_divider.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/kit/wrap_row.h"
#include "ui/pages/flashcards/card_manage.h"
#include "ui/pages/flashcards/flashcard_card_list.h"
#include "ui/pages/flashcards/flashcard_dialogs.h"
#include "ui/pages/flashcards/flashcard_export.h"
#include "ui/pages/flashcards/flashcard_import_dialog.h"
#include "ui/pages/flashcards/flashcard_page_icons.h"
#include "ui/pages/flashcards/flashcard_tree.h"
#include "ui/pages/flashcards/flashcard_undo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The tree list keeps this much height however much the card needs under it: three rows.
constexpr int kTreeListFloor = 3 * 32;

QLabel *pageLabel(const QString &text, qreal size, int weight, QRgb color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    return label;
}

// A line of text cut with an ellipsis at whatever width it gets, the whole text in its tooltip and
// for assistive technology.
class ElidedLine final : public QLabel {
public:
    explicit ElidedLine(QString text)
        : _full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(_full);
        setAccessibleName(_full);
        setText(_full);
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide()
    {
        const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width());
        if (shown != text())
            setText(shown);
    }

    QString _full;
};

TirButton *textButton(const QString &text, FlashcardPageGlyph glyph, const QString &key)
{
    auto *button = new TirButton(text, TirButtonKind::text);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setLeadingIcon(new FlashcardPageIcon(glyph));
    return button;
}

// An 8 px dot in a colour of the counts.
class LegendDot final : public QWidget {
public:
    explicit LegendDot(QRgb color)
        : _color(QColor::fromRgba(color))
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

QWidget *legendItem(const QString &label, QRgb color)
{
    auto *item = new QWidget;
    auto *line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new LegendDot(color), 0, Qt::AlignVCenter);
    line->addWidget(pageLabel(label, 12, 400, TirColors::muted));
    return item;
}

QString cardsCount(qint64 n, const QString &one, const QString &many)
{
    return n == 1 ? one : QString::number(n) + many;
}

void offerUndo(QWidget *page, const QString &message, FlashcardController *controller,
               FlashcardLibraryRef before)
{
    const QPointer<FlashcardController> cards(controller);
    offerFlashcardUndo(page, message, controller, [cards, before = std::move(before)] {
        if (cards)
            (void)cards->restore(before);
    });
}

} // namespace

// The parts of the tree card that live as long as the tree is shown: the filter field keeps its
// text, cursor and focus while the rows under it change, and a row stays while its node, counts,
// selection and expansion stay, so a keystroke in the filter builds only the rows it brings in.
struct FlashcardsPage::TreeRow {
    /** The row's menu, which holds its drop target, the drag of a topic row, and the row. */
    SessionContextMenu *holder = nullptr;
    CardTreeRow *row = nullptr;
};

struct FlashcardsPage::Tree {
    using Row = TreeRow;

    QWidget *card = nullptr;
    QWidget *header = nullptr;
    QLineEdit *filter = nullptr;
    TirIconButton *search = nullptr;
    TirGhostToggle *ghost = nullptr;
    QScrollArea *scroll = nullptr;
    QVBoxLayout *list = nullptr;
    QLabel *none = nullptr;
    QWidget *divider = nullptr;
    /** The rows shown now, by their node keys. */
    QHash<QString, Row> rows;
    /** The rows' holders in the order the list shows them, as Tab was last told. */
    QList<QWidget *> shownOrder;
    QVBoxLayout *below = nullptr;
    /** What stands under the list: the place actions, then the legend with the transfer. */
    QWidget *belowBox = nullptr;
    QWidget *legendLine = nullptr;
    QWidget *actions = nullptr;
    /** The place, title and line of what is left today that `actions` shows. */
    QString actionsShow;
    TirIconButton *transfer = nullptr;
};

FlashcardsPage::FlashcardsPage(FlashcardsPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _cards(_args.cards)
    , _error(new QLabel)
    , _box(new QWidget)
    , _boxLayout(new QVBoxLayout(_box))
{
    setObjectName(u"page-flashcards"_s);
    // What the page shows is sized from the page's own width (arrange): that size must not hold
    // the page at its width when the window narrows, or it would never be told the new one.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *limitIcon = new FlashcardPageIcon(FlashcardPageGlyph::tune);
    _limit = new TirIconButton(limitIcon);
    _limit->setObjectName(u"cards-limit"_s);
    connect(_limit, &QAbstractButton::clicked, this, [this] { (void)showNewCardLimitDialog(this, _cards); });
    _heading = new PageHeading(u"Flashcards"_s, QString(), _limit);
    column->addWidget(_heading);

    _error->setObjectName(u"flashcards-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setContentsMargins(12, 12, 12, 12);
    _error->setFont(TirFonts::text(14));
    setTextColor(_error, QColor::fromRgba(TirColors::lightInk));
    auto *banner = new QFrame;
    banner->setObjectName(u"cards-banner"_s);
    banner->setStyleSheet(u"QFrame#cards-banner { background: #532D2D; border-radius: 12px; }"_s);
    auto *bannerLine = new QVBoxLayout(banner);
    bannerLine->setContentsMargins(0, 0, 0, 0);
    bannerLine->addWidget(_error);
    banner->hide();
    column->addWidget(banner);
    column->addSpacing(0);

    _boxLayout->setContentsMargins(0, 0, 0, 0);
    _boxLayout->setSpacing(0);
    _box->setObjectName(u"cards-content"_s);
    column->addWidget(_box, 1);

    if (_args.readStudy)
        _study = _args.readStudy();
    _lastSignature = signature();
    if (_args.study)
        _studyListener = _args.study->addListener([this] { studyChanged(); });
    if (_cards) {
        _cardsListener = _cards->addListener([this] { cardsChanged(); });
        takeReviewRequest();
    }
    rebuild();
    // What depends on the time of day (the counts of the tree) is drawn again every minute, but
    // not while the page is hidden or a review or the editor is open.
    Clock &clock = _args.clock ? *_args.clock : systemClock();
    _refresh = clock.periodic(60'000, [this] {
        if (isVisible() && !_studying && !_editing)
            rebuild();
    });
}

FlashcardsPage::~FlashcardsPage()
{
    if (_args.study)
        _args.study->removeListener(_studyListener);
    if (_cards)
        _cards->removeListener(_cardsListener);
}

// --- state

QString FlashcardsPage::signature() const
{
    QStringList items;
    for (const FlashcardsPageDiscipline &d : _study.disciplines)
        items.append(d.id + u'|' + d.name + u'|' + QString::number(d.color));
    QStringList session(_study.sessionIds.cbegin(), _study.sessionIds.cend());
    std::sort(session.begin(), session.end());
    items.append(session.join(u','));
    return items.join(u';');
}

QList<FlashcardsPageDiscipline>
FlashcardsPage::shownDisciplines(bool sessionOnly, QList<FlashcardsPageDiscipline> *others) const
{
    QHash<QString, FlashcardsPageDiscipline> byId;
    for (const FlashcardsPageDiscipline &d : _study.disciplines)
        byId.insert(d.id, d);
    QList<FlashcardsPageDiscipline> first;
    QList<FlashcardsPageDiscipline> second;
    for (const QString &id : _study.sortedIds) {
        const auto it = byId.constFind(id);
        if (it == byId.cend())
            continue;
        if (_study.sessionIds.contains(id))
            first.append(*it);
        else if (!sessionOnly)
            second.append(*it);
    }
    if (others)
        *others = second;
    else
        first.append(second);
    return first;
}

std::optional<CardScope> FlashcardsPage::placeFor(bool sessionOnly) const
{
    const QList<FlashcardsPageDiscipline> shown = shownDisciplines(sessionOnly, nullptr);
    if (shown.isEmpty())
        return std::nullopt;
    const CardScope first{.disciplineId = shown.first().id, .topicId = std::nullopt};
    if (!_selectedPlace || !_cards)
        return first;
    const CardScope &selected = *_selectedPlace;
    const bool isShown = std::any_of(shown.cbegin(), shown.cend(), [&](const FlashcardsPageDiscipline &d) {
        return d.id == selected.disciplineId;
    });
    if (!isShown)
        return first;
    if (!selected.topicId)
        return selected;
    const QList<FlashcardTopicRef> &topics = _cards->library()->topics;
    const auto topic = std::find_if(topics.cbegin(), topics.cend(),
                                    [&](const FlashcardTopicRef &t) { return t->id == *selected.topicId; });
    if (topic == topics.cend())
        return first;
    // A topic that now lies in another discipline (a move, then its undo) is no place of this one:
    // new cards and topics would land across disciplines, which the library file refuses.
    if ((*topic)->disciplineId != selected.disciplineId)
        return CardScope{.disciplineId = selected.disciplineId, .topicId = std::nullopt};
    return selected;
}

std::optional<CardScope> FlashcardsPage::place() const
{
    return placeFor(_sessionOnly);
}

QString FlashcardsPage::title(const CardScope &place) const
{
    QString name;
    for (const FlashcardsPageDiscipline &d : _study.disciplines) {
        if (d.id == place.disciplineId) {
            name = d.name;
            break;
        }
    }
    if (place.topicId && _cards)
        name += u" > "_s + _cards->topicPath(place.topicId);
    return name;
}

void FlashcardsPage::studyChanged()
{
    if (_args.readStudy)
        _study = _args.readStudy();
    const QString now = signature();
    if (now == _lastSignature)
        return;
    _lastSignature = now;
    rebuild();
}

void FlashcardsPage::cardsChanged()
{
    if (!_cards)
        return;
    takeReviewRequest();
    rebuild();
}

void FlashcardsPage::takeReviewRequest()
{
    if (!_cards || !_cards->reviewRequest())
        return;
    // The editor, and the card manager's side editor, may hold unsaved text: the editor closes
    // first, asking when it must, and then the manager, saving what its side editor changed. The
    // request waits for those closes and stays pending while the student keeps writing.
    QWidget *editor = _editing ? overlayLayer(u"editor|"_s) : nullptr;
    QWidget *manager = !editor && _managing ? overlayLayer(u"card-panel"_s) : nullptr;
    QWidget *layer = editor ? editor : manager;
    const std::function<void(QWidget *)> &closeLayer =
        editor ? _args.overlays.closeEditor : _args.overlays.closeManager;
    if (layer && closeLayer) {
        const quint64 serial = _cards->reviewRequestSerial();
        if (_reviewAsked != serial || _reviewAskedOf != layer) {
            _reviewAsked = serial;
            _reviewAskedOf = layer;
            closeLayer(layer);
        }
        return;
    }
    open(*_cards->takeReviewRequest());
    _editing.reset();
    _managing = false;
}

QWidget *FlashcardsPage::overlayLayer(const QString &keyPrefix) const
{
    if (_shown != u"overlays"_s || !_content)
        return nullptr;
    auto *layers = qobject_cast<QStackedLayout *>(_content->layout());
    for (int i = 0; layers && i < layers->count(); ++i) {
        QWidget *layer = layers->widget(i);
        if (layer->property("overlay").toString().startsWith(keyPrefix))
            return layer;
    }
    return nullptr;
}

void FlashcardsPage::open(const CardScope &place)
{
    _selectedPlace = place;
    if (_args.overlays.review && _cards && !_cards->cardsIn(place).isEmpty())
        _studying = place;
    else
        _studying.reset();
}

void FlashcardsPage::closeOverlays()
{
    _studying.reset();
    _managing = false;
    _editing.reset();
    rebuild();
}

void FlashcardsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The room comes from the page area, which learns its height after the page was resized:
    // the page is arranged again when it changes. Qt drops a duplicate unique connection.
    if (PageArea *area = PageArea::of(this))
        connect(area, &PageArea::heightChanged, this, &FlashcardsPage::arrange, Qt::UniqueConnection);
    arrange();
}

void FlashcardsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// --- building

void FlashcardsPage::refreshHeading()
{
    const bool onTree = !_studying && !_editing && !_managing && _cards;
    _limit->setVisible(onTree);
    if (_cards) {
        const std::optional<qint64> limit = _cards->library()->newPerDay;
        const QString tip = limit
            ? u"Limite diário de cards novos ("_s + QString::number(*limit) + u" por dia)"_s
            : u"Limite diário de cards novos (sem limite)"_s;
        _limit->setToolTip(tip);
        _limit->setAccessibleName(tip);
    }
    std::optional<QString> error;
    QString key;
    if (_cards) {
        // A load error blocks saving and stands until a backup is applied: it is the one to read.
        if (_cards->loadError()) {
            error = _cards->loadError();
            key = u"cards-load-error"_s;
        } else if (_cards->saveError()) {
            error = _cards->saveError();
            key = u"cards-save-error"_s;
        } else if (_cards->loadNotice()) {
            error = _cards->loadNotice();
            key = u"cards-load-notice"_s;
        }
    }
    QWidget *banner = _error->parentWidget();
    banner->setProperty("key", key);
    banner->setAccessibleName(key);
    _error->setText(error.value_or(QString()));
    _error->setAccessibleName(error.value_or(QString()));
    banner->setVisible(error.has_value());
    if (auto *column = qobject_cast<QVBoxLayout *>(layout())) {
        // The 16 px under the banner, only while it shows.
        if (QLayoutItem *gap = column->itemAt(2); gap && gap->spacerItem()) {
            gap->spacerItem()->changeSize(0, error ? 16 : 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
            column->invalidate();
        }
    }
}

void FlashcardsPage::rebuild()
{
    ++_rebuilds;
    refreshHeading();
    buildContent();
    arrange();
}

void FlashcardsPage::place(QWidget *content, bool fillsRoom)
{
    if (_content == content)
        return;
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    _fillsRoom = fillsRoom;
    if (content) {
        // Content that fills the room takes the page's width from the layout: a fixed width would
        // hold the page at the width of a wider layout when the window narrows.
        _boxLayout->addWidget(content, 0, fillsRoom ? Qt::AlignTop : Qt::AlignTop | Qt::AlignHCenter);
        content->show();
    }
}

void FlashcardsPage::buildContent()
{
    QString kind;
    if (!_cards)
        kind = u"none"_s;
    else if (_studying || (_managing && place() && _args.overlays.manager)
             || (_editing && _args.overlays.editor))
        kind = u"overlays"_s;
    else if (!_study.disciplines.isEmpty())
        kind = u"tree"_s;
    else
        kind = u"empty"_s;

    if (kind == u"tree"_s && _shown == kind) {
        fillTree();
        return;
    }
    if (kind == u"overlays"_s) {
        if (_shown != kind) {
            _tree.reset();
            _shown = kind;
            auto *stack = new QWidget;
            stack->setObjectName(u"cards-overlays"_s);
            new QStackedLayout(stack);
            place(stack, true);
        }
        fillOverlays();
        return;
    }
    if (kind == _shown)
        return;
    _shown = kind;
    _tree.reset();
    if (kind == u"none"_s) {
        auto *blank = new QWidget;
        blank->setObjectName(u"flashcards-empty-page"_s);
        place(blank, false);
    } else if (kind == u"empty"_s) {
        auto *import = new TirButton(u"Importar cards"_s, TirButtonKind::filled);
        import->setObjectName(u"cards-import-empty"_s);
        import->setAccessibleName(import->text());
        import->setLeadingIcon(new FlashcardPageIcon(FlashcardPageGlyph::download));
        connect(import, &QAbstractButton::clicked, this, [this] { (void)importCards(std::nullopt); });
        auto *empty = new EmptyState(
            u"Seus flashcards"_s,
            u"Crie uma disciplina nas Sessões, ou importe cards com #DISCIPLINA no texto."_s, import);
        empty->setObjectName(u"cards-empty"_s);
        place(empty, false);
    } else {
        place(buildTree(), false);
        fillTree();
    }
}

QString FlashcardsPage::placeKey(const CardScope &place)
{
    return place.disciplineId + u'|' + place.topicId.value_or(QString());
}

void FlashcardsPage::fillOverlays()
{
    // The review at the bottom, the manager over it, the editor over both. A layer lives as long
    // as its identity (its place, its card) stays; only the top one is shown, and a covered one
    // keeps its state until the one over it closes.
    auto *layers = static_cast<QStackedLayout *>(_content->layout());
    const FlashcardsOverlays &o = _args.overlays;
    const auto onEdit = [this](const FlashcardRef &card) {
        if (!card)
            return;
        _editing = FlashcardsEditing{card, CardScope{card->disciplineId, card->topicId}};
        rebuild();
    };
    struct Wanted {
        QString key;
        std::function<QWidget *()> build;
    };
    QList<Wanted> wanted;
    if (_studying && o.review) {
        const CardScope studied = *_studying;
        wanted.append(
            {u"review|"_s + placeKey(studied), [this, studied, onEdit, &o] {
                 return o.review(FlashcardsOverlayArgs{
                     .place = studied,
                     .title = title(studied),
                     .card = {},
                     .onClose = [this] { closeOverlays(); },
                     // Only the screens the page can open: the review disables the rest.
                     .onManage = o.manager ? std::function<void()>([this] {
                         _managing = true;
                         rebuild();
                     })
                                           : nullptr,
                     .onAdd = o.editor ? std::function<void(const CardScope &)>([this](const CardScope &p) {
                         _editing = FlashcardsEditing{{}, p};
                         rebuild();
                     })
                                       : nullptr,
                     .onEdit = o.editor ? std::function<void(const FlashcardRef &)>(onEdit) : nullptr,
                 });
             }});
    }
    const std::optional<CardScope> managed =
        _studying ? std::optional<CardScope>(CardScope{_studying->disciplineId, std::nullopt}) : place();
    if (_managing && managed && o.manager) {
        const CardScope where = *managed;
        const QString key = _studying ? u"card-panel|"_s + placeKey(*_studying) : u"card-panel-tree"_s;
        wanted.append({key, [this, where, onEdit, &o] {
                           return o.manager(FlashcardsOverlayArgs{
                               .place = where,
                               .title = title(where),
                               .card = {},
                               .onClose =
                                   [this] {
                                       _managing = false;
                                       // A review the sidebar asked for while the manager was open.
                                       takeReviewRequest();
                                       rebuild();
                                   },
                               .onManage = {},
                               .onAdd = {},
                               .onEdit = onEdit,
                           });
                       }});
    }
    if (_editing && o.editor) {
        const FlashcardsEditing target = *_editing;
        wanted.append(
            {u"editor|"_s + (target.card ? target.card->id : QString()) + u'|' + placeKey(target.place),
             [this, target, &o] {
                 return o.editor(FlashcardsOverlayArgs{
                     .place = target.place,
                     .title = title(target.place),
                     .card = target.card,
                     .onClose =
                         [this] {
                             _editing.reset();
                             // A review the sidebar asked for while the editor was open.
                             takeReviewRequest();
                             rebuild();
                         },
                     .onManage = {},
                     .onAdd = {},
                     .onEdit = {},
                 });
             }});
    }
    // Layers whose identity is no longer wanted go, together with everything over them.
    for (int i = 0; i < layers->count(); ++i) {
        QWidget *layer = layers->widget(i);
        if (i >= wanted.size() || layer->property("overlay").toString() != wanted[i].key) {
            while (layers->count() > i) {
                QWidget *gone = layers->widget(layers->count() - 1);
                layers->removeWidget(gone);
                gone->hide();
                gone->deleteLater();
            }
            break;
        }
    }
    for (qsizetype i = layers->count(); i < wanted.size(); ++i) {
        QWidget *layer = wanted[i].build();
        layer->setProperty("overlay", wanted[i].key);
        layers->addWidget(layer);
    }
    if (layers->count() > 0)
        layers->setCurrentIndex(layers->count() - 1);
}

TirIconButton *FlashcardsPage::searchButton(bool open)
{
    auto *button = new TirIconButton(new TirFormIcon(open ? TirFormGlyph::close : TirFormGlyph::search));
    button->setObjectName(u"cards-tree-search"_s);
    const QString tip = open ? u"Fechar filtro"_s : u"Filtrar"_s;
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    connect(button, &QAbstractButton::clicked, this, [this] {
        _filtering = !_filtering;
        if (!_filtering)
            _filter.clear();
        rebuild();
        if (_filtering && _tree)
            _tree->filter->setFocus();
    });
    return button;
}

QWidget *FlashcardsPage::buildTree()
{
    _tree = std::make_unique<Tree>();
    Tree &t = *_tree;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    t.header = new QWidget;
    auto *header = new QHBoxLayout(t.header);
    header->setContentsMargins(0, 0, 0, 8);
    header->setSpacing(4);
    QLabel *label = pageLabel(u"DISCIPLINAS"_s, 12, 700, TirColors::muted);
    header->addWidget(label);
    t.filter = new QLineEdit;
    t.filter->setObjectName(u"cards-tree-filter"_s);
    t.filter->setAccessibleName(u"Filtrar"_s);
    t.filter->setPlaceholderText(u"Filtrar"_s);
    t.filter->setFont(TirFonts::text(14));
    makeKitField(t.filter, kitFieldLook(this));
    t.filter->hide();
    connect(t.filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        _filter = text;
        rebuild();
    });
    header->addWidget(t.filter, 1);
    header->addStretch(0);
    t.search = searchButton(false);
    header->addWidget(t.search);
    t.ghost = new TirGhostToggle(_sessionOnly, QString(), [this] {
        _sessionOnly = !_sessionOnly;
        _selectedPlace = placeFor(_sessionOnly);
        rebuild();
    });
    t.ghost->setObjectName(u"cards-session-ghost"_s);
    header->addWidget(t.ghost);
    column->addWidget(t.header);

    t.scroll = new QScrollArea;
    t.scroll->setObjectName(u"cards-tree-scroll"_s);
    t.scroll->setWidgetResizable(true);
    t.scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the focus themselves; the list brings the focused one into view.
    t.scroll->setFocusPolicy(Qt::NoFocus);
    // The list gives up its height to what stands under it, but keeps a few rows in view.
    t.scroll->setMinimumHeight(kTreeListFloor);
    t.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    makeThinScrollBar(t.scroll->verticalScrollBar());
    t.scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget;
    rows->setObjectName(u"cards-tree-rows"_s);
    t.list = new QVBoxLayout(rows);
    t.list->setContentsMargins(0, 0, 12, 0);
    t.list->setSpacing(0);
    t.scroll->setWidget(rows);
    // The scroll area turns its content's background on: the rows stand on the card instead.
    rows->setAutoFillBackground(false);
    column->addWidget(t.scroll, 1);

    auto *below = new QWidget;
    t.belowBox = below;
    t.below = new QVBoxLayout(below);
    t.below->setContentsMargins(0, 0, 0, 0);
    t.below->setSpacing(0);
    column->addWidget(below);

    auto *legendLine = new QWidget;
    t.legendLine = legendLine;
    auto *legend = new QHBoxLayout(legendLine);
    legend->setContentsMargins(0, 12, 0, 0);
    legend->setSpacing(0);
    auto *items = new WrapRow(16, 16);
    items->add(legendItem(u"Novos"_s, CardCountColors::fresh));
    items->add(legendItem(u"Aprendendo"_s, CardCountColors::learning));
    items->add(legendItem(u"Para revisar"_s, CardCountColors::review));
    legend->addWidget(items, 1, Qt::AlignVCenter);
    t.transfer = new TirIconButton(new FlashcardPageIcon(FlashcardPageGlyph::transfer));
    t.transfer->setObjectName(u"cards-transfer"_s);
    t.transfer->setToolTip(u"Importar ou exportar cards"_s);
    t.transfer->setAccessibleName(u"Importar ou exportar cards"_s);
    connect(t.transfer, &QAbstractButton::clicked, this, [this] {
        if (!_tree || !_cards)
            return;
        auto *menu = new TirMenu(_tree->transfer);
        menu->setObjectName(u"cards-transfer-menu"_s);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const qreal ratio = devicePixelRatioF();
        QAction *import =
            menu->addAction(flashcardPageMenuIcon(FlashcardPageGlyph::download, ratio), u"Importar cards"_s);
        import->setObjectName(u"cards-import"_s);
        connect(import, &QAction::triggered, this, [this] { (void)importCards(std::nullopt); });
        QAction *exporting = menu->addAction(flashcardPageMenuIcon(FlashcardPageGlyph::upload, ratio),
                                             u"Exportar cards em texto"_s);
        exporting->setObjectName(u"cards-export"_s);
        exporting->setEnabled(!_cards->library()->cards.isEmpty() && !_cards->loadError());
        connect(exporting, &QAction::triggered, this, [this] { (void)exportCards(); });
        menu->popupUnder(_tree->transfer);
    });
    legend->addWidget(t.transfer, 0, Qt::AlignVCenter);
    column->addWidget(legendLine);

    t.card = new StudySideCard(inner, StudySideCardArgs{.glass = true});
    t.card->setObjectName(u"cards-tree"_s);
    return t.card;
}

void FlashcardsPage::fillTree()
{
    if (!_tree || !_cards)
        return;
    Tree &t = *_tree;
    // The header's controls follow the filter and the ghost.
    t.filter->setVisible(_filtering);
    {
        const QSignalBlocker quiet(t.filter);
        if (t.filter->text() != _filter)
            t.filter->setText(_filter);
    }
    bool built = false;
    if (static_cast<TirFormIcon *>(t.search->icon())->glyph()
        != (_filtering ? TirFormGlyph::close : TirFormGlyph::search)) {
        TirIconButton *next = searchButton(_filtering);
        delete t.header->layout()->replaceWidget(t.search, next);
        t.search->deleteLater();
        t.search = next;
        built = true;
    }
    t.ghost->setValue(_sessionOnly);
    const QString ghostTip =
        _sessionOnly ? u"Mostrar disciplinas sem sessão"_s : u"Esconder disciplinas sem sessão"_s;
    t.ghost->setToolTip(ghostTip);
    t.ghost->setAccessibleName(ghostTip);
    t.transfer->setEnabled(!_exporting);

    const CardOverview overview = _cards->overview();
    QList<FlashcardsPageDiscipline> others;
    const QList<FlashcardsPageDiscipline> first = shownDisciplines(_sessionOnly, &others);
    const auto asTree = [](const QList<FlashcardsPageDiscipline> &list) {
        QList<CardTreeDiscipline> out;
        out.reserve(list.size());
        for (const FlashcardsPageDiscipline &d : list)
            out.append(CardTreeDiscipline{d.id, d.name});
        return out;
    };
    const QString filter = _filtering ? _filter : QString();
    const QList<FlashcardTopicRef> &topics = _cards->library()->topics;
    const QList<CardTreeNode> firstRows = cardTreeRows(asTree(first), topics, _expanded, filter);
    const QList<CardTreeNode> otherRows = cardTreeRows(asTree(others), topics, _expanded, filter);
    const std::optional<CardScope> current = place();

    // A row whose node, counts, selection and expansion are as before stays; the others are built.
    // A row that goes may be running the very handler that asked for this fill: it is deleted
    // later, and the keyboard focus it held moves to the row that takes its place.
    QHash<QString, Tree::Row> before = std::exchange(t.rows, {});
    QWidget *focused = QApplication::focusWidget();
    QWidget *refocus = nullptr;
    QList<QWidget *> order;
    const auto rowFor = [&](const CardTreeNode &node) {
        const QString key = node.key();
        const CardCounts counts = overview.of(node.place);
        const bool selected = current == node.place;
        const bool expanded = _filtering || _expanded.contains(key);
        if (const auto old = before.constFind(key); old != before.cend()) {
            const CardTreeRow *kept = old->row;
            if (key != _turning && kept->node() == node && kept->counts() == counts
                && kept->selected() == selected && kept->expanded() == expanded) {
                t.rows.insert(key, *old);
                order.append(old->holder);
                before.erase(old);
                return;
            }
        }
        Tree::Row made = buildRow(node, counts, selected, expanded);
        if (const auto old = before.constFind(key);
            old != before.cend() && focused && old->holder->isAncestorOf(focused)) {
            const bool onToggle = old->row->toggle() && old->row->toggle() == focused;
            refocus = onToggle && made.row->toggle() ? static_cast<QWidget *>(made.row->toggle()) : made.row;
        }
        built = true;
        t.rows.insert(key, made);
        order.append(made.holder);
    };
    for (const CardTreeNode &node : firstRows)
        rowFor(node);
    const qsizetype firstCount = order.size();
    for (const CardTreeNode &node : otherRows)
        rowFor(node);
    for (const Tree::Row &gone : std::as_const(before)) {
        gone.holder->hide();
        gone.holder->deleteLater();
    }

    // The list is laid out again in the order of the rows, with its line when nothing shows and
    // the divider above the disciplines outside the queue.
    while (QLayoutItem *item = t.list->takeAt(0))
        delete item;
    if (firstRows.isEmpty() && otherRows.isEmpty()) {
        const bool noneShown = _sessionOnly && first.isEmpty();
        if (!t.none) {
            t.none = pageLabel(QString(), 14, 400, TirColors::muted);
            t.none->setObjectName(u"cards-tree-none"_s);
            t.none->setWordWrap(true);
        }
        t.none->setText(
            noneShown
                ? u"Nenhuma disciplina nas sessões. Use o fantasminha para mostrar as disciplinas salvas."_s
                : u"Nada com esse nome."_s);
        t.list->addWidget(t.none);
        t.none->show();
    } else if (t.none) {
        t.none->hide();
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i == firstCount) {
            if (!t.divider)
                t.divider = new SuspendedDivider(u"cards-suspended-divider"_s);
            t.list->addWidget(t.divider);
            t.divider->show();
        }
        t.list->addWidget(order[i]);
        order[i]->show();
    }
    if (t.divider && firstCount == order.size())
        t.divider->hide();
    t.list->addStretch(1);

    // The place actions are built again only when what they show changes.
    QString left;
    if (const std::optional<qint64> n = newCardsLeftToday(*_cards->library(), _cards->now()))
        left = *n == 1 ? u"Resta 1 card novo hoje."_s
                       : u"Restam "_s + QString::number(*n) + u" cards novos hoje."_s;
    const QString actionsShow =
        current ? placeKey(*current) + u'\n' + title(*current) + u'\n' + left : QString();
    if (!t.actions || actionsShow != t.actionsShow) {
        if (t.actions) {
            t.actions->hide();
            t.actions->deleteLater();
            t.actions = nullptr;
        }
        if (current) {
            t.actions = buildActions(*current, left);
            t.below->addWidget(t.actions);
            // Shown now, not when the layout gets round to it: the card's height is measured
            // from what stands under the list before the next event, and a box not yet shown
            // would count for nothing.
            t.actions->show();
        }
        t.actionsShow = actionsShow;
        built = true;
    }
    // Kept rows can change places with none built (a discipline leaving the queue goes below the
    // divider): Tab follows the order shown, not the one the rows had.
    if (built || order != t.shownOrder)
        orderFocus();
    t.shownOrder = order;
    if (refocus)
        refocus->setFocus();
}

FlashcardsPage::TreeRow FlashcardsPage::buildRow(const CardTreeNode &node, const CardCounts &counts,
                                                 bool selected, bool expanded)
{
    const QString key = node.key();
    const CardScope nodePlace = node.place;
    const QString name = node.name;
    auto *row = new CardTreeRow(CardTreeRowArgs{
        .node = node,
        .counts = counts,
        .selected = selected,
        .expanded = expanded,
        .turning = key == _turning,
        .onTap = [this, nodePlace] { treeAction(nodePlace, u"study"_s); },
        .onToggle =
            [this, key] {
                if (!_expanded.remove(key))
                    _expanded.insert(key);
                _turning = key;
                rebuild();
                _turning.clear();
            },
    });
    // Every row takes dropped topics; a topic row can be dragged itself.
    const bool isTopic = node.place.topicId.has_value();
    auto *drag = isTopic ? new CardTreeDragSource(node, row) : nullptr;
    QWidget *dragged = drag ? static_cast<QWidget *>(drag) : row;
    auto *target = new CardTreeDropTarget(
        node, dragged,
        [this, nodePlace](const QString &topicId) {
            return _cards && _cards->canMoveTopic(topicId, nodePlace);
        },
        [this, nodePlace, name](const QString &topicId) { moveTopic(topicId, nodePlace, name); });
    auto *menu = new SessionContextMenu(
        target,
        SessionContextMenuArgs{
            .entries =
                [isTopic] {
                    QList<SessionMenuEntry> entries{
                        {.value = u"study"_s, .label = u"Estudar"_s},
                        {.value = u"cards"_s, .label = u"Ver cards"_s},
                        {.value = {}, .label = {}, .enabled = true, .divider = true},
                        {.value = u"add-card"_s, .label = u"Novo card"_s},
                        {.value = u"add-topic"_s, .label = u"Novo assunto aqui dentro"_s},
                        {.value = u"import"_s, .label = u"Importar aqui"_s},
                    };
                    if (isTopic) {
                        entries.append({.value = {}, .label = {}, .enabled = true, .divider = true});
                        entries.append({.value = u"rename"_s, .label = u"Renomear"_s});
                        entries.append({.value = u"delete"_s, .label = u"Excluir"_s});
                    }
                    return entries;
                },
            .onSelected = [this, nodePlace](const QString &value) { treeAction(nodePlace, value); },
            .enabled = true,
            .label = u"Opções de "_s + name,
            .clock = _args.clock,
        });
    menu->setObjectName(u"menu-"_s + key);
    // A press held still opens the menu; a press that became a drag does not, however long the
    // drag takes.
    if (drag)
        connect(drag, &CardTreeDragSource::dragStarted, menu, &SessionContextMenu::cancelLongPress);
    return Tree::Row{.holder = menu, .row = row};
}

void FlashcardsPage::orderFocus()
{
    // Tab walks the tree card top to bottom: the header, the rows in their order, the place
    // actions and the transfer button, whatever order they were built in.
    Tree &t = *_tree;
    QList<QWidget *> chain{t.filter, t.search, t.ghost};
    for (int i = 0; i < t.list->count(); ++i) {
        QWidget *w = t.list->itemAt(i)->widget();
        if (!w || w == t.none || w == t.divider)
            continue;
        // A row's toggle follows the row: the chain moves only the widgets it names.
        auto *row = static_cast<SessionContextMenu *>(w)->findChild<CardTreeRow *>();
        chain.append(row);
        if (row)
            chain.append(row->toggle());
    }
    if (t.actions) {
        for (const char *key : {"cards-add", "cards-add-topic", "cards-panel"})
            chain.append(t.actions->findChild<QWidget *>(QString::fromLatin1(key)));
    }
    chain.append(t.transfer);
    chain.removeAll(nullptr);
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget *FlashcardsPage::buildActions(const CardScope &place, const QString &left)
{
    auto *box = new QWidget;
    box->setObjectName(u"cards-place-actions"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    setFillColor(divider, QColor(255, 255, 255, 20));
    divider->setAutoFillBackground(true);
    column->addWidget(divider);
    column->addSpacing(12);
    const QString name = title(place);
    auto *heading = new ElidedLine(name);
    heading->setFont(TirFonts::text(14, 700));
    setTextColor(heading, QColor::fromRgba(TirColors::lightInk));
    heading->setObjectName(u"cards-place-title"_s);
    column->addWidget(heading);
    if (!left.isEmpty()) {
        QLabel *line = pageLabel(left, 12, 400, TirColors::muted);
        line->setObjectName(u"cards-left-today"_s);
        column->addWidget(line);
    }
    column->addSpacing(8);
    auto *buttons = new WrapRow(8, 8);
    TirButton *add = textButton(u"Novo card"_s, FlashcardPageGlyph::add, u"cards-add"_s);
    // The editor and the manager open only where the page was given them.
    add->setEnabled(bool(_args.overlays.editor));
    connect(add, &QAbstractButton::clicked, this, [this, place] { edit(place); });
    buttons->add(add);
    TirButton *topic = textButton(u"Novo assunto"_s, FlashcardPageGlyph::newFolder, u"cards-add-topic"_s);
    connect(topic, &QAbstractButton::clicked, this, [this, place] { (void)addTopic(place); });
    buttons->add(topic);
    TirButton *panel = textButton(u"Painel"_s, FlashcardPageGlyph::list, u"cards-panel"_s);
    panel->setEnabled(bool(_args.overlays.manager));
    connect(panel, &QAbstractButton::clicked, this, [this] {
        if (!_args.overlays.manager)
            return;
        _managing = true;
        rebuild();
    });
    buttons->add(panel);
    column->addWidget(buttons);
    return box;
}

// --- size and placement

qreal FlashcardsPage::room() const
{
    qreal r = 0;
    if (const std::optional<qreal> area = PageArea::heightOf(this))
        r = *area;
    else
        r = (window() ? window()->height() : height()) - 112;
    r -= 72;
    if (_error->parentWidget()->isVisibleTo(const_cast<FlashcardsPage *>(this)))
        r -= 80;
    return r;
}

void FlashcardsPage::arrange()
{
    if (!_content)
        return;
    const qreal r = room();
    if (_fillsRoom) {
        _boxLayout->setContentsMargins(0, 0, 0, 0);
        _content->setMinimumWidth(0);
        _content->setMaximumWidth(QWIDGETSIZE_MAX);
        _content->setFixedHeight(int(std::max<qreal>(r, 320)));
        return;
    }
    if (_tree && _content == _tree->card) {
        const int w = width() >= 760 ? int(std::clamp<qreal>(0.48 * width(), 320, 560)) : width();
        // The card is as tall as the room makes it, and taller when what stands under the list
        // would not fit above a list of a few rows: the place actions on two or three lines, a
        // legend on two. Squeezed, those would be cut at the card's foot; the page scrolls
        // instead.
        const qreal h = std::max({0.72 * r, qreal(320), qreal(treeCardFloor(w))});
        const qreal top = std::max<qreal>(0, (r - h) / 2);
        _boxLayout->setContentsMargins(0, int(top), 0, 0);
        _content->setFixedSize(w, int(h));
        return;
    }
    // The empty state stands where the tree would, as wide as it.
    _boxLayout->setContentsMargins(0, 0, 0, 0);
    _content->setFixedWidth(width() >= 760 ? int(std::clamp<qreal>(0.48 * width(), 320, 560)) : width());
}

int FlashcardsPage::treeCardFloor(int width) const
{
    const Tree &t = *_tree;
    const QMargins pad = StudySideCard::padding(false);
    const int inner = std::max(0, width - pad.left() - pad.right());
    const auto heightAt = [inner](const QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height();
    };
    return pad.top() + t.header->sizeHint().height() + t.scroll->minimumHeight() + heightAt(t.belowBox)
        + heightAt(t.legendLine) + pad.bottom();
}

// --- actions

void FlashcardsPage::treeAction(const CardScope &place, const QString &value)
{
    if (value == u"study"_s)
        study(place);
    else if (value == u"cards"_s) {
        _selectedPlace = place;
        rebuild();
        (void)showCards(place);
    } else if (value == u"add-card"_s)
        edit(place);
    else if (value == u"add-topic"_s)
        (void)addTopic(place);
    else if (value == u"import"_s)
        (void)importCards(place);
    else if (value == u"rename"_s && place.topicId)
        (void)renameTopic(*place.topicId);
    else if (value == u"delete"_s && place.topicId)
        (void)deleteTopic(*place.topicId);
}

void FlashcardsPage::study(const CardScope &place)
{
    open(place);
    rebuild();
}

void FlashcardsPage::edit(const CardScope &place, FlashcardRef card)
{
    _selectedPlace = place;
    if (_args.overlays.editor)
        _editing = FlashcardsEditing{std::move(card), place};
    rebuild();
}

QCoro::Task<> FlashcardsPage::addTopic(CardScope place)
{
    const QPointer<FlashcardsPage> self(this);
    QCoro::Task<std::optional<QString>> asking = askFlashcardTopicName(this, u"Novo assunto"_s);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self || !name || !_cards)
        co_return;
    // The place is checked again: its topic may have been moved or deleted while the dialog was
    // open, and a topic is only ever made inside a place of its own discipline.
    const std::optional<CardScope> before = _selectedPlace;
    _selectedPlace = place;
    const std::optional<CardScope> resolved = placeFor(false);
    _selectedPlace = before;
    if (!resolved || resolved->disciplineId != place.disciplineId) {
        if (TirNoticeHost *host = TirNoticeHost::of(this))
            host->showNotice(u"Essa disciplina não está mais na lista."_s);
        co_return;
    }
    const std::optional<QString> id = _cards->addTopic(resolved->disciplineId, *name, resolved->topicId);
    if (!id) {
        if (TirNoticeHost *host = TirNoticeHost::of(this))
            host->showNotice(_cards->loadError().value_or(u"Não foi possível criar o assunto."_s));
        co_return;
    }
    _expanded.insert(resolved->topicId ? u"t:"_s + *resolved->topicId : u"d:"_s + resolved->disciplineId);
    _selectedPlace = CardScope{resolved->disciplineId, *id};
    rebuild();
}

QCoro::Task<> FlashcardsPage::renameTopic(QString topicId)
{
    if (!_cards)
        co_return;
    const QList<FlashcardTopicRef> &topics = _cards->library()->topics;
    const auto topic = std::find_if(topics.cbegin(), topics.cend(),
                                    [&](const FlashcardTopicRef &t) { return t->id == topicId; });
    if (topic == topics.cend())
        co_return;
    const QString current = (*topic)->name;
    const QPointer<FlashcardsPage> self(this);
    QCoro::Task<std::optional<QString>> asking = askFlashcardTopicName(this, u"Renomear assunto"_s, current);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self || !name || !_cards)
        co_return;
    if (!_cards->renameTopic(topicId, *name)) {
        if (TirNoticeHost *host = TirNoticeHost::of(this))
            host->showNotice(_cards->loadError().value_or(u"Não foi possível renomear o assunto."_s));
    }
}

QCoro::Task<> FlashcardsPage::deleteTopic(QString topicId)
{
    if (!_cards)
        co_return;
    const QList<FlashcardTopicRef> &topics = _cards->library()->topics;
    const auto topic = std::find_if(topics.cbegin(), topics.cend(),
                                    [&](const FlashcardTopicRef &t) { return t->id == topicId; });
    if (topic == topics.cend())
        co_return;
    const QString name = (*topic)->name;
    const QPointer<FlashcardsPage> self(this);
    // Cards may be added under the topic while the question is open (a note window makes
    // some): the user agrees to the count the question named, so a larger one is asked again.
    qsizetype agreed = 0;
    for (qsizetype n = _cards->cardsUnder(topicId); n > agreed; n = _cards->cardsUnder(topicId)) {
        const QString message = u'"' + name + u'"'
            + (n == 1 ? u" e 1 card serão excluídos."_s
                      : u" e "_s + QString::number(n) + u" cards serão excluídos."_s);
        QCoro::Task<bool> asking = confirmAction(this, u"Excluir assunto?"_s, message, u"Excluir"_s);
        const bool yes = co_await std::move(asking);
        if (!yes || !self || !_cards)
            co_return;
        agreed = n;
    }
    const FlashcardLibraryRef before = _cards->deleteTopic(topicId);
    if (!before) {
        if (TirNoticeHost *host = TirNoticeHost::of(this))
            host->showNotice(_cards->loadError().value_or(u"Não foi possível excluir o assunto."_s));
        co_return;
    }
    offerUndo(this, u"Assunto excluído."_s, _cards, before);
}

void FlashcardsPage::moveTopic(const QString &topicId, const CardScope &target, const QString &targetName)
{
    if (!_cards)
        return;
    const FlashcardLibraryRef before = _cards->moveTopic(topicId, target);
    if (!before) {
        // A move the row took but the library refused: it cannot be written now (a failed load,
        // a restore under way). Nothing moved, and the student is told so instead of seeing the
        // topic stay put without a word. A move the row never took (onto itself, below itself)
        // has nothing to say.
        if (_cards->canMoveTopic(topicId, target)) {
            if (TirNoticeHost *host = TirNoticeHost::of(this))
                host->showNotice(_cards->loadError().value_or(u"Não foi possível mover o assunto."_s));
        }
        return;
    }
    _expanded.insert(target.topicId ? u"t:"_s + *target.topicId : u"d:"_s + target.disciplineId);
    _selectedPlace = CardScope{target.disciplineId, topicId};
    rebuild();
    offerUndo(this, u"Assunto movido para "_s + targetName + u"."_s, _cards, before);
}

QCoro::Task<> FlashcardsPage::importCards(std::optional<CardScope> place)
{
    if (!_cards || !_args.importArgs)
        co_return;
    const QPointer<FlashcardsPage> self(this);
    QCoro::Task<std::optional<FlashcardImportResult>> importing =
        showFlashcardImport(this, _args.importArgs(place));
    const std::optional<FlashcardImportResult> result = co_await std::move(importing);
    if (!self || !result || !_cards)
        co_return;
    offerUndo(this, cardsCount(result->count, u"1 card importado."_s, u" cards importados."_s), _cards,
              result->before);
}

QCoro::Task<> FlashcardsPage::exportCards()
{
    if (_exporting || !_cards)
        co_return;
    _exporting = true;
    rebuild();
    QHash<QString, QString> names;
    for (const FlashcardsPageDiscipline &d : _study.disciplines)
        names.insert(d.id, d.name);
    const QPointer<FlashcardsPage> self(this);
    try {
        QCoro::Task<> exporting = exportFlashcards(this,
                                                   FlashcardExportArgs{.library = _cards->library(),
                                                                       .disciplineNames = names,
                                                                       .chooseFile = _args.chooseExportFile});
        co_await std::move(exporting);
    } catch (...) {
        // The export reports its own failures; the flag must come down whatever happened.
    }
    if (!self)
        co_return;
    _exporting = false;
    rebuild();
}

QCoro::Task<> FlashcardsPage::showCards(CardScope place)
{
    if (!_cards)
        co_return;
    const QPointer<FlashcardsPage> self(this);
    const QString heading = title(place);
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        const QPointer<TirDialogRoute> dialog(&route);
        auto *list = new FlashcardCardList(
            _cards, place,
            [self, dialog, place](FlashcardRef card) {
                // The list closes first; the editor then opens on the card in the listed place.
                if (dialog)
                    dialog->pop();
                if (self)
                    self->edit(place, std::move(card));
            },
            [self](FlashcardRef card, QString value) {
                // The actions run from the page, so their notices and undo outlive the list.
                if (self)
                    (void)runCardManage(self, self->_cards, std::move(card), std::move(value));
            });
        auto *close = new TirButton(u"Fechar"_s, TirButtonKind::text);
        close->setObjectName(u"cards-list-close"_s);
        close->setAccessibleName(close->text());
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        return new TirAlertDialog(heading, list, {close}, true, 560);
    };
    QCoro::Task<QVariant> showing = showTirDialog(build, this);
    (void)co_await std::move(showing);
}

} // namespace tirven
