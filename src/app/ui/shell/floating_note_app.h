// The content of a floating note window: the page in the note block editor with its own keys,
// a warning strip and its own paste, themed by the snapshot's brand and appearance. Everything
// it changes goes to the main window's engine through the session.
#pragma once

#include <QWidget>

#include <memory>

namespace tirven {

class Clock;
class FloatingNoteSession;
class NoteEditingController;

class FloatingNotePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kNoticeMs = 4'000;

    FloatingNotePage(FloatingNoteSession &session, QWidget *parent = nullptr);
    ~FloatingNotePage() override;

    [[nodiscard]] NoteEditingController &text() const;
    /** Control+V and the context menu's Paste. */
    void paste();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

/** The window's root: the theme of the session's snapshot over the page, and its notices. */
class FloatingNoteApp final : public QWidget {
    Q_OBJECT

public:
    /** Takes the session, which lives as long as the window's content. */
    FloatingNoteApp(std::unique_ptr<FloatingNoteSession> session, Clock &clock, QWidget *parent = nullptr);
    ~FloatingNoteApp() override;

    [[nodiscard]] FloatingNoteSession &session() const { return *_session; }
    [[nodiscard]] FloatingNotePage *page() const { return _page; }

private:
    void applyTheme();

    std::unique_ptr<FloatingNoteSession> _session;
    FloatingNotePage *_page = nullptr;
    quint64 _listener = 0;
    QString _brand;
    QString _appearance;
};

} // namespace tirven
