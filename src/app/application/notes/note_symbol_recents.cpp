#include "application/notes/note_symbol_recents.h"

#include "data/notes/note_symbol_recents_codec.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "domain/notes/note_symbol_recents.h"

#include <QPointer>

namespace tirven {

namespace {

QCoro::Task<> writeSymbolRecents(FileSidebarLayoutStore store, QString text)
{
    try {
        co_await store.write(std::move(text));
    } catch (...) {
        // Not reported: the list in memory stays, and the next use writes it whole again.
    }
}

QCoro::Task<> symbolRecentsWritten()
{
    co_return;
}

} // namespace

NoteSymbolRecents::NoteSymbolRecents(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> NoteSymbolRecents::attach(FileSidebarLayoutStore store)
{
    _store = store;
    const QPointer<NoteSymbolRecents> self(this);
    std::optional<QString> text;
    try {
        auto reading = store.read();
        text = co_await std::move(reading);
    } catch (...) {
        text.reset();
    }
    if (!self)
        co_return;
    _symbols = decodeNoteSymbolRecents(text);
    Q_EMIT changed();
}

void NoteSymbolRecents::remember(const QString &symbol)
{
    if (!isNoteSymbol(symbol))
        return;
    _symbols = rememberNoteSymbol(_symbols, symbol);
    // The write is queued before the listeners run, so that a listener that uses a symbol in turn
    // queues its write after this one.
    if (_store) {
        auto write = [store = *_store, text = encodeNoteSymbolRecents(_symbols)] {
            return writeSymbolRecents(store, text);
        };
        [[maybe_unused]] QCoro::Task<> writing = _pendingWrite.run(std::move(write));
    }
    Q_EMIT changed();
}

QCoro::Task<> NoteSymbolRecents::settled()
{
    return _pendingWrite.run(&symbolRecentsWritten);
}

NoteSymbolRecents &noteSymbolRecents()
{
    static NoteSymbolRecents recents;
    return recents;
}

} // namespace tirven
