// The symbols the student inserted last, for the top of the symbol menu: one holder for the whole
// app, at most 12 catalogue symbols, most recent first. The start-up sequence attaches the file
// once; each use then rewrites the whole list, the writes reaching the file in the order of the
// uses. Reading and writing never fail towards the student: a bad file reads as an empty list,
// and a failed write is forgotten (the next use writes the whole list again).
#pragma once

#include "base/async.h"
#include "data/sidebar_layout_store.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

namespace tirven {

class NoteSymbolRecents : public QObject {
    Q_OBJECT

public:
    explicit NoteSymbolRecents(QObject *parent = nullptr);

    /** Most recent first. */
    [[nodiscard]] const QStringList &symbols() const { return _symbols; }

    /** Takes the store of "note-symbol-recents.json", loads the list from it and notifies. Uses
     *  made while the file is read go on top of the list read, which is then written. */
    [[nodiscard]] QCoro::Task<> attach(FileSidebarLayoutStore store);

    /** Puts a catalogue symbol first, notifies and, once attached, writes the list; any other
     *  text is ignored. */
    void remember(const QString &symbol);

    /** Completes when every write started so far has ended. */
    [[nodiscard]] QCoro::Task<> settled();
    /** Lets the file go (the data folder is being released): later uses stay in memory only.
     *  Completes when every write started before has ended. */
    [[nodiscard]] QCoro::Task<> detach();

Q_SIGNALS:
    void changed();

private:
    /** Chains a write of the whole list after the pending one, once a store is attached. */
    void queueWrite();

    std::optional<FileSidebarLayoutStore> _store;
    QStringList _symbols;
    // The chain of started writes, in the order of the uses.
    SerialChain _pendingWrite;
    // The uses made while attach reads the file, oldest first; none when no read is running.
    std::optional<QStringList> _usesWhileLoading;
};

/** The app's one holder, created on first use. */
[[nodiscard]] NoteSymbolRecents &noteSymbolRecents();

} // namespace tirven
