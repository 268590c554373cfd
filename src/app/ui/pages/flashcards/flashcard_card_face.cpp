/*
 * Draws one flashcard under review, with its hint and the buttons that reveal or rate it. CardFace
 * keeps its state in _args and _hintShown, and build() makes a whole new body from them when
 * showCard() brings new arguments or the hint is toggled, carrying the scroll value and the
 * galaxy's progress across. Clicks go out through onFlip and onAnswer; the face does not flip
 * itself but waits for showCard(). CardAnswerButton paints itself from a shared cache of frames,
 * with two animations feeding _light and _scale, and CentredWrap arranges the buttons in rows.
 */
#include "ui/pages/flashcards/flashcard_card_face.h"

#include "core/app_fonts.h"
#include "core/asset_bundle.h"
#include "core/asset_cache.h"
#include "domain/flashcards/card_time.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "ui/effects/hint_galaxy.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/flashcards/flashcard_text.h"
#include "ui/pages/flashcards/occlusion_view.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Size before text scaling: 168 wide at a ratio of 77 to 36 gives a height of 78.5, which
// sizeHint() rounds to 79.
constexpr qreal kAnswerWidth = 168;
constexpr qreal kAnswerRatio = 77.0 / 36.0;

// Follows the numeric order of CardRating, so reordering the enumerators changes the digit that is
// spoken.
int answerDigit(CardRating rating)
{
    return int(rating) + 1;
}

// The fallback when a frame picture is missing from the bundle: a dark rounded plate.
QRgb answerTint(CardRating rating)
{
    switch (rating) {
    case CardRating::again:
        return 0xFF8E3B46;
    case CardRating::hard:
        return 0xFF8A6A2E;
    case CardRating::good:
        return 0xFF2F7A55;
    case CardRating::easy:
        return 0xFF2F5F93;
    }
    // Reached only by a value outside the four ratings; it keeps the function from ending without
    // a result.
    return 0xFF3B4150;
}

// Each frame is read once for the asset folder in use, when first drawn.
const QImage &answerFrame(CardRating rating)
{
    // The reference handed out points into this hash, and a later insert may move the entries, so
    // use it at once and do not store it.
    static AssetCache<QHash<int, QImage>> read;
    QHash<int, QImage> &frames = read.get([] { return QHash<int, QImage>(); });
    const auto known = frames.constFind(int(rating));
    if (known != frames.cend())
        return *known;
    // The result is stored even when it is a null image, so a missing picture is not looked up
    // again at each paint; paintEvent() then draws the plate.
    return *frames.insert(int(rating), AssetBundle::png(answerFrameOf(rating)));
}

// The hint button: the galaxy 28 high in a bare button with room around it for the focus ring.
constexpr qreal kHintGalaxyHeight = 28;

TirButtonStyle hintButtonStyle()
{
    TirButtonStyle style = tirBareIconStyle();
    style.iconSize = kHintGalaxyHeight;
    // 28 + 12 makes the button 40 high, and the radius below is half of that, 20, so the ends are
    // fully round.
    style.fixedSize = QSizeF(std::ceil(HintGalaxy::widthFor(kHintGalaxyHeight)) + 16, kHintGalaxyHeight + 12);
    style.minimumSize = *style.fixedSize;
    style.circle = false;
    style.radius = (kHintGalaxyHeight + 12) / 2;
    return style;
}

// Children of one size in centred rows, as many to a row as the width allows.
class CentredWrap final : public QWidget {
public:
    CentredWrap(int spacing, int runSpacing)
        : _spacing(spacing)
        , _runSpacing(runSpacing)
    {
        // The vertical policy is fixed because the height follows from the width alone, through
        // heightForWidth().
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Four buttons of 168 by 79 with gaps of 16 and 8: at width 600 three fit in a row, so two
    // rows are needed and the height is 2 * 79 + 8 = 166. The first child's size hint stands for
    // all the children.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QList<QWidget *> items = children();
        if (items.isEmpty())
            return 0;
        const QSize one = items.first()->sizeHint();
        const int perRow = perRowAt(width, one.width());
        // Integer division rounded up: 4 items at 3 to a row give (4 + 2) / 3 = 2 rows.
        const int rows = int((items.size() + perRow - 1) / perRow);
        return rows * one.height() + (rows - 1) * _runSpacing;
    }
    // The preferred size is a single row: four buttons 168 wide with gaps of 16 ask for 4 * 168 +
    // 3 * 16 = 720.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QList<QWidget *> items = children();
        if (items.isEmpty())
            return {};
        const QSize one = items.first()->sizeHint();
        const int width = int(items.size()) * one.width() + int(items.size() - 1) * _spacing;
        return {width, one.height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        const QList<QWidget *> items = children();
        // Width 0 makes perRowAt() fall back to one item a row, so the minimum is one item wide
        // and as high as all of them stacked.
        return items.isEmpty() ? QSize() : QSize(items.first()->sizeHint().width(), heightForWidth(0));
    }

protected:
    // Places the children by hand, as there is no layout. This is the only place that does so, so
    // children should be in before the widget gets its size, as build() does with the rating
    // buttons.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QList<QWidget *> items = children();
        if (items.isEmpty())
            return;
        const QSize one = items.first()->sizeHint();
        const int perRow = perRowAt(width(), one.width());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const int row = int(i / perRow);
            // The last row may be short, and it is centred by its own count. At width 600 with
            // four buttons the first row holds three, 536 wide, and starts at x = 32; the fourth
            // stands alone at x = 216.
            const int inRow = int(std::min<qsizetype>(perRow, items.size() - qsizetype(row) * perRow));
            const int rowWidth = inRow * one.width() + (inRow - 1) * _spacing;
            const int x = (width() - rowWidth) / 2 + int(i % perRow) * (one.width() + _spacing);
            items[i]->setGeometry(x, row * (one.height() + _runSpacing), one.width(), one.height());
        }
        // The new width may need another number of rows than the present height allows, so the
        // parent layout is asked to measure again.
        if (heightForWidth(width()) != height())
            updateGeometry();
    }
    void childEvent(QChildEvent *event) override
    {
        // The size hints depend on the number of children, and without a layout nothing else would
        // tell the parent that it changed.
        QWidget::childEvent(event);
        updateGeometry();
    }

private:
    // Hides QObject::children() and gives direct child widgets only, so widgets nested inside an
    // item are not placed as items themselves.
    [[nodiscard]] QList<QWidget *> children() const
    {
        return findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    }
    [[nodiscard]] int perRowAt(int width, int itemWidth) const
    {
        // n items need n * itemWidth + (n - 1) * _spacing, so adding one spacing to the width lets
        // a plain division count them: (600 + 16) / 184 = 3. The inner max avoids dividing by
        // zero, and the outer one keeps one item a row when even that does not fit.
        return std::max(1, (width + _spacing) / std::max(1, itemWidth + _spacing));
    }

    int _spacing;
    int _runSpacing;
};

// Plain text keeps markup-like characters in a topic path from being read as rich text. The label
// has no parent until the caller adds it to a layout.
QLabel *faceLabel(const QString &text, qreal size, QRgb color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size));
    setTextColor(label, QColor::fromRgba(color));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

QString answerFrameOf(CardRating rating)
{
    return u"assets/flashcards/answer-"_s + nameOf(rating) + u".png"_s;
}

QString answerLabelOf(CardRating rating)
{
    switch (rating) {
    case CardRating::again:
        return u"De novo"_s;
    case CardRating::hard:
        return u"Difícil"_s;
    case CardRating::good:
        return u"Bom"_s;
    case CardRating::easy:
        return u"Fácil"_s;
    }
    return {};
}

NoteDocumentRef shownCardFront(const Flashcard &card, bool flipped)
{
    // Only a cloze card gets a document worked out for the side; any other card returns its own
    // front, the same on both sides.
    if (!card.cloze())
        return card.front;
    return flipped ? clozeAnswer(*card.front, *card.cloze()) : clozeQuestion(*card.front, *card.cloze());
}

NoteImageRef cardOcclusionImage(const Flashcard &card)
{
    // Tests that a mask is set, not its value, so mask 0 counts as a mask.
    if (!card.mask())
        return {};
    const QStringList ids = card.front->imageIds();
    // Only the first image id is tried. An empty result makes build() show the front as text
    // instead of a picture.
    return ids.isEmpty() ? NoteImageRef() : card.image(ids.first());
}

// --- the rating button

CardAnswerButton::CardAnswerButton(CardRating rating, std::optional<Duration> interval, qreal textScale,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , _rating(rating)
    , _wait(interval ? formatCardInterval(*interval) : QString())
    , _textScale(textScale > 0 ? textScale : 1)
    , _lightAnimation(new QVariantAnimation(this))
    , _pressAnimation(new QVariantAnimation(this))
{
    // The animations are children of the button and go with it. A text scale of zero or less was
    // replaced by 1 above, so the size hint cannot collapse.
    setObjectName(u"card-answer-"_s + nameOf(rating));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The picture and the painted text mean nothing to a screen reader, so label, digit and, if
    // known, the wait are put together here.
    QString spoken = answerLabelOf(rating) + u", "_s + QString::number(answerDigit(rating));
    if (!_wait.isEmpty())
        spoken += u", volta em "_s + _wait;
    setAccessibleName(spoken);
    // paintEvent() draws its label from text(), so this is what appears on the button.
    setText(answerLabelOf(rating));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _lightAnimation->setDuration(gentleDuration(140));
    connect(_lightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _light = v.toReal();
        update();
    });
    _pressAnimation->setDuration(gentleDuration(90));
    connect(_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _scale = v.toReal();
        update();
    });
}

CardAnswerButton::~CardAnswerButton() = default;

void CardAnswerButton::precache()
{
    // The images are left in the cache for later paints. Once loaded, another call costs only four
    // lookups, so each new CardFace can call it.
    for (CardRating rating : kCardRatings)
        (void)answerFrame(rating);
}

// At text scale 1.5 this gives 252 by 118: the height comes from the scaled width, so the frame
// keeps its proportions.
QSize CardAnswerButton::sizeHint() const
{
    const qreal width = kAnswerWidth * _textScale;
    return {int(std::round(width)), int(std::round(width / kAnswerRatio))};
}

// Hover and focus share one light: a button that loses the pointer stays lit while it has the
// focus. The flags must be updated before this is called.
void CardAnswerButton::followHighlight()
{
    const qreal target = (_hovered || _focused) ? 1 : 0;
    _lightAnimation->stop();
    if (reducedMotion()) {
        _light = target;
        update();
        return;
    }
    // Starts from the light as it is now, so a pointer that leaves halfway through the fade turns
    // it round without a jump.
    _lightAnimation->setStartValue(_light);
    _lightAnimation->setEndValue(target);
    _lightAnimation->start();
}

// Shrinks the button to 97 percent while pressed. As with the light, a new run starts from the
// current scale, and with reduced motion the target is set directly.
void CardAnswerButton::followPress(bool pressed)
{
    const qreal target = pressed ? 0.97 : 1.0;
    _pressAnimation->stop();
    if (reducedMotion()) {
        _scale = target;
        update();
        return;
    }
    _pressAnimation->setStartValue(_scale);
    _pressAnimation->setEndValue(target);
    _pressAnimation->start();
}

void CardAnswerButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    _hovered = true;
    followHighlight();
}

void CardAnswerButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    _hovered = false;
    followHighlight();
}

void CardAnswerButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    _focused = true;
    followHighlight();
}

void CardAnswerButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    _focused = false;
    followHighlight();
}

void CardAnswerButton::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    // The base class has to run first, since it decides whether the press counts; for a right
    // click isDown() stays false and the target remains full size.
    followPress(isDown());
}

void CardAnswerButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The clicked signal is sent inside this call and its handler may rebuild the face. build()
    // retires the old body with deleteLater(), so this button still exists for the line below.
    QAbstractButton::mouseReleaseEvent(event);
    followPress(false);
}

void CardAnswerButton::keyPressEvent(QKeyEvent *event)
{
    // Enter activates as Space does; the digits stay with the review.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CardAnswerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // Moves the origin to the centre and back around the scaling, so the button shrinks toward its
    // middle; all that is drawn below, text and focus ring included, shrinks with it.
    p.translate(box.center());
    p.scale(_scale, _scale);
    p.translate(-box.center());
    const QImage &frame = answerFrame(_rating);
    if (!frame.isNull()) {
        p.drawImage(box, frame);
    } else {
        QPainterPath plate;
        // Inset by one pixel so that the outline is not cut off at the widget's edge.
        plate.addRoundedRect(box.adjusted(1, 1, -1, -1), 12, 12);
        p.fillPath(plate, QColor::fromRgba(answerTint(_rating)));
        p.setPen(QPen(TirColors::hairline(0.25), 1));
        p.drawPath(plate);
    }
    if (_light > 0) {
        // The light filter: red, green and blue times 1 + 0.16 t, added over what lies below.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        // Works on an image of its own: scanLine() detaches shared pixels, so the cached frame
        // stays unlit. The premultiplied format lets the colours be scaled without touching alpha.
        QImage lit = frame.isNull() ? QImage() : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!lit.isNull()) {
            // At full light a channel of 200 yields 200 * 0.16 = 32, and adding that to the frame
            // below gives 232, which is 200 * 1.16.
            const qreal k = 0.16 * _light;
            for (int y = 0; y < lit.height(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(lit.scanLine(y));
                for (int x = 0; x < lit.width(); ++x) {
                    const QRgb c = row[x];
                    row[x] = qRgba(int(qRed(c) * k), int(qGreen(c) * k), int(qBlue(c) * k), qAlpha(c));
                }
            }
            p.drawImage(box, lit);
        } else {
            QPainterPath plate;
            plate.addRoundedRect(box.adjusted(1, 1, -1, -1), 12, 12);
            const QColor tint = QColor::fromRgba(answerTint(_rating));
            p.fillPath(plate,
                       QColor::fromRgbF(tint.redF() * 0.16 * _light, tint.greenF() * 0.16 * _light,
                                        tint.blueF() * 0.16 * _light));
        }
        // The text needs normal blending again: in Plus mode its black outline would add nothing.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const qreal h = box.height();
    // The text area runs from 24 to 92 percent of the height, so the text sits below the middle of
    // the frame.
    const QRectF column = box.adjusted(4, 0.24 * h, -4, -0.08 * h);
    QFont label = AppFonts::studyDisplay().font();
    label.setPixelSize(int(std::round(24 * _textScale)));
    label.setWeight(QFont::Bold);
    QFont wait = TirFonts::text(14 * _textScale, 500);
    const QFontMetricsF labelMetrics(label);
    const qreal labelHeight = 24 * _textScale * 1.05;
    const qreal waitHeight = _wait.isEmpty() ? 0 : QFontMetricsF(wait).height();
    // Centres label and wait as one block. At height 79 the area is 53.7 high; a label alone takes
    // 25.2, so it starts at 18.96 + 14.26, about 33.
    const qreal top = column.top() + (column.height() - labelHeight - waitHeight) / 2;
    // Draws the text four times in translucent black, one pixel off to each side, and then in its
    // colour on top, so it stays readable over the picture.
    const auto shadowed = [&](const QRectF &r, const QFont &font, QRgb color, const QString &text) {
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 110));
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            p.drawText(r.translated(offset), Qt::AlignCenter, text);
        p.setPen(QColor::fromRgba(color));
        p.drawText(r, Qt::AlignCenter, text);
    };
    shadowed(QRectF(column.left(), top, column.width(), labelHeight), label, 0xFFECEAF2,
             labelMetrics.elidedText(text(), Qt::ElideRight, column.width()));
    if (!_wait.isEmpty())
        shadowed(QRectF(column.left(), top + labelHeight, column.width(), waitHeight), wait, 0xFFC9C5D6,
                 _wait);
    if (hasFocus()) {
        p.setPen(QPen(TirColors::hairline(0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 12, 12);
    }
}

// --- the face

CardFace::CardFace(CardFaceArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _layout(new QVBoxLayout(this))
{
    setObjectName(u"card-review-face"_s);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Done before the first build so that the first flip does not have to wait for the pictures.
    CardAnswerButton::precache();
    build();
}

void CardFace::showCard(CardFaceArgs args)
{
    // _hintShown is left alone here, even when another card comes in.
    _args = std::move(args);
    build();
}

void CardFace::build()
{
    // The card must not be null; it is dereferenced without a check.
    const Flashcard &card = *_args.card;
    // Toggling the hint calls build() with the same card and side, and then _front is reused. A
    // flip or a new card object computes it again.
    if (_frontOf != &card || _frontFlipped != _args.flipped || !_front) {
        _front = shownCardFront(card, _args.flipped);
        _frontOf = &card;
        _frontFlipped = _args.flipped;
    }
    // Keep the reading position across the flip and an edit of the same card.
    int scrolled = 0;
    // The hint's galaxy goes on fading from where the last one was, for the same card.
    std::optional<qreal> galaxyWas;
    if (_body && _galaxyOf == card.id) {
        if (auto *old = _body->findChild<HintGalaxy *>())
            galaxyWas = old->value();
    }
    // Set only after the comparison above, which needs the id of the card that the old body
    // showed.
    _galaxyOf = card.id;
    if (_body) {
        if (auto *old = _body->findChild<QScrollArea *>())
            scrolled = old->verticalScrollBar()->value();
        // build() can run from a click on a button inside this very body, so it is hidden now and
        // deleted later, once that signal has returned. Hidden, it takes no room in _layout beside
        // its successor.
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget(this);
    auto *outer = new QVBoxLayout(_body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so texts wrap to it and no horizontal bar is
    // needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(scroll->verticalScrollBar());
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 32, 0, 32);
    auto *column = new QWidget;
    column->setMaximumWidth(860);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    centre->addWidget(column, 1);

    if (!_args.path.isEmpty()) {
        QLabel *path = faceLabel(QString(), 12, TirColors::muted);
        path->setObjectName(u"card-review-path"_s);
        path->setAccessibleName(_args.path);
        // The path's own width is ignored, so a long one cannot widen the column; the tooltip
        // holds it in full.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        path->setText(_args.path);
        path->setToolTip(_args.path);
        stack->addWidget(path);
        stack->addSpacing(16);
    }
    if (const NoteImageRef picture = cardOcclusionImage(card)) {
        // A picture is found only for a card with a mask, so the fallback 0 does not come into
        // play here.
        auto *view = new OcclusionView(_args.images, picture, card.masks(), card.mask().value_or(0),
                                       _args.flipped, 520);
        view->setObjectName(u"card-review-occlusion"_s);
        stack->addWidget(view);
    } else {
        auto *front = new FlashcardText(_front, 28, Qt::AlignHCenter, card.images(), _args.images);
        front->setObjectName(u"card-review-front"_s);
        stack->addWidget(front);
    }
    if (card.hasHint()) {
        stack->addSpacing(16);
        auto *galaxy = new HintGalaxy(_hintShown, kHintGalaxyHeight);
        if (galaxyWas)
            galaxy->continueFrom(*galaxyWas);
        auto *hint = new TirIconButton(galaxy);
        hint->setButtonStyle(hintButtonStyle());
        hint->setObjectName(u"card-review-hint"_s);
        const QString spoken = _hintShown ? u"Esconder dica"_s : u"Mostrar dica"_s;
        hint->setAccessibleName(spoken);
        hint->setToolTip(spoken);
        connect(hint, &QAbstractButton::clicked, this, [this, hint] {
            // A press from the keyboard keeps the keyboard on the hint button of the new body (the
            // old one is going away); a click takes no focus, so Space still shows the answer.
            const bool fromKeyboard = hint->hasFocus();
            // The focus is read before this point because build() hides the old body, which takes
            // the focus away from the button.
            _hintShown = !_hintShown;
            build();
            if (!fromKeyboard)
                return;
            // Searched in _body, which is now the new one. Searching from the face could find the
            // old button, which has the same name and still awaits deletion.
            if (auto *again = _body->findChild<QAbstractButton *>(u"card-review-hint"_s))
                again->setFocus(Qt::TabFocusReason);
        });
        stack->addWidget(hint, 0, Qt::AlignHCenter);
        if (_hintShown) {
            auto *text = new FlashcardText(card.hint(), 16, Qt::AlignHCenter, card.images(), _args.images);
            text->setObjectName(u"card-review-hint-text"_s);
            stack->addWidget(text);
        }
    }
    // A card whose back has no content gets neither divider nor back, even when flipped.
    if (_args.flipped && hasCardContent(*card.back)) {
        stack->addSpacing(24);
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        setFillColor(divider, TirColors::hairline(0.12));
        stack->addWidget(divider);
        stack->addSpacing(24);
        auto *back = new FlashcardText(card.back, 20, Qt::AlignHCenter, card.images(), _args.images);
        back->setObjectName(u"card-review-back"_s);
        stack->addWidget(back);
    }
    stack->addStretch(1);
    scroll->setWidget(page);
    // The scroll area turns its content's background on: the card stands on the field itself.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    QWidget *bar = nullptr;
    if (!_args.flipped) {
        bar = new QWidget;
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        auto *show = new TirButton(u"Mostrar resposta"_s, TirButtonKind::filled);
        show->setObjectName(u"card-review-show"_s);
        show->setAccessibleName(u"Mostrar resposta"_s);
        connect(show, &QAbstractButton::clicked, this, [this] {
            if (_args.onFlip)
                _args.onFlip();
        });
        row->addStretch(1);
        row->addWidget(show);
        row->addStretch(1);
    } else {
        // With text scale 1 the four buttons stand in one row from a width of 720 and wrap below
        // that.
        bar = new CentredWrap(16, 8);
        for (CardRating rating : kCardRatings) {
            // Stays empty when no intervals were given or this rating is missing from them; the
            // button then shows its label alone.
            std::optional<Duration> wait;
            if (_args.intervals && _args.intervals->contains(rating))
                wait = _args.intervals->value(rating);
            auto *button = new CardAnswerButton(rating, wait, _args.textScale);
            connect(button, &QAbstractButton::clicked, this, [this, rating] {
                if (_args.onAnswer)
                    _args.onAnswer(rating);
            });
            // CentredWrap has no layout to add to: being its child is enough, and the order of
            // adding is the order on screen.
            button->setParent(bar);
        }
    }
    // The bar lies outside the scroll area, so it stays in view however long the card is.
    outer->addWidget(bar);
    _layout->addWidget(_body);
    if (scrolled > 0)
        scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace tirven
