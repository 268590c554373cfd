/*
 * Shows one stored image as a fixed-size widget, loads its bytes asynchronously and lets a corner
 * handle change its display width. Bytes and width edits come through the callbacks of a
 * NoteInlineImageSource; pageSource() builds the one for note pages. A new record, a finished load
 * and each drag step end in relayout(), which derives the geometry from the drag width if there is
 * one, else from the record. A resize opens an edit, previews it through _dragWidth and stores it
 * in commitWidth(), after asking applies() again.
 */
#include "ui/editor/note_inline_image.h"

#include "application/study/note_image_reading.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "domain/notes/note_page.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMinStored = NoteImage::kMinDisplayWidth;
constexpr int kMaxStored = NoteImage::kMaxDisplayWidth;

// Reads and decodes the image's bytes, and hands the outcome over only while the control still
// shows the same load.
QCoro::Task<> loadPicture(QPointer<NoteInlineImage> self,
                          std::function<QCoro::Task<QByteArray>(QString)> read, QString id,
                          QString unreadable, std::function<void(QImage, QString)> done)
{
    // A null picture goes with a failure text, while a decoded one leaves `failure` empty;
    // paintEvent() chooses between the two on that basis.
    QImage picture;
    QString failure;
    try {
        // A source without a reader takes the same way out as a failed read: the catch below turns
        // it into the `unreadable` text.
        if (!read)
            throw FileSystemError(QString(), id);
        // `read` and `id` are by-value parameters, so they live in the coroutine frame and outlast
        // a source replaced during the wait.
        QCoro::Task<QByteArray> reading = read(id);
        const QByteArray bytes = co_await std::move(reading);
        if (!self)
            co_return;
        // QImage, unlike QPixmap, may be used outside the GUI thread, so a large picture can be
        // decoded without freezing the editor. Undecodable bytes give a null image, not an
        // exception, hence the separate check.
        picture = co_await runInWorker([](const QByteArray &png) { return QImage::fromData(png); }, bytes);
        if (picture.isNull())
            failure = u"Não foi possível mostrar esta imagem."_s;
    } catch (...) {
        // load() does not keep the task, so nobody would receive an exception that left here. A
        // vanished controller, a read error and a worker error all end as this text.
        failure = unreadable;
    }
    // Checked again because the decoding was a second suspension, during which the widget may have
    // been destroyed.
    if (self)
        done(std::move(picture), std::move(failure));
}

QCoro::Task<QByteArray> readPageImage(QPointer<StudyController> controller, QString id)
{
    if (!controller)
        throw FileSystemError(QString(), id);
    co_return co_await readStoredNoteImage(*controller, std::move(id));
}

// What a resize of a page image acts on, taken when it begins.
struct PageEdit {
    // Weak, since an edit can outlast the controller; pageEditApplies() then answers false.
    QPointer<StudyController> controller;
    QString disciplineId;
    QString pageId;
    NoteDocumentRef document;
    // The controller's dataRevision() when the edit opened. Any other value later makes the edit
    // inapplicable.
    qint64 revision = 0;
    NoteImageRef image;
};

// The page, its text and the image's record are the very ones the resize began on.
bool pageEditApplies(const PageEdit &context)
{
    StudyController *controller = context.controller.data();
    if (!controller || controller->dataRevision() != context.revision
        || controller->selectedDisciplineId() != context.disciplineId)
        return false;
    const NotePageRef page = controller->selectedNotePage();
    // A record listed in the page is not enough: the page's document must still name the image id,
    // or a width would be stored for a picture no longer in the text.
    if (!page || page->id != context.pageId || !same(page->document, context.document)
        || !page->document->imageIds().contains(context.image->id))
        return false;
    return std::any_of(page->images.cbegin(), page->images.cend(),
                       [&](const NoteImageRef &record) { return same(record, context.image); });
}

// A key that types, erases or pastes in a text field. Escape and shortcuts (a save with
// Ctrl+Enter) are not among them.
bool editsText(const QKeyEvent *event)
{
    // Tested before the modifiers, because paste, cut and word deletion usually come with Ctrl and
    // the next check would turn them away.
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::DeleteStartOfWord,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event->matches(edit))
            return true;
    }
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    // Backspace and Enter carry a control character as their text and so count as editing. Arrow
    // keys carry none, which lets them reach the stepping in keyPressEvent().
    const QString text = event->text();
    return !text.isEmpty() && text != u"\x1b"_s;
}

// The handle's accessibility: its width as the value, one step wider or narrower as actions.
class HandleAccessible final : public QAccessibleWidget {
public:
    explicit HandleAccessible(NoteImageHandle *handle)
        : QAccessibleWidget(handle, QAccessible::Slider, u"Redimensionar imagem"_s)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // The value is the width on screen, not the record's: a display width of 800 in a place
        // 500 wide reads as 500, and during a drag it follows the pointer.
        if (t == QAccessible::Value)
            return NoteImageHandle::widthText(image().shownWidth());
        if (t == QAccessible::Description)
            return QString();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    // Names an action by the width it leads to: at 240, with room to grow, the increase reads as
    // 260. The clamp makes it read as the maximum once that is reached.
    [[nodiscard]] QString localizedActionDescription(const QString &action) const override
    {
        const qreal delta = action == increaseAction() ? NoteInlineImage::kStep : -NoteInlineImage::kStep;
        return NoteImageHandle::widthText(image().clampWidth(image().shownWidth() + delta));
    }
    void doAction(const QString &action) override
    {
        if (action == increaseAction())
            image().step(NoteInlineImage::kStep);
        else if (action == decreaseAction())
            image().step(-NoteInlineImage::kStep);
    }

private:
    [[nodiscard]] NoteInlineImage &image() const { return static_cast<NoteImageHandle *>(widget())->image(); }
};

// Once installed, the factory is asked about objects of other classes too; null leaves those to
// Qt's other factories. It creates HandleAccessible for handles alone, which the static_cast in
// image() relies on.
QAccessibleInterface *handleAccessible(const QString &, QObject *object)
{
    if (auto *handle = qobject_cast<NoteImageHandle *>(object))
        return new HandleAccessible(handle);
    return nullptr;
}

} // namespace

NoteInlineImage::NoteInlineImage(NoteInlineImageSource source, NoteImageRef image, qreal availableWidth,
                                 QWidget *parent)
    : QWidget(parent)
    , _source(std::move(source))
    , _image(std::move(image))
    , _availableWidth(availableWidth)
{
    // A local static's initialiser runs once, so the factory is installed with the first control
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(handleAccessible);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_Hover);
    // The children must exist before the three calls at the end. A QCoro task starts running at
    // once, so a source without a reader fails inside load() and already reaches relayout(), which
    // touches all of them.
    _spinner = new TirSpinner(this);
    _caption = new QLabel(this);
    _caption->setFont(TirFonts::text(14, 400));
    _caption->setWordWrap(true);
    _handle = new NoteImageHandle(*this);
    _handle->setAccessibleName(u"Redimensionar imagem"_s);
    rekey();
    load();
    relayout();
}

NoteInlineImage::NoteInlineImage(StudyController &controller, QString disciplineId, QString pageId,
                                 NoteImageRef image, qreal availableWidth, QWidget *parent)
    : NoteInlineImage(pageSource(controller, std::move(disciplineId), std::move(pageId)), std::move(image),
                      availableWidth, parent)
{
    // The source built above holds its own pointer to the controller; this one only serves the
    // page overload of rebuild().
    _pageController = &controller;
}

NoteInlineImage::~NoteInlineImage() = default;

NoteInlineImageSource NoteInlineImage::pageSource(StudyController &controller, QString disciplineId,
                                                  QString pageId)
{
    // Both callbacks hold the controller weakly, so a source may outlive it: reading then fails
    // with the `unreadable` text and no edit opens.
    const QPointer<StudyController> owner(&controller);
    return NoteInlineImageSource{
        .read = [owner](QString id) { return readPageImage(owner, std::move(id)); },
        .edit = [owner, disciplineId,
                 pageId](const NoteImageRef &image) -> std::optional<NoteImageWidthEdit> {
            if (!owner || !owner->selectedNotePage())
                return std::nullopt;
            const NotePageRef page = owner->selectedNotePage();
            // Taken from whichever page is selected now, which need not be `pageId`. The check
            // below rejects the snapshot if page, discipline or record do not match, so no edit
            // opens on the wrong page.
            const PageEdit context{.controller = owner,
                                   .disciplineId = disciplineId,
                                   .pageId = pageId,
                                   .document = page->document,
                                   .revision = owner->dataRevision(),
                                   .image = image};
            if (!pageEditApplies(context))
                return std::nullopt;
            // Both callbacks carry a copy of the snapshot and so judge by the state at the start.
            // `store` dereferences the controller, so it must be called only right after `applies`
            // returned true, as commitWidth() does.
            return NoteImageWidthEdit{
                .applies = [context] { return pageEditApplies(context); },
                .store =
                    [context](int width) {
                        context.controller->editNoteImage(context.disciplineId, context.pageId,
                                                          context.image->id, width);
                    },
            };
        },
        .keyPrefix = u"note-image-"_s,
        .showsCaption = true,
        .unreadable = u"Imagem indisponível. Seu texto foi preservado. Restaure um backup completo para "
                      u"recuperar a imagem."_s,
    };
}

void NoteInlineImage::rekey()
{
    // For the prefix "note-image-" and the id "a1" the names are "note-image-a1",
    // "note-image-caption-a1" and "note-image-resize-a1".
    setObjectName(_source.keyPrefix + _image->id);
    _caption->setObjectName(_source.keyPrefix + u"caption-"_s + _image->id);
    _handle->setObjectName(_source.keyPrefix + u"resize-"_s + _image->id);
}

void NoteInlineImage::rebuild(NoteImageRef image, qreal availableWidth)
{
    // Compared before _image is replaced. A new record with the same id, such as one with a new
    // width or caption, keeps the picture already loaded.
    const bool otherImage = image->id != _image->id;
    _image = std::move(image);
    _availableWidth = availableWidth;
    if (otherImage) {
        rekey();
        load();
    }
    // A drag whose record or place moved underneath it ends without storing anything.
    if (_edit && (otherImage || !_edit->edit.applies())) {
        // The mouse button may still be down: without _edit, later moves return at once in
        // updateDrag() and the release stores nothing.
        _edit.reset();
        _dragWidth.reset();
    }
    relayout();
}

void NoteInlineImage::rebuild(NoteInlineImageSource source, NoteImageRef image, qreal availableWidth)
{
    // Replaced first, so that a load started by the other overload reads through the new source. A
    // drag under way keeps the callbacks it began with and is judged by them.
    _source = std::move(source);
    rebuild(std::move(image), availableWidth);
}

void NoteInlineImage::rebuild(QString disciplineId, QString pageId, NoteImageRef image, qreal availableWidth)
{
    if (StudyController *controller = _pageController.data()) {
        rebuild(pageSource(*controller, std::move(disciplineId), std::move(pageId)), std::move(image),
                availableWidth);
    } else {
        // A control built from a bare source, or one whose controller is gone, ignores the two ids
        // and keeps its source.
        rebuild(std::move(image), availableWidth);
    }
}

qreal NoteInlineImage::shownWidthFor(const NoteImage &image, qreal availableWidth,
                                     std::optional<qreal> wanted)
{
    // The width at which the picture is 640 high: 400 x 1600 gives 640 * 400 / 1600 = 160. A
    // record without a height sets no limit of its own.
    const qreal byHeight =
        image.height > 0 ? kMaxShownHeight * image.width / qreal(image.height) : qreal(kMaxStored);
    // The lower bound of 1 keeps `most` positive when the offered width is zero or negative.
    const qreal most =
        std::clamp(std::min({availableWidth, qreal(kMaxStored), byHeight}), 1.0, qreal(kMaxStored));
    // The minimum gives way in a narrow place, because std::clamp needs its lower bound not to
    // exceed the upper. With 90 offered both bounds are 90 and the image is shown at 90, not 120.
    return std::clamp(wanted.value_or(image.displayWidth), std::min(qreal(kMinStored), most), most);
}

qreal NoteInlineImage::maximum() const
{
    return shownWidthFor(*_image, _availableWidth, qreal(kMaxStored));
}

qreal NoteInlineImage::clampWidth(qreal width) const
{
    return shownWidthFor(*_image, _availableWidth, width);
}

QSizeF NoteInlineImage::pictureSize() const
{
    // The proportions come from the record, not from the decoded picture, so the space is right
    // before the load ends: a 600 x 400 record shown at 300 is 200 high. The record's width must
    // not be zero.
    return {_shownWidth, _shownWidth * _image->height / qreal(_image->width)};
}

void NoteInlineImage::load()
{
    // Numbers this load; the callback below compares its own number with the latest, so a slow
    // read of an earlier image cannot overwrite a newer one.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _picture = QImage();
    _failure.clear();
    const QPointer<NoteInlineImage> self(this);
    loadPicture(self, _source.read, _image->id, _source.unreadable,
                [self, generation](QImage picture, QString failure) {
                    // A load of an image the control no longer shows is dropped.
                    if (!self || self->_loadGeneration != generation)
                        return;
                    self->_loading = false;
                    self->_picture = std::move(picture);
                    self->_failure = std::move(failure);
                    self->relayout();
                });
}

void NoteInlineImage::relayout()
{
    // The drag's width wins over the record's. Both pass through clampWidth(), so a narrower place
    // limits the width shown without changing the record.
    _shownWidth = clampWidth(_dragWidth.value_or(_image->displayWidth));
    const QSizeF picture = pictureSize();
    // Rounded up, so that a fraction of a pixel does not cut the picture's last row: 233.4 becomes
    // 234.
    const int pictureHeight = int(std::ceil(picture.height()));
    const int width = int(std::ceil(_shownWidth));
    const QString caption = _image->caption;
    const bool written = _source.showsCaption && !caption.isEmpty();
    _caption->setText(written ? caption : QString());
    _caption->setVisible(written);
    int height = pictureHeight;
    if (written) {
        // A wrapped label's height depends on its text and width, so it is asked only after
        // setText(). A picture 200 high with a caption of 17 makes the control 200 + 8 + 17 = 225
        // high.
        const int captionHeight = _caption->heightForWidth(width);
        _caption->setGeometry(0, pictureHeight + 8, width, captionHeight);
        height += 8 + captionHeight;
    }
    // The caption names the control even where the source does not show it; without one the
    // record's name is used.
    setAccessibleName(caption.isEmpty() ? _image->name : caption);
    _spinner->setVisible(_loading);
    const QSize spin = _spinner->sizeHint();
    _spinner->setGeometry(
        QRect(QPoint((width - spin.width()) / 2, (pictureHeight - spin.height()) / 2), spin));
    const int area = int(kHandleArea);
    // Placed at the corner of the picture, not of the control, which may go on with a caption. For
    // a picture of 300 x 200 the area starts at 274, 174.
    _handle->setGeometry(width - area, pictureHeight - area, area, area);
    _handle->raise();
    setFixedSize(width, height);
    // Asked for explicitly, since a finished load can change what is painted while the size stays
    // the same.
    QWidget::update();
    _handle->update();
}

QSize NoteInlineImage::sizeHint() const
{
    return size();
}

void NoteInlineImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(QPointF(0, 0), pictureSize());
    if (!_failure.isEmpty()) {
        painter.setFont(TirFonts::text(12, 400));
        painter.setPen(QColor::fromRgba(TirColors::muted));
        painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, _failure);
    } else if (!_picture.isNull()) {
        // A picture whose proportions differ from the record's is centred, not stretched: 100 x
        // 100 in a box of 300 x 200 becomes 200 x 200, starting at x = 50.
        const QSizeF fitted = QSizeF(_picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(box.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, _picture);
    }
}

void NoteInlineImage::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    // The handle's look depends on the hover of this widget, so it has to be told to repaint.
    _handle->update();
    QWidget::enterEvent(event);
}

void NoteInlineImage::leaveEvent(QEvent *event)
{
    _hovered = false;
    _handle->update();
    QWidget::leaveEvent(event);
}

std::optional<NoteInlineImage::Edit> NoteInlineImage::open() const
{
    if (!_source.edit)
        return std::nullopt;
    std::optional<NoteImageWidthEdit> edit = _source.edit(_image);
    // An edit lacking either callback counts as none, so the callers can use both without testing
    // them.
    if (!edit || !edit->applies || !edit->store)
        return std::nullopt;
    return Edit{.edit = std::move(*edit), .image = _image};
}

void NoteInlineImage::commitWidth(const Edit &edit, qreal width)
{
    if (!edit.edit.applies())
        return;
    // The width shown may lie below the storable minimum: 90 in a narrow place is stored as 120.
    const int stored = std::clamp(int(std::lround(width)), kMinStored, kMaxStored);
    // Compared with the record the edit began on, so a drag that ends at 240.3 on a width of 240
    // stores nothing.
    if (stored != edit.image->displayWidth)
        edit.edit.store(stored);
}

void NoteInlineImage::step(qreal delta)
{
    if (_edit)
        return;
    // Counts from the width on screen: a record of 800 shown at 500 steps down to 480. The control
    // itself stays as it is until rebuild() brings the new record.
    if (const std::optional<Edit> edit = open())
        commitWidth(*edit, clampWidth(_shownWidth + delta));
}

void NoteInlineImage::startDrag(QPointF globalPosition)
{
    std::optional<Edit> edit = open();
    if (!edit)
        return;
    // The global length of one local unit, which differs from 1 where the control is shown scaled.
    // At a scale of 2, a pointer movement of 40 changes the layout by 20.
    const qreal scale = QLineF(mapToGlobal(QPointF(0, 0)), mapToGlobal(QPointF(1, 0))).length();
    _dragScale = scale > 0 ? scale : 1;
    _dragOrigin = globalPosition;
    _dragStartWidth = _shownWidth;
    _edit = std::move(edit);
    _dragWidth = _dragStartWidth;
    relayout();
}

void NoteInlineImage::updateDrag(QPointF globalPosition)
{
    if (!_edit)
        return;
    if (!_edit->edit.applies()) {
        cancelDrag();
        return;
    }
    const QPointF d = (globalPosition - _dragOrigin) / _dragScale;
    // Projects the movement on the diagonal. For 300 x 150, r is 0.5: a movement of (40, 20) gives
    // (40 + 10) / 1.25 = 40, and a purely horizontal 25 gives 20.
    const qreal r = _image->height / qreal(_image->width);
    // The pointer's movement along the picture's diagonal, in width units.
    const qreal change = (d.x() + d.y() * r) / (r * r + 1);
    // Measured from the width at the start, not from the last move, so rounding and clamping do
    // not add up along the way.
    _dragWidth = clampWidth(_dragStartWidth + change);
    relayout();
}

void NoteInlineImage::finishDrag()
{
    // Both are emptied before anything else runs, so whatever store() sets off finds no drag under
    // way. Until a new record arrives, relayout() shows the old width again.
    const std::optional<Edit> edit = std::exchange(_edit, std::nullopt);
    const std::optional<qreal> width = std::exchange(_dragWidth, std::nullopt);
    relayout();
    if (edit && width)
        commitWidth(*edit, *width);
}

void NoteInlineImage::cancelDrag()
{
    _edit.reset();
    _dragWidth.reset();
    relayout();
}

NoteImageHandle::NoteImageHandle(NoteInlineImage &image)
    : QWidget(&image)
    , _image(image)
{
    // Lets Tab reach the handle as well as a click, which the arrow keys depend on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeFDiagCursor);
}

QString NoteImageHandle::widthText(qreal width)
{
    return QString::number(std::lround(width)) + u" pixels de largura"_s;
}

bool NoteImageHandle::isShown() const
{
    return _image._hovered || hasFocus() || _image.isDragging();
}

void NoteImageHandle::paintEvent(QPaintEvent *)
{
    if (!isShown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = NoteInlineImage::kHandleSide;
    const QRectF square(width() - side, height() - side, side, side);
    QPainterPath shape;
    // Inset by half the outline's width, so the one-pixel pen stays within the square.
    shape.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QColor accent = brandAccent(this);
    const QColor outline = surfaces(this).inset();
    painter.fillPath(shape, accent);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
    if (!hasFocus())
        return;
    // The keyboard's place: a ring round the whole handle, apart from the square, so the focused
    // handle does not look like the hovered one. The picture behind it can be any colour: the
    // ring is the square's accent between two lines of its outline.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setBrush(Qt::NoBrush);
    // A pen of 4 on a rectangle inset by 2 ends exactly at the widget's edge. The accent line of 2
    // drawn next covers its middle and leaves 1 of outline on either side.
    painter.setPen(QPen(outline, 4));
    painter.drawRoundedRect(ring, 6, 6);
    painter.setPen(QPen(accent, 2));
    painter.drawRoundedRect(ring, 6, 6);
}

void NoteImageHandle::keyPressEvent(QKeyEvent *event)
{
    // The focus is on the handle, not in the text around the picture: a key that would write
    // into that text or cut from it, held down or not, ends here.
    if (editsText(event)) {
        event->accept();
        return;
    }
    // A held arrow key steps once, so it does not store a width for each repeat.
    if (event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is consumed only to end a drag; otherwise it goes on to the base class, which
        // leaves it to the parent widgets.
        if (_image.isDragging()) {
            _image.cancelDrag();
            event->accept();
            return;
        }
        break;
    // The directions match the drag: right and down widen, left and up narrow. The key is accepted
    // even when step() does nothing, so it does not move on to the text around.
    case Qt::Key_Right:
    case Qt::Key_Down:
        _image.step(NoteInlineImage::kStep);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        _image.step(-NoteInlineImage::kStep);
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void NoteImageHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Having the focus here is what lets Escape reach keyPressEvent() during the drag.
    setFocus(Qt::MouseFocusReason);
    // Global, because the handle moves along with the corner it drags and its local coordinates
    // would shift under the pointer.
    _image.startDrag(event->globalPosition());
    event->accept();
}

void NoteImageHandle::mouseMoveEvent(QMouseEvent *event)
{
    _image.updateDrag(event->globalPosition());
    event->accept();
}

void NoteImageHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _image.finishDrag();
    event->accept();
}

void NoteImageHandle::focusInEvent(QFocusEvent *event)
{
    // The focus decides both whether the square is drawn and whether it gets its ring.
    update();
    QWidget::focusInEvent(event);
}

void NoteImageHandle::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tirven
