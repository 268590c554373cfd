#include "ui/editor/note_inline_image.h"

#include "application/study/note_image_reading.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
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
QCoro::Task<> loadPicture(QPointer<NoteInlineImage> self, QPointer<StudyController> controller, QString id,
                          std::function<void(QImage, QString)> done)
{
    QImage picture;
    QString failure;
    try {
        if (!controller)
            throw FileSystemError(QString(), id);
        QCoro::Task<QByteArray> reading = readStoredNoteImage(*controller, id);
        const QByteArray bytes = co_await std::move(reading);
        if (!self)
            co_return;
        picture = co_await runInWorker([](const QByteArray &png) { return QImage::fromData(png); }, bytes);
        if (picture.isNull())
            failure = u"Não foi possível mostrar esta imagem."_s;
    } catch (...) {
        failure = u"Imagem indisponível. Seu texto foi preservado. Restaure um backup completo para "
                  u"recuperar a imagem."_s;
    }
    if (self)
        done(std::move(picture), std::move(failure));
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
        if (t == QAccessible::Value)
            return NoteImageHandle::widthText(image().shownWidth());
        if (t == QAccessible::Description)
            return QString();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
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

QAccessibleInterface *handleAccessible(const QString &, QObject *object)
{
    if (auto *handle = qobject_cast<NoteImageHandle *>(object))
        return new HandleAccessible(handle);
    return nullptr;
}

} // namespace

NoteInlineImage::NoteInlineImage(StudyController &controller, QString disciplineId, QString pageId,
                                 NoteImageRef image, qreal availableWidth, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _disciplineId(std::move(disciplineId))
    , _pageId(std::move(pageId))
    , _image(std::move(image))
    , _availableWidth(availableWidth)
{
    static const bool installed = [] {
        QAccessible::installFactory(handleAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(u"note-image-"_s + _image->id);
    setAttribute(Qt::WA_Hover);
    _spinner = new TirSpinner(this);
    _caption = new QLabel(this);
    _caption->setObjectName(u"note-image-caption-"_s + _image->id);
    _caption->setFont(TirFonts::text(14, 400));
    _caption->setWordWrap(true);
    _handle = new NoteImageHandle(*this);
    _handle->setObjectName(u"note-image-resize-"_s + _image->id);
    _handle->setAccessibleName(u"Redimensionar imagem"_s);
    load();
    relayout();
}

NoteInlineImage::~NoteInlineImage() = default;

void NoteInlineImage::rebuild(QString disciplineId, QString pageId, NoteImageRef image, qreal availableWidth)
{
    const bool otherImage = image->id != _image->id;
    _disciplineId = std::move(disciplineId);
    _pageId = std::move(pageId);
    _image = std::move(image);
    _availableWidth = availableWidth;
    if (otherImage) {
        setObjectName(u"note-image-"_s + _image->id);
        _handle->setObjectName(u"note-image-resize-"_s + _image->id);
        load();
    }
    // A drag whose page moved underneath it ends without storing anything.
    if (_edit && !applies(*_edit)) {
        _edit.reset();
        _dragWidth.reset();
    }
    relayout();
}

qreal NoteInlineImage::maximum() const
{
    const qreal byHeight = kMaxShownHeight * _image->width / qreal(_image->height);
    return std::clamp(std::min({_availableWidth, qreal(kMaxStored), byHeight}), 1.0, qreal(kMaxStored));
}

qreal NoteInlineImage::clampWidth(qreal width) const
{
    const qreal most = maximum();
    return std::clamp(width, std::min(qreal(kMinStored), most), most);
}

QSizeF NoteInlineImage::pictureSize() const
{
    return {_shownWidth, _shownWidth * _image->height / qreal(_image->width)};
}

void NoteInlineImage::load()
{
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _picture = QImage();
    _failure.clear();
    const QPointer<NoteInlineImage> self(this);
    loadPicture(self, _controller, _image->id, [self, generation](QImage picture, QString failure) {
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
    _shownWidth = clampWidth(_dragWidth.value_or(_image->displayWidth));
    const QSizeF picture = pictureSize();
    const int pictureHeight = int(std::ceil(picture.height()));
    const int width = int(std::ceil(_shownWidth));
    const QString caption = _image->caption;
    _caption->setText(caption);
    _caption->setVisible(!caption.isEmpty());
    int height = pictureHeight;
    if (!caption.isEmpty()) {
        const int captionHeight = _caption->heightForWidth(width);
        _caption->setGeometry(0, pictureHeight + 8, width, captionHeight);
        height += 8 + captionHeight;
    }
    setAccessibleName(caption.isEmpty() ? _image->name : caption);
    _spinner->setVisible(_loading);
    const QSize spin = _spinner->sizeHint();
    _spinner->setGeometry(
        QRect(QPoint((width - spin.width()) / 2, (pictureHeight - spin.height()) / 2), spin));
    const int area = int(kHandleArea);
    _handle->setGeometry(width - area, pictureHeight - area, area, area);
    _handle->raise();
    setFixedSize(width, height);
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
    _handle->update();
    QWidget::enterEvent(event);
}

void NoteInlineImage::leaveEvent(QEvent *event)
{
    _hovered = false;
    _handle->update();
    QWidget::leaveEvent(event);
}

std::optional<NoteInlineImage::EditContext> NoteInlineImage::capture() const
{
    if (!_controller)
        return std::nullopt;
    const NotePageRef page = _controller->selectedNotePage();
    return EditContext{.controller = _controller,
                       .disciplineId = _disciplineId,
                       .pageId = _pageId,
                       .document = page ? page->document : NoteDocumentRef(),
                       .revision = _controller->dataRevision(),
                       .image = _image};
}

bool NoteInlineImage::applies(const EditContext &context) const
{
    StudyController *controller = _controller.data();
    if (!controller || controller != context.controller.data()
        || controller->dataRevision() != context.revision || _disciplineId != context.disciplineId
        || _pageId != context.pageId || controller->selectedDisciplineId() != context.disciplineId)
        return false;
    const NotePageRef page = controller->selectedNotePage();
    if (!page || page->id != context.pageId || !same(page->document, context.document)
        || !page->document->imageIds().contains(context.image->id))
        return false;
    return std::any_of(page->images.cbegin(), page->images.cend(),
                       [&](const NoteImageRef &record) { return same(record, context.image); });
}

void NoteInlineImage::commitWidth(const EditContext &context, qreal width)
{
    if (!applies(context))
        return;
    const int stored = std::clamp(int(std::lround(width)), kMinStored, kMaxStored);
    if (stored != context.image->displayWidth)
        context.controller->editNoteImage(context.disciplineId, context.pageId, context.image->id, stored);
}

void NoteInlineImage::step(qreal delta)
{
    if (_edit || !_controller || !_controller->selectedNotePage())
        return;
    if (const std::optional<EditContext> context = capture())
        commitWidth(*context, clampWidth(_shownWidth + delta));
}

void NoteInlineImage::startDrag(QPointF globalPosition)
{
    if (!_controller || !_controller->selectedNotePage())
        return;
    const std::optional<EditContext> context = capture();
    if (!context || !applies(*context))
        return;
    const qreal scale = QLineF(mapToGlobal(QPointF(0, 0)), mapToGlobal(QPointF(1, 0))).length();
    _dragScale = scale > 0 ? scale : 1;
    _dragOrigin = globalPosition;
    _dragStartWidth = _shownWidth;
    _edit = context;
    _dragWidth = _dragStartWidth;
    relayout();
}

void NoteInlineImage::updateDrag(QPointF globalPosition)
{
    if (!_edit)
        return;
    if (!applies(*_edit)) {
        cancelDrag();
        return;
    }
    const QPointF d = (globalPosition - _dragOrigin) / _dragScale;
    const qreal r = _image->height / qreal(_image->width);
    // The pointer's movement along the picture's diagonal, in width units.
    const qreal change = (d.x() + d.y() * r) / (r * r + 1);
    _dragWidth = clampWidth(_dragStartWidth + change);
    relayout();
}

void NoteInlineImage::finishDrag()
{
    const std::optional<EditContext> context = std::exchange(_edit, std::nullopt);
    const std::optional<qreal> width = std::exchange(_dragWidth, std::nullopt);
    relayout();
    if (context && width)
        commitWidth(*context, *width);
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
    shape.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(shape, brandAccent(this));
    painter.setPen(QPen(surfaces(this).inset(), 1));
    painter.drawPath(shape);
}

void NoteImageHandle::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        if (_image.isDragging()) {
            _image.cancelDrag();
            event->accept();
            return;
        }
        break;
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
    setFocus(Qt::MouseFocusReason);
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
    update();
    QWidget::focusInEvent(event);
}

void NoteImageHandle::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tirven
