// The notes page: the notebooks of the disciplines with their page tabs, the editor of the
// selected page with its toolbar, the page operations, the notes clipboard and the search across
// every note. It edits exactly the page the study controller reports as selected, and hands each
// new document to the controller, which keeps that very object: a change made elsewhere is told
// apart from the page's own edits by identity, never by comparing contents.
#pragma once

#include "application/notes/note_clipboard.h"
#include "base/clock.h"
#include "domain/notes/note_clipboard_payload.h"
#include "domain/notes/notebooks.h"
#include "platform/file_open_picker.h"
#include "platform/file_save_picker.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class NoteWindowsController;
class StudyController;

struct NotesPageArgs {
    StudyController *study = nullptr;
    /** The search's pause and the tabs' double press; the system clock when null. */
    Clock *clock = nullptr;
    /** The text scaler's factor for a font size of 1. */
    qreal textScale = 1;
    /** The host's channels for the notes clipboard; without one paste finds nothing but the
     *  plain-text clipboard, and a formatted copy is refused with a notice. */
    BinaryMessenger *messenger = nullptr;
    /** The save dialog of the export; the system's when empty. */
    FileSavePicker saveFile;
    /** The open dialog of "Inserir imagem…"; the system's when empty. */
    FileOpenPicker openFile;
    /** The paste readers and the fragment writer; the host's clipboard when empty. */
    std::function<QCoro::Task<NoteClipboardContent>()> readClipboard;
    std::function<QCoro::Task<NoteClipboardContent>()> readPlainClipboard;
    std::function<QCoro::Task<>(NoteClipboardPayload)> writeFragment;
    /** The writer of a copy with images; the host's clipboard when empty. */
    std::function<QCoro::Task<>(NoteClipboardPayload)> writeImagesFragment;
    /** Opens the page in a floating window; without one the menu's entry opens nothing. */
    NoteWindowsController *noteWindows = nullptr;
};

class NotesPage final : public QWidget {
    Q_OBJECT

public:
    /** From this width the heading and the search stand side by side, and the workspace shows
     *  the notebook index beside the sheet (text scale up to 1.3). */
    static constexpr int kWideWidth = 760;
    static constexpr int kIndexWidth = 230;

    explicit NotesPage(NotesPageArgs args, QWidget *parent = nullptr);
    ~NotesPage() override;

    /** Whether the workspace is in its wide form (index and tabs) for `width` and `textScale`. */
    [[nodiscard]] static bool isWide(qreal width, qreal textScale);
    /** The title a new page takes among `titles`: "Página " and the first free number from
     *  the count + 1 on. */
    [[nodiscard]] static QString newPageTitle(const QStringList &titles);
    /** The index's one-line preview of a notebook. */
    [[nodiscard]] static QString notebookPreview(const Notebook &pages);

    /** The width a tab of `title` asks for at `textScale`, before the list's own width limits
     *  it: its title's width bold at 14 px scaled, with room around it, within 72 to 220. */
    [[nodiscard]] static int tabExtent(const QString &title, qreal textScale = 1);
    /** The room of the tab list in a strip `maxWidth` wide, next to buttons `buttonsWidth`
     *  wide, for tabs of `extents` laid `gap` apart: the tabs' width when they fit, else the
     *  room left once the all-pages button takes its place as well. */
    struct TabFit {
        int listWidth = 0;
        bool overflows = false;
    };
    [[nodiscard]] static TabFit fitTabs(const QList<int> &extents, int gap, int maxWidth, int buttonsWidth);
    /** The scroll offset that shows the tab at `index` whole: the offset kept when it shows
     *  already, else the least move; clamped to [0, `maxOffset`]. */
    [[nodiscard]] static int revealTab(const QList<int> &extents, int gap, qsizetype index, int offset,
                                       int viewportWidth, int maxOffset);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tirven
