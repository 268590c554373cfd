#include "application/notes/note_symbol_recents.h"

#include "data/notes/note_symbol_recents_codec.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "domain/notes/note_symbol_recents.h"

#include <QPointer>

#include <utility>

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
    const QPointer<NoteSymbolRecents> self(this);
    // Uses while the file is read are kept apart and go on top of the list read: writing them at
    // once would replace the file with a list that lacks the symbols it holds.
    _usesWhileLoading.emplace();
    std::optional<QString> text;
    try {
        auto reading = store.read();
        text = co_await std::move(reading);
    } catch (...) {
        text.reset();
    }
    if (!self)
        co_return;
    QStringList symbols = decodeNoteSymbolRecents(text);
    // Another attach that overlapped this one may have taken the uses already.
    const QStringList uses = std::exchange(_usesWhileLoading, std::nullopt).value_or(QStringList());
    for (const QString &symbol : uses)
        symbols = rememberNoteSymbol(symbols, symbol);
    _symbols = symbols;
    _store = store;
    if (!uses.isEmpty())
        queueWrite();
    Q_EMIT changed();
}

void NoteSymbolRecents::remember(const QString &symbol)
{
    if (!isNoteSymbol(symbol))
        return;
    _symbols = rememberNoteSymbol(_symbols, symbol);
    if (_usesWhileLoading)
        _usesWhileLoading->append(symbol);
    // The write is queued before the listeners run, so that a listener that uses a symbol in turn
    // queues its write after this one.
    queueWrite();
    Q_EMIT changed();
}

void NoteSymbolRecents::queueWrite()
{
    if (!_store)
        return;
    auto write = [store = *_store, text = encodeNoteSymbolRecents(_symbols)] {
        return writeSymbolRecents(store, text);
    };
    [[maybe_unused]] QCoro::Task<> writing = _pendingWrite.run(std::move(write));
}

QCoro::Task<> NoteSymbolRecents::settled()
{
    return _pendingWrite.run(&symbolRecentsWritten);
}

QCoro::Task<> NoteSymbolRecents::detach()
{
    _store.reset();
    return settled();
}

NoteSymbolRecents &noteSymbolRecents()
{
    static NoteSymbolRecents recents;
    return recents;
}

} // namespace tirven
