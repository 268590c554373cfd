/*
 * Shows one note in its own window and keeps the editor and the session in step. Edits travel from
 * the editing controller to the session; every session notification comes back through the page's
 * changed(), which reloads a differing document, refreshes images and rebuilds the warning strip.
 * Pasting and image loading are coroutines, so after each wait they check that the page still
 * exists before touching its state. The root widget owns the session, applies the theme from the
 * same notifications and must delete the page before it disposes of the session.
 */
#include "ui/shell/floating_note_app.h"

#include "application/editor/note_editing_controller.h"
#include "application/notes/floating_note_session.h"
#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/widget_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kWarningText = 0xFFF2CA66;

// Fetches the bytes of one image of the page once, and hands the picture to the page.
QCoro::Task<> floatingNoteFetchImage(QPointer<QWidget> page, FloatingNoteSession *session, QString id,
                                     std::function<void(QString, QImage)> done)
{
    QByteArray bytes;
    // A failed read ends as empty bytes, which decode to a null image, so the callback runs either
    // way and has to test for null.
    try {
        QCoro::Task<QByteArray> reading = session->bridge().image(id);
        bytes = co_await std::move(reading);
    } catch (...) {
        bytes.clear();
    }
    // The callback captures the page's state, so it must not run once the page is destroyed during
    // the wait.
    if (!page)
        co_return;
    done(std::move(id), QImage::fromData(bytes, "PNG"));
}

/** An image of the floating page, over its run: as wide as its record asks within the room, an
 *  inset box until its picture arrives, then the picture fitted inside with rounded corners. */
class FloatingNoteImage final : public QWidget {
public:
    FloatingNoteImage(const NoteImage &record, qreal maximum)
    {
        setObjectName(u"floating-image-"_s + record.id);
        setAccessibleName(record.name.isEmpty() ? u"Imagem"_s : record.name);
        // Mouse events pass through to the widget beneath, so the picture does not block clicks
        // meant for the text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(record, maximum);
    }

    void resize(const NoteImage &record, qreal maximum)
    {
        // The height follows the record's proportions: an 800 by 600 image asked to show at 600
        // with a maximum of 400 becomes 400 by 300. A record without a width becomes a square, and
        // neither side drops below 1.
        const qreal width = std::max<qreal>(1, std::min<qreal>(record.displayWidth, maximum));
        const qreal height = record.width > 0 ? width * record.height / record.width : width;
        setFixedSize(int(std::round(width)), std::max(1, int(std::round(height))));
    }
    /** A null picture keeps the one shown. */
    void setPicture(const QImage &picture)
    {
        if (picture.isNull())
            return;
        _picture = picture;
        update();
    }
    [[nodiscard]] bool hasPicture() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (_picture.isNull()) {
            p.fillRect(rect(), surfaces(this).inset());
            return;
        }
        // The decoded picture may differ in proportion from the record, so it is fitted and
        // centered: a 100 by 50 picture in a 200 by 200 widget is drawn 200 by 100, starting 50
        // down.
        const QSizeF fitted = QSizeF(_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                            fitted);
        QPainterPath clip;
        clip.addRoundedRect(target, 8, 8);
        // The clip follows the fitted picture and not the widget, so the corners are rounded even
        // when space is left around it.
        p.setClipPath(clip);
        p.drawImage(target, _picture);
    }

private:
    QImage _picture;
};

} // namespace

struct FloatingNotePage::State {
    FloatingNotePage *q;
    FloatingNoteSession &session;
    std::unique_ptr<NoteEditingController> text;
    NoteEditorFocus focus;
    NoteBlocksEditor *editor = nullptr;
    QWidget *strip = nullptr;
    QVBoxLayout *column = nullptr;
    // Room for images, set on resize; 0 until the first one, when the width the field offers is
    // used alone.
    int editorWidth = 0;
    // True while a paste waits for the session; a second paste in that time is ignored.
    bool pasting = false;
    quint64 listener = 0;
    // Decoded pictures by image id, so a rebuilt widget gets its picture without another fetch.
    QHash<QString, QImage> images;
    // Ids whose fetch was started. They are entered before the fetch begins, so a refresh during
    // the wait starts no second one.
    QSet<QString> requested;
    // What the image widgets were sized from; a record added or resized sizes them again.
    QList<std::tuple<QString, int, int, int>> shownImages;
    // Shared with the paste coroutine and the menu callbacks, which keep their own copy and can
    // still read it after this state is freed. The destructor sets it to false.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    State(FloatingNotePage *page, FloatingNoteSession &s)
        : q(page)
        , session(s)
    {
    }

    void changed();
    void rebuildStrip();
    bool onKey(QKeyEvent *event);
    QWidget *imageWidget(const QString &id, qreal available, QWidget *existing);
    QCoro::Task<> paste();
    void notice(const QString &message) const
    {
        if (TirNoticeHost *host = TirNoticeHost::of(q))
            host->showNotice(message, {}, {}, kNoticeMs);
    }
};

FloatingNotePage::FloatingNotePage(FloatingNoteSession &session, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>(this, session))
{
    setObjectName(u"floating-note-page"_s);
    setAccessibleName(u"Nota flutuante"_s);
    setAutoFillBackground(true);
    State &s = *_state;
    const auto &snapshot = session.snapshot();
    // Each edit goes straight to the session. Before the first snapshot the controller starts on
    // an empty plain document, which changed() replaces later.
    s.text = std::make_unique<NoteEditingController>(
        snapshot ? snapshot->document : NoteDocument::plain({}),
        [&session](const NoteDocumentRef &document) { session.edited(document); });

    s.column = new QVBoxLayout(this);
    s.column->setContentsMargins(0, 0, 0, 0);
    s.column->setSpacing(0);

    NoteBlocksEditorOptions options;
    options.font = TirFonts::text(16);
    options.font.setFamilies({options.font.family(), u"Segoe UI Symbol"_s, u"DejaVu Sans"_s});
    options.lineHeight = 1.6;
    options.minLines = 1;
    options.autofocus = true;
    options.readOnly = session.isGone();
    options.hintText = u"O que você aprendeu hoje?"_s;
    options.collapsed = false;
    options.editorKey = u"floating-note-editor"_s;
    options.blockKeyPrefix = u"floating-note-block"_s;
    options.keys = [&s](QKeyEvent *event) { return s.onKey(event); };
    options.contextMenu = [&s](NoteTextField &field) -> QMenu * {
        const std::shared_ptr<bool> alive = s.alive;
        return noteBlocksMenu(
            field, *s.text,
            [&s, alive] {
                if (*alive)
                    s.focus.requestFocus();
            },
            [&s, alive] {
                if (*alive)
                    (void)s.paste();
            });
    };
    s.editor = new NoteBlocksEditor(*s.text, s.focus, options);
    s.editor->setAccessibleName(u"Anotação"_s);
    s.editor->setImageWidget([&s](const QString &id, qreal available, QWidget *existing) {
        return s.imageWidget(id, available, existing);
    });
    auto *editorRow = new QHBoxLayout;
    editorRow->setContentsMargins(16, 0, 16, 0);
    editorRow->addWidget(s.editor);
    s.column->addLayout(editorRow, 1);

    // Registered only once the text and the editor exist, because changed() uses both. The direct
    // call after it brings the page to the session's present state without waiting for a
    // notification.
    s.listener = session.addListener([&s] { s.changed(); });
    s.changed();
}

FloatingNotePage::~FloatingNotePage()
{
    *_state->alive = false;
    // The listener captures the state by reference, so it has to be removed before the state is
    // freed.
    _state->session.removeListener(_state->listener);
}

NoteEditingController &FloatingNotePage::text() const
{
    return *_state->text;
}

void FloatingNotePage::paste()
{
    (void)_state->paste();
}

void FloatingNotePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The 32 is the editor row's left and right margins of 16. A page 400 wide leaves 356 for
    // images, and a very narrow one still leaves 1.
    _state->editorWidth = std::max(1, width() - 32 - 12);
}

void FloatingNotePage::State::changed()
{
    const auto &snapshot = session.snapshot();
    // A notification that brings an equal document does not reload it, so the caret is left alone
    // when only the save status or theme changed.
    if (snapshot && !same(snapshot->document, text->document())) {
        const NoteTextSelection before = text->selection();
        text->load(snapshot->document);
        // Loading may shorten the text, so both ends of the old selection are clamped: 10 to 14 in
        // a new text of length 12 becomes 10 to 12. Without a valid selection the caret goes to
        // the end.
        const qsizetype length = snapshot->document->length();
        if (before.isValid())
            text->setSelection(
                NoteTextSelection::range(std::min(before.base, length), std::min(before.extent, length)));
        else
            text->setSelection(NoteTextSelection::range(length, length));
    }
    if (snapshot) {
        QList<std::tuple<QString, int, int, int>> records;
        for (const NoteImageRef &image : snapshot->images)
            records.append({image->id, image->width, image->height, image->displayWidth});
        // Compares ids and sizes in order, so notifications that leave the images unchanged do not
        // refresh the widgets.
        if (records != shownImages) {
            shownImages = std::move(records);
            editor->refreshImageWidgets();
        }
    }
    setFillColor(q, surfaces(q).panel());
    // Hidden until there is a page to show, so nothing is typed into the placeholder document; a
    // page that is gone keeps its text visible.
    editor->setVisible(snapshot.has_value() || session.isGone());
    rebuildStrip();
}

void FloatingNotePage::State::rebuildStrip()
{
    // The strip is made anew on every notification; deleting the widget also takes it out of the
    // column layout.
    delete strip;
    strip = nullptr;
    QString message;
    QList<std::tuple<QString, QString, std::function<void()>>> buttons;
    // The states are tested by weight and only one is shown: a missing page hides a conflict, and
    // a conflict hides a failed save. A missing page offers no buttons, since nothing can be saved
    // to it.
    if (session.isGone()) {
        message = u"Esta página não existe mais."_s;
    } else if (session.conflict()) {
        message = u"Esta página mudou em outra janela."_s;
        buttons = {{u"Usar versão salva"_s, u"floating-use-saved"_s, [this] { session.useSaved(); }},
                   {u"Salvar minha edição"_s, u"floating-keep-mine"_s, [this] { session.keepMine(); }}};
    } else if (session.saveFailed()) {
        message = u"A nota ainda não foi salva. Resolva o aviso antes de fechar."_s;
        buttons = {{u"Tentar de novo"_s, u"floating-retry"_s, [this] { session.retrySave(); }}};
    }
    // Read-only follows the page: once gone, nothing is edited any more.
    for (qsizetype i = 0; i < editor->fieldCount(); ++i) {
        if (NoteTextField *field = editor->field(i))
            field->setReadOnly(session.isGone());
    }
    if (message.isEmpty())
        return;
    strip = new QWidget;
    strip->setObjectName(u"floating-warning"_s);
    strip->setAccessibleName(message);
    strip->setAutoFillBackground(true);
    setFillColor(strip, surfaces(q).raised());
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto *label = new QLabel(message);
    label->setObjectName(u"floating-warning-text"_s);
    label->setAccessibleName(message);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(12));
    setTextColor(label, QColor::fromRgba(kWarningText));
    row->addWidget(label, 1);
    for (const auto &[labelText, key, action] : buttons) {
        auto *button = new TirButton(labelText, TirButtonKind::text);
        button->setObjectName(key);
        button->setAccessibleName(labelText);
        QObject::connect(button, &QAbstractButton::clicked, q, action);
        row->addWidget(button);
    }
    column->insertWidget(0, strip);
    // The strip appears without moving the focus, so an alert event is what tells a screen reader
    // about it.
    QAccessibleEvent announce(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

// Returns true when the key was handled here and false to leave it to the field. Only presses with
// Control or Meta are considered, so plain typing always passes through.
bool FloatingNotePage::State::onKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_V:
        (void)paste();
        return true;
    case Qt::Key_C:
    case Qt::Key_X: {
        // With one segment the field's own copy and cut are enough; with more, the selection may
        // span several blocks, which a single field cannot copy.
        if (text->segments().size() <= 1)
            return false;
        // On a page that is gone, a cut only copies, because its text may no longer change.
        const bool cut = event->key() == Qt::Key_X && !session.isGone();
        copyNoteBlocks(*text, cut);
        if (cut)
            focus.requestFocus();
        return true;
    }
    case Qt::Key_Z:
        if (shift)
            text->redo();
        else
            text->undo();
        return true;
    case Qt::Key_Y:
        text->redo();
        return true;
    case Qt::Key_B:
        text->toggle(u"bold");
        return true;
    case Qt::Key_I:
        text->toggle(u"italic");
        return true;
    case Qt::Key_U:
        text->toggle(u"underline");
        return true;
    default:
        break;
    }
    // Tried after the switch, so a letter handled above can never act as an alignment key.
    if (const std::optional<NoteAlign> align = noteAlignForKey(event->key())) {
        text->alignParagraphs(*align);
        return true;
    }
    return false;
}

// Gives the editor the widget for one image id, reusing the existing one when its kind still fits.
// It also starts the image's fetch the first time the id is seen with a record.
QWidget *FloatingNotePage::State::imageWidget(const QString &id, qreal available, QWidget *existing)
{
    const auto &snapshot = session.snapshot();
    NoteImageRef record;
    if (snapshot) {
        for (const NoteImageRef &image : snapshot->images) {
            if (image->id == id)
                record = image;
        }
    }
    // Text can name an image the snapshot has no record of; a label then stands in its place, and
    // an earlier label is reused.
    if (!record) {
        if (auto *label = qobject_cast<QLabel *>(existing))
            return label;
        auto *label = new QLabel(u"[Imagem indisponível]"_s);
        label->setObjectName(u"floating-image-"_s + id);
        label->setFont(TirFonts::text(14));
        setTextColor(label, QColor::fromRgba(TirColors::muted));
        label->adjustSize();
        return label;
    }
    // The room the page leaves for images, whatever the field offers; never less than 1.
    const qreal maximum =
        std::max<qreal>(1, std::min<qreal>(available, editorWidth > 0 ? editorWidth : available));
    // The cast is null when the existing widget is the unavailable label, so a new image widget is
    // made once the record arrives. It is a dynamic_cast because the image class has no Q_OBJECT
    // macro.
    auto *shown = dynamic_cast<FloatingNoteImage *>(existing);
    if (shown)
        shown->resize(*record, maximum);
    else
        shown = new FloatingNoteImage(*record, maximum);
    if (const auto found = images.constFind(id); found != images.constEnd())
        shown->setPicture(found.value());
    if (!requested.contains(id)) {
        requested.insert(id);
        (void)floatingNoteFetchImage(q, &session, id, [this](QString imageId, QImage image) {
            if (image.isNull())
                return;
            images.insert(imageId, image);
            // The widget is looked up again by id, since the one returned below may have been
            // replaced during the fetch.
            if (auto *widget = dynamic_cast<FloatingNoteImage *>(editor->imageWidget(imageId)))
                widget->setPicture(image);
        });
    }
    return shown;
}

QCoro::Task<> FloatingNotePage::State::paste()
{
    if (pasting || session.isGone() || !session.snapshot())
        co_return;
    // The range is read before the wait and used for the whole paste, even if the selection moves
    // meanwhile. Without a valid selection it is the end of the text.
    const NoteTextSelection selection = text->selection();
    const qsizetype length = text->document()->length();
    const qsizetype start = selection.isValid() ? selection.start() : length;
    const qsizetype end = selection.isValid() ? selection.end() : length;
    pasting = true;
    const std::shared_ptr<bool> living = alive;
    FloatingNotePaste result = FloatingNotePaste::failed;
    try {
        QCoro::Task<FloatingNotePaste> pastingImage = session.pasteImage(start, end);
        result = co_await std::move(pastingImage);
    } catch (...) {
        result = FloatingNotePaste::failed;
    }
    // After the wait the state may be freed; the local copy of the flag is the only thing that may
    // be read before this test.
    if (!*living)
        co_return;
    pasting = false;
    switch (result) {
    case FloatingNotePaste::failed:
        // In these three states the warning strip already tells the user what is wrong, so no
        // notice is added.
        if (!session.conflict() && !session.saveFailed() && !session.isGone())
            notice(u"Não foi possível colar. Tente de novo."_s);
        break;
    case FloatingNotePaste::nothing: {
        QString plain = QApplication::clipboard()->text();
        // U+FFFC is Unicode's placeholder for an embedded object. It is removed from pasted text,
        // and a clipboard holding nothing else inserts nothing.
        plain.remove(QChar(0xFFFC));
        if (!plain.isEmpty())
            text->insertSymbol(plain);
        break;
    }
    case FloatingNotePaste::image:
        if (!session.conflict()) {
            // Puts the caret one position after the start of the paste: a paste at 5 leaves it at
            // 6, or at the end of a shorter text. In a conflict the caret is not moved.
            const qsizetype caret = std::min(start + 1, text->document()->length());
            text->setSelection(NoteTextSelection::range(caret, caret));
        }
        break;
    }
}

FloatingNoteApp::FloatingNoteApp(std::unique_ptr<FloatingNoteSession> session, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _session(std::move(session))
{
    setObjectName(u"floating-note-app"_s);
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the layout makes this widget its parent.
    _page = new FloatingNotePage(*_session);
    layout->addWidget(_page);
    // Owned by this widget, and found from the page through TirNoticeHost::of when a paste fails.
    new TirNoticeHost(this, clock);
    applyTheme();
    _listener = _session->addListener([this] { applyTheme(); });
}

FloatingNoteApp::~FloatingNoteApp()
{
    _session->removeListener(_listener);
    // The page listens to the session: it goes first.
    delete _page;
    _page = nullptr;
    // Disposed of last, when neither this widget nor the page listens any more.
    _session->dispose();
}

void FloatingNoteApp::applyTheme()
{
    const auto &snapshot = _session->snapshot();
    const QString brandName = snapshot ? snapshot->brand : QString();
    const QString appearanceName = snapshot ? snapshot->appearance : QString();
    // The theme test lets the first call through even when the names equal the initial members;
    // later calls with the same names do nothing.
    if (tirThemeOf(this) && brandName == _brand && appearanceName == _appearance)
        return;
    _brand = brandName;
    _appearance = appearanceName;
    BrandTheme brand = BrandTheme::tirven;
    AppTheme appearance = AppTheme::black;
    // Each name is parsed on its own, so an unknown brand falls back to the default and still
    // keeps a valid appearance, and the reverse.
    try {
        brand = parseBrandTheme(brandName);
    } catch (...) {
    }
    try {
        appearance = parseAppTheme(appearanceName);
    } catch (...) {
    }
    setTirTheme(this, tirThemeData(brand, appearance, true));
    // The page first filled itself in its constructor, before any theme was set here, so its
    // background is set again with each new theme.
    if (_page)
        setFillColor(_page, surfaces(this).panel());
}

} // namespace tirven
