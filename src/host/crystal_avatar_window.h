// The desktop avatar: a small frameless, translucent, always-on-top tool window that shows the
// character (from its image frames), the bobbing book, or the crystal in the theme's colours
// while a study block runs. The app drives it over tirvenapp/crystal-avatar; the student can drag
// it anywhere (the place is kept for the next start) and dismiss it with a right click.
#pragma once

#include "base/clock.h"
#include "base/method_codec.h"
#include "host/avatar_drawing.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QWidget;

namespace tirven {

class CrystalAvatarSurface;

/** The picture a tick drew last. */
enum class AvatarPicture { none, book, crystal, character };

/** One frame of a character: its colour image and alpha mask combined (premultiplied) and
 *  scaled into a `width` x `height` buffer with a clear border. Null when either file does not
 *  decode, the two differ in size or one side is outside 1..2048. */
[[nodiscard]] QImage loadAvatarFrame(const QString &folder, int number, int width, int height);

/** The number of consecutive frames (both files of each) in `folder`, from 000, at most 999. */
[[nodiscard]] int countAvatarFrames(const QString &folder);

class CrystalAvatarWindow {
public:
    struct Options {
        /** The folder of the frame folders and of book/book.png. */
        QString avatarFolder;
        /** Where the place the student dragged the avatar to is kept; empty: not kept. */
        QString positionFile;
        Clock *clock = nullptr;
        /** The system's animation setting; read whenever the timer restarts. */
        std::function<bool()> animations;
        /** The system scale (DPI / 96), read on each character change. */
        std::function<double()> systemScale;
        /** The work area the avatar is placed in at first (the primary screen's by default). */
        std::function<QRect()> workArea;
    };

    explicit CrystalAvatarWindow(Options options);
    ~CrystalAvatarWindow();
    CrystalAvatarWindow(const CrystalAvatarWindow &) = delete;
    CrystalAvatarWindow &operator=(const CrystalAvatarWindow &) = delete;

    /** Answers a call of tirvenapp/crystal-avatar. */
    [[nodiscard]] MethodReply handle(const MethodCall &call);

    /** Each returns the refusal's message, empty on success. */
    QString setTheme(const QString &name);
    QString setCharacter(const QString &name);
    QString setActive(bool active);

    /** Draws once (also on every timer tick). */
    void tick();
    /** The system's settings changed: the animation setting is read again, the timer restarted
     *  (or stopped) and the avatar drawn once. */
    void settingsChanged();
    /** The student's right click: hidden until the app hides and shows it again. */
    void dismiss();
    /** Destroys the window, stops the loader and the timer. */
    void close();

    // What tests and the window look at.
    [[nodiscard]] QWidget *window() const;
    [[nodiscard]] bool isTimerActive() const { return _timer.isActive(); }
    [[nodiscard]] qint64 timerPeriodMs() const { return _timerPeriod; }
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] bool isDismissed() const { return _dismissed; }
    [[nodiscard]] int theme() const { return _theme; }
    [[nodiscard]] int selectedCharacter() const { return _selected; }
    [[nodiscard]] int activeCharacter() const { return _active; }
    [[nodiscard]] int frameCount() const { return _frameCount; }
    /** Whether the frame loader was started and its frames not yet taken over. */
    [[nodiscard]] bool framesLoading() const { return _loadPending; }
    [[nodiscard]] QSize canvasSize() const { return {_width, _height}; }
    [[nodiscard]] const QImage &canvas() const { return _canvas; }
    [[nodiscard]] AvatarPicture lastPicture() const { return _lastPicture; }
    /** Whether a press at `point` (window coordinates) grabs the avatar, else it is see-through. */
    [[nodiscard]] bool grabsAt(QPoint point) const;
    /** Moves the window (same size) into the work area of its nearest screen: screens were added,
     *  removed or resized. */
    void keepOnScreen();
    /** Called by the window when a drag ends at its new top-left corner. */
    void dragEnded(QPoint topLeft);

    /** The default place: bottom-right corner 16 pixels inside `workArea`. */
    [[nodiscard]] static QRect defaultGeometry(QRect workArea, QSize size);
    /** `rect` moved into `workArea` (left and top edges win when it is larger). */
    [[nodiscard]] static QRect clampedInto(QRect rect, QRect workArea);
    /** The area of `areas` that shares most with `rect`, else the one closest to it; `fallback`
     *  when there is none. */
    [[nodiscard]] static QRect nearestWorkArea(QRect rect, const QList<QRect> &areas, QRect fallback);

private:
    bool createWindow();
    void ensureFolder();
    void loadBookIfNeeded();
    void restartTimer();
    void resize(int width, int height);
    void present();
    void followScreens();
    void startLoader();
    void stopLoader();
    /** Copies frame `k` into the canvas when it is loaded (or can be now); false otherwise. */
    bool ensureFrame(int k, bool copyToCanvas);
    [[nodiscard]] std::optional<QPoint> savedPosition() const;
    [[nodiscard]] QRect workAreaFor(QRect geometry) const;
    [[nodiscard]] qint64 now() const { return _clock->elapsedMs(); }

    Options _options;
    Clock *_clock;
    std::unique_ptr<CrystalAvatarSurface> _surface;
    QImage _canvas;
    bool _visible = false;
    bool _dismissed = false;
    bool _animations = true;
    int _theme = 0;
    qint64 _start = 0;
    int _width = avatar::kSceneSide;
    int _height = avatar::kSceneSide;
    int _active = -1;
    int _selected = -1;
    int _frameCount = 0;
    qint64 _lastFrame = -1;
    bool _folderComputed = false;
    QString _folder;
    bool _bookTried = false;
    int _bookOffset = 0;
    QImage _book;
    std::vector<QImage> _frames;
    std::optional<avatar::WarpMasks> _masks;
    AvatarPicture _lastPicture = AvatarPicture::none;
    Timer _timer;
    qint64 _timerPeriod = 0;

    // The frame loader: its thread reads only its own copies; the frames it made are handed over
    // under the mutex, which the UI thread only ever tries.
    std::thread _loader;
    std::atomic<bool> _cancel{false};
    bool _loadPending = false;
    int _generation = 0;
    std::mutex _mutex;
    std::vector<QImage> _published;
    int _publishedGeneration = -1;
};

} // namespace tirven
