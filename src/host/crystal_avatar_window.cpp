/*
 * Runs the desktop avatar: a frameless window that shows a character, the book or the crystal. The
 * setters and setActive update the state, restart the timer and call tick, which draws into
 * _canvas and hands it to the surface through present. A character's frames are read by a
 * background thread, published under _mutex and taken over by ensureFrame during a tick. The
 * surface sends mouse gestures back to its owner, which decides about grabbing, hiding and saving
 * the place. A choice made before the window exists is kept until setActive creates it.
 */
#include "host/crystal_avatar_window.h"

#include "base/files.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The row order must match avatar::Figure, because tick casts a row's index to it. The fps is the
// pace of the frame sequence, not the rate of the redraw timer.
struct AvatarCharacterRow {
    QStringView name;
    QStringView folder;
    int fps;
};

// Index 0 and 1 of the character table; the book (-1) has no frames.
constexpr std::array<AvatarCharacterRow, 2> kAvatarCharacters{{{u"mage", u"mage", 24}, {u"tir", u"tir", 30}}};

// Numbers start at 0, so the last frame counted is 998 and names keep three digits.
constexpr int kAvatarMaxFrames = 999;
constexpr int kAvatarMaxFrameSide = 2048;
constexpr int kAvatarEdgeMargin = 16;
constexpr int kAvatarGrabAlpha = 48;

// Pads the number to three digits: 7 in `folder` gives "folder/007", to which the callers add the
// ending.
QString avatarFrameStem(const QString &folder, int number)
{
    return folder + u'/' + QString::asprintf("%03d", number);
}

bool avatarIsFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool avatarFrameSideValid(int side)
{
    return side >= 1 && side <= kAvatarMaxFrameSide;
}

} // namespace

// The avatar's own window. Qt draws the canvas with its alpha; the window itself knows only how
// to hand mouse gestures back to its owner.
class CrystalAvatarSurface final : public QWidget {
public:
    // The flags and attributes together let the avatar appear above other windows without taking
    // the keyboard focus from the one in use.
    explicit CrystalAvatarSurface(CrystalAvatarWindow &owner)
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                      | Qt::WindowDoesNotAcceptFocus)
        , _owner(owner)
    {
        setObjectName(u"crystal-avatar"_s);
        setWindowTitle(u"Cristal Tirven"_s);
        setAccessibleName(u"Cristal Tirven"_s);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::SizeAllCursor);
    }

    void setPicture(const QImage &picture)
    {
        // QImage shares its pixels until one side writes, so this is cheap; the owner's next
        // drawing detaches its canvas and leaves this picture as presented.
        _picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Source mode replaces the pixels together with their alpha. Blending would leave the
        // previous picture visible under the transparent parts.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.drawImage(0, 0, _picture);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _owner.grabsAt(event->position().toPoint())) {
            // The distance from the window's corner to the pointer; keeping it constant while
            // moving stops the window from jumping to the pointer.
            _grab = event->globalPosition().toPoint() - pos();
            event->accept();
            return;
        }
        event->ignore();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_grab)
            return;
        move(event->globalPosition().toPoint() - *_grab);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            // One right click can also raise a context menu event that dismisses again; a second
            // dismiss changes nothing.
            _owner.dismiss();
            return;
        }
        if (event->button() == Qt::LeftButton && _grab) {
            _grab.reset();
            // The place is reported once at the end of the drag, not on every move, because the
            // owner writes it to a file.
            _owner.dragEnded(pos());
        }
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        event->accept();
        _owner.dismiss();
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Closing from the system hides it as a right click does; the owner destroys it.
        event->ignore();
        _owner.dismiss();
    }

private:
    CrystalAvatarWindow &_owner;
    QImage _picture;
    std::optional<QPoint> _grab;
};

// Frames --------------------------------------------------------------------------------------------

QImage loadAvatarFrame(const QString &folder, int number, int width, int height)
{
    // A frame is two files of one stem: the colours in a .jpg and the opacity in a "-a.png". If
    // either fails to load, their sizes differ or a side is out of range, the result is a null
    // image, which callers take as "no frame".
    const QString stem = avatarFrameStem(folder, number);
    const QImage color(stem + u".jpg"_s);
    const QImage mask(stem + u"-a.png"_s);
    if (color.isNull() || mask.isNull() || color.size() != mask.size() || !avatarFrameSideValid(color.width())
        || !avatarFrameSideValid(color.height()) || width <= 0 || height <= 0)
        return {};
    const QImage rgb = color.convertToFormat(QImage::Format_RGB32);
    const QImage alpha = mask.convertToFormat(QImage::Format_RGB32);
    QImage combined(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *c = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        const auto *m = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(combined.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // One channel of the mask is enough, since a grey picture has the same value in all
            // three.
            const int a = qBlue(m[x]);
            // Multiplies by the opacity with rounding, as the premultiplied format requires: 200
            // at opacity 128 is 25,727 / 255, so 100.
            auto pre = [a](int v) { return (v * a + 127) / 255; };
            out[x] = qRgba(pre(qRed(c[x])), pre(qGreen(c[x])), pre(qBlue(c[x])), a);
        }
    }
    // Leaves a transparent edge of at least one pixel: an 80 x 60 frame holds a 78 x 58 picture.
    const int border = std::max(1, width / 80);
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    const int innerWidth = width - 2 * border;
    const int innerHeight = height - 2 * border;
    // With no room inside the border the frame stays fully transparent, yet it is not null.
    if (innerWidth > 0 && innerHeight > 0) {
        QPainter p(&frame);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(
            QPoint(border, border),
            combined.scaled(innerWidth, innerHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return frame;
}

int countAvatarFrames(const QString &folder)
{
    // Counts up to the first gap: with frames 000, 001 and 003 the result is 2. Both files must
    // exist, but they are not opened, so a damaged frame still counts.
    int k = 0;
    while (k < kAvatarMaxFrames) {
        const QString stem = avatarFrameStem(folder, k);
        if (!avatarIsFile(stem + u".jpg"_s) || !avatarIsFile(stem + u"-a.png"_s))
            break;
        ++k;
    }
    return k;
}

// The window -----------------------------------------------------------------------------------------

CrystalAvatarWindow::CrystalAvatarWindow(Options options)
    : _options(std::move(options))
    , _clock(_options.clock ? _options.clock : &systemClock())
{
    // Options left empty get working defaults, so the rest of the class can call them without a
    // check.
    if (!_options.animations)
        _options.animations = [] { return true; };
    if (!_options.systemScale)
        _options.systemScale = [] {
            const QScreen *screen = QGuiApplication::primaryScreen();
            return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
        };
    if (!_options.workArea)
        _options.workArea = [] {
            const QScreen *screen = QGuiApplication::primaryScreen();
            return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
        };
}

CrystalAvatarWindow::~CrystalAvatarWindow()
{
    // Joins the loader thread before the members it writes to are destroyed.
    close();
}

MethodReply CrystalAvatarWindow::handle(const MethodCall &call)
{
    static const QString code = u"avatar-arguments"_s;
    if (call.method == u"setTheme"_s) {
        // as() gives a null pointer for an argument of another type, which gets the same message
        // as an unknown name.
        const QString *name = call.arguments.as<QString>();
        const QString refused = name ? setTheme(*name) : u"Tema inválido."_s;
        return refused.isEmpty() ? MethodReply::success() : MethodReply::error(code, refused);
    }
    if (call.method == u"setCharacter"_s) {
        const QString *name = call.arguments.as<QString>();
        const QString refused = name ? setCharacter(*name) : u"Personagem inválido."_s;
        return refused.isEmpty() ? MethodReply::success() : MethodReply::error(code, refused);
    }
    if (call.method == u"setActive"_s) {
        const bool *active = call.arguments.as<bool>();
        if (!active)
            return MethodReply::error(code, u"Estado inválido."_s);
        const QString failed = setActive(*active);
        // A window that cannot be opened is reported under a code of its own, apart from the code
        // for bad arguments.
        return failed.isEmpty() ? MethodReply::success() : MethodReply::error(u"avatar-window"_s, failed);
    }
    return MethodReply::notImplemented();
}

QString CrystalAvatarWindow::setTheme(const QString &name)
{
    const int index = avatar::themeIndex(name);
    if (index < 0)
        return u"Tema inválido."_s;
    _theme = index;
    // Shows the new colours at once if the crystal is on screen, even without a running timer;
    // while the avatar is hidden tick does nothing and the index is simply kept.
    tick();
    return {};
}

QString CrystalAvatarWindow::setCharacter(const QString &name)
{
    // -2 marks an unknown name, because -1 already stands for the book.
    int selected = -2;
    if (name == u"book"_s)
        selected = -1;
    for (size_t i = 0; i < kAvatarCharacters.size(); ++i) {
        if (name == kAvatarCharacters[i].name)
            selected = int(i);
    }
    if (selected == -2)
        return u"Personagem inválido."_s;
    _selected = selected;
    ensureFolder();
    int count = 0;
    if (selected >= 0)
        count = countAvatarFrames(_folder + u'/' + kAvatarCharacters[size_t(selected)].folder);
    // _selected keeps what was asked for and _active what can be drawn. A character without frames
    // leaves _active at -1 while _selected stays 0 or 1, and tick then draws the crystal.
    _active = count > 0 ? selected : -1;

    // Ends the old loader and discards what it published, so that ensureFrame cannot move the
    // former character's frames into the new list.
    stopLoader();
    _frameCount = _active >= 0 ? count : 0;
    _frames.assign(size_t(_frameCount), QImage());
    // The masks depend on the figure and the size; tick builds them again when it first needs
    // them.
    _masks.reset();
    _start = now();

    if (_active >= 0) {
        // Characters follow the system scale within limits: 1.25 gives 100 x 75, and anything
        // above 1.5 stays at 120 x 90.
        const double scale = std::clamp(_options.systemScale(), 1.0, 1.5);
        resize(int(std::lround(80 * scale)), int(std::lround(60 * scale)));
    } else {
        resize(avatar::kSceneSide, avatar::kSceneSide);
    }

    // Until a block first shows the avatar there is no window to draw in and no frame to load:
    // the choice alone is kept.
    if (!_surface)
        return {};
    loadBookIfNeeded();
    restartTimer();
    // Runs before the loader starts: with no load pending, ensureFrame reads the needed frames
    // itself, so a visible avatar changes at once.
    tick();
    startLoader();
    return {};
}

QString CrystalAvatarWindow::setActive(bool active)
{
    if (!active) {
        _visible = false;
        // Deactivating also forgets a dismissal, so the next activation shows the avatar again.
        // The window and its frames are kept.
        _dismissed = false;
        _timer.cancel();
        if (_surface)
            _surface->hide();
        return {};
    }
    const bool created = !_surface;
    if (created && !createWindow()) {
        close();
        return u"Não foi possível abrir o avatar."_s;
    }
    // setCharacter sets this flag through ensureFolder, so it also tells whether a character has
    // been chosen yet. Without a choice the book is the default.
    if (!_folderComputed)
        (void)setCharacter(u"book"_s);
    else if (created)
        startLoader(); // the character chosen before the window existed
    loadBookIfNeeded();
    _visible = true;
    // Forces the next tick to draw even if its frame number equals the last one.
    _lastFrame = -1;
    // The character and the book begin their motion anew on each activation; the crystal goes on
    // from its earlier start.
    if (_active >= 0 || (_selected == -1 && !_book.isNull()))
        _start = now();
    // While a dismissal stands, the avatar becomes active but stays hidden. Otherwise the picture
    // is drawn before show(), so the window does not open with an old one.
    if (!_dismissed) {
        restartTimer();
        tick();
        _surface->show();
    }
    return {};
}

void CrystalAvatarWindow::settingsChanged()
{
    // Reads the animation setting again and resets the frame number, so the tick that follows
    // redraws even when animations are now off and no timer runs.
    restartTimer();
    tick();
}

void CrystalAvatarWindow::dismiss()
{
    // Lasts until setActive(false); another setActive(true) does not bring the avatar back.
    _dismissed = true;
    _timer.cancel();
    if (_surface)
        _surface->hide();
}

void CrystalAvatarWindow::close()
{
    // Timer and loader stop first, so neither works on while the surface and the canvas go. The
    // character and the frames loaded so far are kept for a later setActive(true).
    _timer.cancel();
    stopLoader();
    _surface.reset();
    _canvas = QImage();
    _visible = false;
}

QWidget *CrystalAvatarWindow::window() const
{
    return _surface.get();
}

bool CrystalAvatarWindow::isShown() const
{
    return _surface && _surface->isVisible();
}

bool CrystalAvatarWindow::createWindow()
{
    _surface = std::make_unique<CrystalAvatarSurface>(*this);
    _canvas = QImage(_width, _height, QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null. The surface is then dropped too, so that
    // surface and canvas exist together or not at all.
    if (_canvas.isNull()) {
        _surface.reset();
        return false;
    }
    _canvas.fill(Qt::transparent);
    const QSize size(_width, _height);
    QRect placed = defaultGeometry(_options.workArea(), size);
    if (const std::optional<QPoint> saved = savedPosition()) {
        const QRect there(*saved, size);
        const QRect area = workAreaFor(there);
        // A saved place counts only if the whole window fits inside one work area; otherwise the
        // corner position stands.
        if (area.contains(there))
            placed = there;
    }
    _surface->setGeometry(placed);
    followScreens();
    _start = now();
    return true;
}

void CrystalAvatarWindow::ensureFolder()
{
    if (_folderComputed)
        return;
    _folderComputed = true;
    _folder = _options.avatarFolder;
}

void CrystalAvatarWindow::loadBookIfNeeded()
{
    if (_selected != -1 || _bookTried)
        return;
    ensureFolder();
    // Set before reading, so a missing or unreadable picture is tried once. _book then stays null
    // and the crystal is drawn in its place.
    _bookTried = true;
    _book = avatar::layoutBookImage(QImage(_folder + u"/book/book.png"_s));
}

void CrystalAvatarWindow::restartTimer()
{
    // The setting is read here and cached, so a change takes effect only when the timer is
    // restarted.
    _animations = _options.animations();
    _timer.cancel();
    _lastFrame = -1;
    if (!_visible || _dismissed || !_animations || !_surface)
        return;
    const bool book = _selected == -1 && !_book.isNull();
    // The periods equal the divisors of the frame numbers in tick; change them together, or ticks
    // will skip or repeat frames.
    _timerPeriod = book ? 50 : 33;
    _timer = _clock->periodic(_timerPeriod, [this] { tick(); });
}

void CrystalAvatarWindow::resize(int width, int height)
{
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    // Without a window the new size is only noted; createWindow makes the canvas from it.
    if (!_surface)
        return;
    _canvas = QImage(_width, _height, QImage::Format_ARGB32_Premultiplied);
    _canvas.fill(Qt::transparent);
    const QRect old = _surface->geometry();
    // Keeps the bottom right corner in place: 112 x 112 at (1792, 912) becomes 80 x 60 at (1824,
    // 964). The result is then pushed back into the work area if it sticks out.
    QRect moved(QPoint(old.right() + 1 - width, old.bottom() + 1 - height), QSize(width, height));
    moved = clampedInto(moved, workAreaFor(old));
    _surface->setGeometry(moved);
}

void CrystalAvatarWindow::tick()
{
    if (_canvas.isNull() || !_visible || _dismissed)
        return;
    const qint64 elapsed = now() - _start;
    if (_selected == -1 && !_book.isNull()) {
        // Numbers the 50 ms slot: 120 ms lies in slot 2, and a second tick in the same slot
        // returns without drawing. Without animations the number stays 0, so one drawing lasts
        // until _lastFrame is reset.
        const qint64 frame = _animations ? (elapsed / 50) % 1'000'000 : 0;
        if (frame == _lastFrame)
            return;
        _lastFrame = frame;
        // Kept for grabsAt, which has to look for the book where it was last drawn.
        _bookOffset = avatar::bookOffset(elapsed, _animations);
        avatar::drawBookScene(_canvas, _book, elapsed, _animations);
        _lastPicture = AvatarPicture::book;
        present();
        return;
    }
    if (_active < 0) {
        // The crystal has no frame number and is redrawn on each tick. With animations off it
        // holds the pose of second 1.
        avatar::drawCrystal(_canvas, _theme, _animations ? elapsed / 1000.0 : 1.0, _animations);
        _lastPicture = AvatarPicture::crystal;
        present();
        return;
    }
    const qint64 frame = _animations ? (elapsed / 33) % 1'000'000 : 0;
    if (frame == _lastFrame)
        return;
    _lastFrame = frame;
    if (!_animations) {
        // The still character is a plain copy of frame 0, without warping or blending.
        if (ensureFrame(0, true)) {
            _lastPicture = AvatarPicture::character;
            present();
        }
        return;
    }
    const double t = elapsed / 1000.0;
    const int fps = kAvatarCharacters[size_t(_active)].fps;
    const auto figure = avatar::Figure(_active);
    if (const std::optional<avatar::FrameBlend> blend = avatar::actionFrames(t, fps, _frameCount)) {
        // Until both frames are there nothing is drawn and the last picture remains; as _lastFrame
        // is already set, the next try comes with the next 33 ms slot.
        if (!ensureFrame(blend->first, false) || !ensureFrame(blend->second, false))
            return;
        avatar::blendFrames(_canvas, _frames[size_t(blend->first)], _frames[size_t(blend->second)], blend->q);
    } else {
        const int detail = avatar::idleDetailFrame(t, fps, _frameCount);
        // The detail frame is optional: while it is still loading, the pose is drawn without it.
        // Frame 0 is required, since the whole pose is warped from it.
        const bool detailReady = ensureFrame(detail, false);
        if (!ensureFrame(0, false))
            return;
        if (!_masks)
            _masks = avatar::warpMasks(figure, _width, _height);
        avatar::drawIdle(_canvas, figure, _frames[0], detailReady ? &_frames[size_t(detail)] : nullptr,
                         *_masks, avatar::swayAt(t, fps, _frameCount));
    }
    _lastPicture = AvatarPicture::character;
    present();
}

void CrystalAvatarWindow::present()
{
    if (_surface)
        _surface->setPicture(_canvas);
}

bool CrystalAvatarWindow::grabsAt(QPoint point) const
{
    if (!QRect(0, 0, _width, _height).contains(point))
        return false;
    if (_selected == -1 && !_book.isNull()) {
        const QPoint inBook(point.x(), point.y() - _bookOffset);
        // Tests the laid-out book rather than the canvas, so the stars around it cannot be
        // grabbed. With an offset of 3, a click at y 50 looks at row 47.
        return _book.rect().contains(inBook) && qAlpha(_book.pixel(inBook)) > kAvatarGrabAlpha;
    }
    if (_active >= 0)
        return !_canvas.isNull() && qAlpha(_canvas.pixel(point)) > kAvatarGrabAlpha;
    // The crystal is grabbed by a fixed box on its 112 x 112 canvas, whatever its pose at the
    // moment.
    return point.x() >= 36 && point.x() <= 76 && point.y() >= 30 && point.y() <= 84;
}

void CrystalAvatarWindow::dragEnded(QPoint topLeft)
{
    if (_options.positionFile.isEmpty())
        return;
    try {
        // The folder may not exist before the first drag. The text written below, two numbers and
        // a space between them, is what savedPosition expects.
        QDir().mkpath(QFileInfo(_options.positionFile).absolutePath());
        writeFileAtomically(_options.positionFile, u"%1 %2\n"_s.arg(topLeft.x()).arg(topLeft.y()).toUtf8());
    } catch (const std::exception &) {
        // The place is a convenience: without it the avatar starts at the corner again.
    }
}

std::optional<QPoint> CrystalAvatarWindow::savedPosition() const
{
    if (_options.positionFile.isEmpty())
        return std::nullopt;
    QFile file(_options.positionFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 bytes are read, and exactly two parts are accepted; a double space makes a third,
    // empty part and the place is ignored.
    const QList<QByteArray> parts = file.read(64).trimmed().split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const int x = parts[0].toInt(&xOk);
    const int y = parts[1].toInt(&yOk);
    // Far beyond any desktop: a damaged file, and a rectangle there would overflow its edges.
    const auto near = [](int v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    if (!xOk || !yOk || !near(x) || !near(y))
        return std::nullopt;
    return QPoint(x, y);
}

QRect CrystalAvatarWindow::workAreaFor(QRect geometry) const
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return nearestWorkArea(geometry, areas, _options.workArea());
}

QRect CrystalAvatarWindow::nearestWorkArea(QRect rect, const QList<QRect> &areas, QRect fallback)
{
    // The area sharing the most pixels with the rectangle wins. If none shares any, the nearest
    // one does, and on a tie the earlier one. The fallback serves an empty list.
    std::optional<QRect> best;
    qint64 bestShared = 0;
    qint64 bestDistance = 0;
    for (const QRect &area : areas) {
        const QRect common = area.intersected(rect);
        const qint64 shared = qint64(common.width()) * common.height();
        // The horizontal gap, 0 when the ranges overlap: a window at x 2000 beside an area ending
        // at 1919 gives 81. In 64 bits the squares below cannot overflow.
        const qint64 dx =
            std::max({qint64(0), qint64(area.left()) - rect.right(), qint64(rect.left()) - area.right()});
        const qint64 dy =
            std::max({qint64(0), qint64(area.top()) - rect.bottom(), qint64(rect.top()) - area.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (!best || shared > bestShared || (shared == 0 && bestShared == 0 && distance < bestDistance)) {
            best = area;
            bestShared = shared;
            bestDistance = distance;
        }
    }
    return best.value_or(fallback);
}

void CrystalAvatarWindow::keepOnScreen()
{
    if (!_surface)
        return;
    const QRect geometry = _surface->geometry();
    const QRect kept = clampedInto(geometry, workAreaFor(geometry));
    // Leaves early so that a window still in place causes neither a move nor a write to the
    // position file.
    if (kept == geometry)
        return;
    _surface->setGeometry(kept);
    // A place the student chose is kept where they now see it: the next start opens it there,
    // not back at the corner because the old place lies off screen.
    if (savedPosition())
        dragEnded(kept.topLeft());
}

void CrystalAvatarWindow::followScreens()
{
    // Queued: when a screen goes, the list of screens and the window's own screen settle first.
    const auto later = [this] {
        // The surface is the context object, so a queued call is dropped if the window is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            _surface.get(), [this] { keepOnScreen(); }, Qt::QueuedConnection);
    };
    const auto watch = [this, later](QScreen *screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, _surface.get(), later);
        QObject::connect(screen, &QScreen::geometryChanged, _surface.get(), later);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    auto *app = qGuiApp;
    // A screen added later needs connections of its own, or changes to its work area would go
    // unnoticed.
    QObject::connect(app, &QGuiApplication::screenAdded, _surface.get(), [watch, later](QScreen *screen) {
        watch(screen);
        later();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, _surface.get(), later);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, _surface.get(), later);
}

QRect CrystalAvatarWindow::defaultGeometry(QRect workArea, QSize size)
{
    // right() and bottom() are inclusive, hence the + 1: a 1920 x 1040 area at the origin puts a
    // 112 x 112 window at (1792, 912).
    return {QPoint(workArea.right() + 1 - kAvatarEdgeMargin - size.width(),
                   workArea.bottom() + 1 - kAvatarEdgeMargin - size.height()),
            size};
}

QRect CrystalAvatarWindow::clampedInto(QRect rect, QRect workArea)
{
    // Right and bottom limits first, left and top last: a rectangle larger than the area then
    // keeps its top left corner visible.
    int x = std::min(rect.x(), workArea.right() + 1 - rect.width());
    int y = std::min(rect.y(), workArea.bottom() + 1 - rect.height());
    x = std::max(x, workArea.left());
    y = std::max(y, workArea.top());
    return {QPoint(x, y), rect.size()};
}

// Frame loading ---------------------------------------------------------------------------------------

void CrystalAvatarWindow::startLoader()
{
    if (_active < 0 || _frameCount <= 0)
        return;
    // Must come before _cancel is cleared; otherwise an old thread could miss its stop signal and
    // read on.
    stopLoader();
    _cancel = false;
    _loadPending = true;
    // Tags the set of frames, so that ensureFrame takes only what the latest loader has published.
    const int generation = ++_generation;
    const QString folder = _folder + u'/' + kAvatarCharacters[size_t(_active)].folder;
    // Folder, count and size are copied into the thread, so later changes to those members do not
    // reach it. It shares only _cancel and, under _mutex, the published list and its number.
    _loader = std::thread([this, folder, count = _frameCount, width = _width, height = _height, generation] {
        std::vector<QImage> frames;
        frames.reserve(size_t(count));
        for (int k = 0; k < count; ++k) {
            if (_cancel)
                return;
            // A frame that fails is stored as a null image, which keeps the list's positions equal
            // to the frame numbers.
            frames.push_back(loadAvatarFrame(folder, k, width, height));
        }
        if (_cancel)
            return;
        // The list is published whole, so a reader finds either nothing or the complete set.
        const std::lock_guard lock(_mutex);
        _published = std::move(frames);
        _publishedGeneration = generation;
    });
}

void CrystalAvatarWindow::stopLoader()
{
    // Set before the join, so the wait lasts no longer than the frame being read.
    _cancel = true;
    if (_loader.joinable() && _loader.get_id() != std::this_thread::get_id())
        _loader.join();
    _loadPending = false;
    const std::lock_guard lock(_mutex);
    // Drops frames that were published but not yet taken over, and the -1 matches no generation.
    _published.clear();
    _publishedGeneration = -1;
}

bool CrystalAvatarWindow::ensureFrame(int k, bool copyToCanvas)
{
    if (k < 0 || k >= _frameCount)
        return false;
    if (_loadPending) {
        // Only tries the lock, so drawing does not wait for the loader; if it is busy, the next
        // tick looks again.
        std::unique_lock lock(_mutex, std::try_to_lock);
        if (lock.owns_lock() && _publishedGeneration == _generation) {
            for (size_t i = 0; i < _published.size() && i < _frames.size(); ++i) {
                QImage &frame = _published[i];
                // A null image has width 0 and fails this test, so it does not overwrite a frame
                // already loaded directly.
                if (frame.width() == _width && frame.height() == _height)
                    _frames[i] = std::move(frame);
            }
            _published.clear();
            _publishedGeneration = -1;
            lock.unlock();
            // Publishing is the thread's last step, so this join is short. _loadPending is cleared
            // only after it.
            if (_loader.joinable())
                _loader.join();
            _loadPending = false;
        }
    }
    QImage &frame = _frames[size_t(k)];
    if (frame.isNull()) {
        // While the loader runs, only frame 0 is read here directly, since every idle pose needs
        // it; the others are left to the loader. After that, a frame still absent is read on
        // demand.
        if (_loadPending && k != 0)
            return false;
        frame =
            loadAvatarFrame(_folder + u'/' + kAvatarCharacters[size_t(_active)].folder, k, _width, _height);
        if (frame.isNull())
            return false;
    }
    if (copyToCanvas)
        _canvas = frame.copy();
    return true;
}

} // namespace tirven
