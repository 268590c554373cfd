/*
 * Keeps the conversations of the signed-in account in step with the online service and with a
 * protected file. An account change loads that account's book, then a polling loop sends queued
 * messages and read marks, fetches updates, saves them and sets the timer for the next round. User
 * actions change the book in memory first, then ask for a save and wake the loop. Writes wait
 * their turn on one chain. A coroutine may resume after the controller is gone or the account has
 * changed, so code after a suspension checks a QPointer and compares the book or the generation.
 */
#include "application/online/chat_controller.h"

#include "data/online/chat_file.h"

#include <QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Rethrows the stored exception to recover its type. Anything but an OnlineException gives none,
// such as the StateError poll() throws for a failed save. The pointer must not be null, since
// std::rethrow_exception requires an exception; finishPoll tests that first.
std::optional<int> chatFailureStatus(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OnlineException &error) {
        return error.code();
    } catch (...) {
        return std::nullopt;
    }
}

bool chatIsUnauthorized(const std::exception_ptr &failure)
{
    // An empty optional is unequal to 401, so a failure without a status does not end the session.
    return chatFailureStatus(failure) == 401;
}

} // namespace

// The result of one write on the save chain, shared by every save that asked while it waited.
struct ChatController::SaveTicket final : ChangeNotifier {
    bool done = false;
    // Has no meaning until done is true.
    bool ok = false;

    // Both fields are set before the notification, so a waiter woken by it reads the final result.
    void finish(bool result)
    {
        done = true;
        ok = result;
        notifyListeners();
    }
};

// The local-chat eraser handed to the account controller; a type of its own, so that the
// controller can tell its eraser from another's when it lets go.
struct ChatController::Eraser {
    QPointer<ChatController> controller;

    QCoro::Task<> operator()() const
    {
        // With the controller gone there is nothing to erase and the task simply completes.
        if (QPointer<ChatController> target = controller)
            co_await target->eraseLocalChat();
    }
};

// Only stores what it is given; the book is loaded and polling begins after start().
ChatController::ChatController(AccountController &account, ChatStoreFactory storeFactory, Clock &clock,
                               QObject *parent)
    : ChangeNotifier(parent)
    , _account(&account)
    , _storeFactory(std::move(storeFactory))
    , _clock(&clock)
{
}

ChatController::~ChatController()
{
    dispose();
}

void ChatController::notify()
{
    if (!_disposed)
        notifyListeners();
}

void ChatController::start()
{
    if (_started || _disposed || !_account)
        return;
    _started = true;
    _account->setLocalChatEraser(Eraser{this});
    _accountListener = _account->addListener([this] { accountChanged(); });
    // The listener reports later changes only, so an account that is already signed in is picked
    // up here.
    accountChanged();
}

void ChatController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _pollTimer.cancel();
    if (_account) {
        _account->removeListener(_accountListener);
        // target() gives null when the function holds another type, and the comparison spares the
        // eraser of another ChatController that may have replaced this one.
        const Eraser *eraser = _account->localChatEraser().target<Eraser>();
        if (eraser && eraser->controller == this)
            _account->setLocalChatEraser({});
    }
}

void ChatController::accountChanged()
{
    if (_disposed || !_account)
        return;
    const std::optional<OnlineAccount> &account = _account->account();
    std::optional<QString> code;
    // Token and account must both be present; without either the code is none, which drops the
    // book below.
    if (_account->token() && account)
        code = account->friendCode;
    std::optional<bool> showsTime;
    if (account)
        showsTime = account->showsTime;

    // Handled before the code comparison, because the setting can change while the account stays
    // the same. Turning it on clears the last report, so a study already under way is reported at
    // once.
    if (showsTime != _showsTime) {
        _showsTime = showsTime;
        if (showsTime == true)
            _presenceSent.reset();
        else
            _presenceSent = false;
        if (showsTime == true && _studying)
            reportPresence();
    }
    // Same account, or still none: the change lies elsewhere, for example in the friends list. The
    // book and its polling go on untouched.
    if (code == _ownCode) {
        notify();
        return;
    }
    _ownCode = code;
    // Stops loads still waiting for an earlier account. The code alone would not do: signing in as
    // A, out, and in as A again gives generations 1, 2 and 3, and the load started under 1 must
    // not finish although its code matches.
    ++_generation;
    _pollTimer.cancel();
    // A running poll holds its own reference to the old book and notices the change by comparing
    // it with _book. _store stays as it is: writeBook refuses to work without a book, and
    // eraseLocalChat can still find the file.
    _book.reset();
    _locked = false;
    _openFriend.reset();
    _readMarks.clear();
    _failures = 0;
    _friendsRefreshedAtMs.reset();
    notify();
    if (code) {
        // A QCoro task starts at the call and keeps running when its handle is dropped, so the
        // unused variable neither delays nor cancels it.
        [[maybe_unused]] QCoro::Task<> loading = loadBook(*code, _generation);
    }
}

QCoro::Task<> ChatController::loadBook(QString code, quint64 generation)
{
    QPointer<ChatController> self(this);
    // A write of the previous account's book ends first.
    co_await waitForSaves();
    if (!self || _disposed || _generation != generation)
        co_return;
    const ProtectedTextStore store = _storeFactory(code);
    std::optional<ChatBook> loaded;
    try {
        const std::optional<QString> text = co_await store.read();
        // No file yet is an empty book; any text that does not read as one locks the chat, so
        // that the next save cannot write over what it holds.
        loaded = text ? chatBookFromText(code, *text) : ChatBook(code);
    } catch (...) {
        loaded.reset();
    }
    if (!self || _disposed || _generation != generation)
        co_return;
    // Store and book are set with no suspension between them, so a write cannot pair this book
    // with another account's file. A locked chat gets its store too, which lets eraseLocalChat
    // remove the unreadable file.
    _store = store;
    if (!loaded) {
        _locked = true;
        notify();
        co_return;
    }
    _book = std::make_shared<ChatBook>(std::move(*loaded));
    notify();
    [[maybe_unused]] QCoro::Task<> polling = poll();
}

// Doubles the base delay once per failure in a row, up to the cap. With a base of 4 s and a cap of
// 30 s, three failures give 8, 16 and 32, cut to 30. Stopping the loop at the cap also keeps a
// long run of failures from overflowing the number.
qint64 ChatController::pollDelayMs() const
{
    qint64 delay = _active ? kActivePollMs : kIdlePollMs;
    for (int i = 0; i < _failures && delay < kMaxPollMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxPollMs);
}

void ChatController::schedule()
{
    // Cancelled first, so that at most one timer is pending. Without a readable book no new one is
    // set; the next successful loadBook starts polling again.
    _pollTimer.cancel();
    if (_disposed || !_book || _locked)
        return;
    _pollTimer =
        _clock->singleShot(pollDelayMs(), [this] { [[maybe_unused]] QCoro::Task<> polling = poll(); });
}

void ChatController::countFailure()
{
    // Only the step from no failure to the first notifies; further ones just lengthen the delay.
    ++_failures;
    if (_failures == 1)
        notify();
}

QCoro::Task<> ChatController::poll()
{
    _pollTimer.cancel();
    // One exchange at a time. A call during a running one leaves a flag that finishPoll picks up,
    // so a message queued meanwhile does not wait for the timer.
    if (_polling) {
        _pollAgain = true;
        co_return;
    }
    if (_disposed || !_book || _locked || !_account || !_account->token())
        co_return;
    QPointer<ChatController> self(this);
    // Local references keep the book and the service alive across the suspensions, even when the
    // account changes or a controller is destroyed.
    const std::shared_ptr<ChatBook> book = _book;
    const QString token = *_account->token();
    const std::shared_ptr<OnlineService> service = _account->sharedService();
    _polling = true;

    std::exception_ptr failure;
    bool more = false;
    try {
        // False means the book was replaced, and the remaining steps are skipped. A postponed
        // message still gives true, so receiving goes on while sending has to wait.
        const bool ours = co_await sendPending(service, book, token);
        if (!self)
            co_return;
        if (ours)
            co_await sendReadMarks(service, book, token);
        if (!self)
            co_return;
        if (ours && _book == book) {
            ChatPage page = co_await service->messages(token, book->cursor());
            if (!self)
                co_return;
            if (_book == book) {
                const qint64 before = book->cursor();
                const ChatChanges changes = book->apply(page.updates);
                book->setCursor(page.cursor);
                // The conversation on screen is read before the save, so that the file can make
                // room for what arrived by dropping it instead of refusing the whole book.
                if (_active && _openFriend && changes.newUnread.contains(*_openFriend))
                    markConversationRead(*_openFriend);
                // A moved cursor is saved even when no message changed; if neither moved, the file
                // is left alone.
                if (page.cursor != before || changes.changed) {
                    const bool saved = co_await save();
                    if (!self)
                        co_return;
                    if (!saved) {
                        // The next poll then asks for the same updates again. If the cursor went
                        // from 40 to 55 and the save failed, it returns to 40; the next page moves
                        // it to 55 once more, and that difference alone triggers another save,
                        // even if the messages are already in the book.
                        book->setCursor(before);
                        // What arrived stays here, to be shown and read, until it can be saved.
                        if (changes.changed && _book == book)
                            notify();
                        // Lands in the handler below, so a failed save counts as a failed poll and
                        // lengthens the delay.
                        throw StateError(u"As conversas não foram salvas."_s);
                    }
                }
                if (_book == book) {
                    const std::optional<FriendsList> &friends =
                        _account ? _account->friends() : std::optional<FriendsList>();
                    // A sender missing from the friends list makes the list stale, so finishPoll
                    // reloads it if the chat is active. With no list loaded, every sender counts
                    // as missing.
                    for (const QString &code : changes.newUnread) {
                        const bool listed = friends
                            && std::any_of(friends->friends.cbegin(), friends->friends.cend(),
                                           [&code](const OnlineFriend &f) { return f.code == code; });
                        if (!listed)
                            _friendsRefreshedAtMs.reset();
                    }
                    _failures = 0;
                    if (changes.changed)
                        notify();
                    more = page.more;
                }
            }
        }
    } catch (...) {
        // co_await is not allowed inside a handler, so the failure is carried out and dealt with
        // in finishPoll.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await finishPoll(book, failure, more);
}

QCoro::Task<> ChatController::finishPoll(std::shared_ptr<ChatBook> book, std::exception_ptr failure,
                                         bool more)
{
    QPointer<ChatController> self(this);
    // A failure that belongs to a replaced book is ignored: a 401 for the previous account's token
    // must not end the new session.
    if (failure && _book == book) {
        countFailure();
        if (chatIsUnauthorized(failure) && _account && !_disposed) {
            QPointer<AccountController> account = _account;
            co_await account->forget();
            if (!self)
                co_return;
        }
    }
    // Cleared before the poll() calls below, which would otherwise only set _pollAgain and return.
    _polling = false;
    if (_disposed)
        co_return;
    if (_book != book) {
        // The account changed on the way: the new book's own poll may have been held back by
        // this one, and runs now.
        if (std::exchange(_pollAgain, false)) {
            [[maybe_unused]] QCoro::Task<> polling = poll();
        }
        co_return;
    }
    // Runs after every poll in which the friends list is not due; sendStudy limits its own uploads
    // by kThrottleMs.
    if (_active && friendsStale())
        reloadFriendsQuietly();
    else if (_account) {
        QPointer<AccountController> account = _account;
        [[maybe_unused]] QCoro::Task<> sending = account->sendStudy();
    }
    if (!self || _disposed)
        co_return;
    if (_studying)
        reportPresence();
    // A poll asked for during this one runs at once, even after a failure. Further pages are
    // fetched at once only after a success; otherwise the timer decides.
    if (std::exchange(_pollAgain, false) || (!failure && more)) {
        [[maybe_unused]] QCoro::Task<> polling = poll();
    } else {
        schedule();
    }
}

// Sends the queued messages in order. Returns false when the controller is gone or the book was
// replaced, and throws for failures that concern the connection or the session and not the single
// message.
QCoro::Task<bool> ChatController::sendPending(std::shared_ptr<OnlineService> service,
                                              std::shared_ptr<ChatBook> book, QString token)
{
    QPointer<ChatController> self(this);
    const QList<ChatMessage> pending = book->pending();
    for (const ChatMessage &queued : pending) {
        // Retried, forgotten or answered since the list was taken: nothing to send.
        const QList<ChatMessage> conversation = book->conversation(queued.friendCode);
        const auto current =
            std::find_if(conversation.cbegin(), conversation.cend(),
                         [&](const ChatMessage &m) { return m.mine && m.key == queued.key; });
        if (current == conversation.cend() || current->serverId || current->failed)
            continue;
        bool postponed = false;
        try {
            ChatUpdate echo =
                co_await service->sendMessage(token, queued.friendCode, queued.key, queued.text);
            if (!self || _book != book)
                co_return false;
            book->apply({echo});
        } catch (const OnlineException &error) {
            if (!self || _book != book)
                co_return false;
            // No status, 401 or 503 ends the poll and leaves the message queued. 429 leaves it
            // queued too, but only stops this round of sending. Any other code, such as 403, marks
            // this message as failed and the loop goes on to the next.
            const std::optional<int> status = error.code();
            if (!status || *status == 401 || *status >= 500)
                throw;
            if (*status == 429) {
                postponed = true;
            } else {
                // Refused for good: shown as failed until the user retries it.
                const QList<ChatMessage> now = book->conversation(queued.friendCode);
                // Looked up again, because the conversation may have changed while the request was
                // running.
                const auto it = std::find_if(now.cbegin(), now.cend(), [&](const ChatMessage &m) {
                    return m.mine && m.key == queued.key;
                });
                if (it != now.cend())
                    book->update(queued.friendCode, queued.key, it->copyWith(true));
            }
        }
        if (postponed)
            break;
        notify();
        // Saved after each message, so that a failure further down the queue does not cost the
        // results already reached.
        co_await save();
        if (!self || _book != book)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> ChatController::sendReadMarks(std::shared_ptr<OnlineService> service,
                                            std::shared_ptr<ChatBook> book, QString token)
{
    QPointer<ChatController> self(this);
    // A copy is walked, since _readMarks can change during each suspension and that would
    // invalidate the iterators.
    const QHash<QString, qint64> marks = _readMarks;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const QString code = it.key();
        const qint64 upTo = it.value();
        // A poll and a quiet send can overlap. A mark that was taken or raised by the other since
        // the copy was made is skipped here.
        const auto recorded = _readMarks.constFind(code);
        if (recorded == _readMarks.cend() || *recorded != upTo)
            continue;
        // Taken out before the request, so that an overlapping call does not send the same mark
        // again.
        _readMarks.remove(code);
        try {
            co_await service->markRead(token, code, upTo);
        } catch (...) {
            if (self && _book == book) {
                // Put back for the next try unless a higher mark was recorded meanwhile: if 70
                // fails while 90 is waiting, 90 stays.
                const auto now = _readMarks.constFind(code);
                if (now == _readMarks.cend() || *now < upTo)
                    _readMarks.insert(code, upTo);
            }
            throw;
        }
        if (!self || _book != book)
            co_return;
    }
}

// For markConversationRead, which does not wait for the outcome. Failures end here, whereas in
// poll() they count towards the delay and a 401 ends the session.
QCoro::Task<> ChatController::sendReadMarksQuietly(std::shared_ptr<OnlineService> service,
                                                   std::shared_ptr<ChatBook> book, QString token)
{
    try {
        co_await sendReadMarks(std::move(service), std::move(book), std::move(token));
    } catch (...) {
        // The mark stays recorded and goes out with the next poll.
    }
}

void ChatController::markConversationRead(const QString &friendCode)
{
    if (!_book || _book->unread(friendCode) == 0)
        return;
    // The clock gives microseconds and the book takes milliseconds: 1,500,000 becomes 1,500.
    // Without a returned position there is nothing to tell the service.
    const std::optional<qint64> upTo = _book->markRead(friendCode, _clock->nowUs() / 1000);
    notify();
    saveQuietly();
    if (upTo && _account && _account->token()) {
        // A mark still waiting is only ever raised, never moved back.
        const auto recorded = _readMarks.constFind(friendCode);
        _readMarks.insert(friendCode, recorded == _readMarks.cend() ? *upTo : std::max(*recorded, *upTo));
        [[maybe_unused]] QCoro::Task<> sending =
            sendReadMarksQuietly(_account->sharedService(), _book, *_account->token());
    }
}

bool ChatController::friendsStale() const
{
    // An empty time counts as stale, which is how an account change or an unknown sender brings a
    // reload forward.
    return !_friendsRefreshedAtMs || _clock->elapsedMs() - *_friendsRefreshedAtMs >= kFriendsStaleMs;
}

void ChatController::reloadFriendsQuietly()
{
    if (!_account || !_account->token())
        return;
    // Recorded before the request, so polls that end meanwhile do not start a second one. A reload
    // that fails also waits out kFriendsStaleMs.
    _friendsRefreshedAtMs = _clock->elapsedMs();
    QPointer<AccountController> account = _account;
    [[maybe_unused]] QCoro::Task<> loading = account->loadFriends(true);
}

void ChatController::reportPresence()
{
    const bool value = _studying;
    // Nothing may be reported now. Clearing the last report makes the next permitted call send
    // afresh.
    if (!_account || !_account->token() || !_account->account() || !_account->account()->showsTime) {
        _presenceSent.reset();
        return;
    }
    // An empty _presenceSent equals neither value, so the report goes out. An unchanged "not
    // studying" is not repeated, while an unchanged "studying" is repeated once kPresenceRepeatMs
    // has passed.
    if (_presenceSent == value) {
        if (!value)
            return;
        if (_presenceSentAtMs && _clock->elapsedMs() - *_presenceSentAtMs < kPresenceRepeatMs)
            return;
    }
    // Recorded before the answer arrives, so calls made meanwhile do not send a duplicate;
    // sendPresence takes it back on failure.
    _presenceSent = value;
    _presenceSentAtMs = _clock->elapsedMs();
    [[maybe_unused]] QCoro::Task<> sending = sendPresence(*_account->token(), value, ++_presenceReport);
}

// The report number tells whether this is still the latest. If report 4 fails after report 5 was
// sent, the numbers differ and the value recorded for 5 stays.
QCoro::Task<> ChatController::sendPresence(QString token, bool value, quint64 report)
{
    QPointer<ChatController> self(this);
    const std::shared_ptr<OnlineService> service = _account->sharedService();
    ++_presenceOnTheWay;
    bool failed = false;
    try {
        co_await service->setStudying(std::move(token), value);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    --_presenceOnTheWay;
    // Sent again on the next occasion, unless a newer report has taken its place.
    if (failed && report == _presenceReport)
        _presenceSent.reset();
}

// True means the message is queued in the book, not that it was delivered. False leaves the book
// unchanged: the text was rejected, no readable book is loaded, or the controller is disposed.
bool ChatController::send(const QString &friendCode, const QString &text)
{
    const std::optional<QString> clean = cleanChatText(text);
    if (!clean || !_book || _locked || _disposed)
        return false;
    // The key is what sendPending and retry use to find this message again.
    _book->add(ChatMessage{.key = newChatKey(),
                           .friendCode = friendCode,
                           .mine = true,
                           .text = *clean,
                           .createdMs = _clock->nowUs() / 1000});
    notify();
    saveQuietly();
    [[maybe_unused]] QCoro::Task<> polling = poll();
    return true;
}

void ChatController::retry(const QString &friendCode, const QString &key)
{
    if (!_book || _locked || _disposed)
        return;
    const QList<ChatMessage> messages = _book->conversation(friendCode);
    const auto it = std::find_if(messages.cbegin(), messages.cend(),
                                 [&](const ChatMessage &m) { return m.mine && m.key == key; });
    // Only a message marked as failed is retried; one still queued goes out with the poll anyway.
    if (it == messages.cend() || !it->failed)
        return;
    // Keeps its key and loses the failed mark, so sendPending no longer skips it.
    _book->update(friendCode, key, it->copyWith(false));
    notify();
    saveQuietly();
    [[maybe_unused]] QCoro::Task<> polling = poll();
}

void ChatController::open(std::optional<QString> friendCode)
{
    _openFriend = std::move(friendCode);
    // While the chat is inactive the choice is only remembered; setActive(true) marks the
    // conversation as read later.
    if (_active && _openFriend)
        markConversationRead(*_openFriend);
    notify();
}

void ChatController::setActive(bool active)
{
    if (active == _active || _disposed)
        return;
    _active = active;
    // Replaces the timer set for the active interval by one with the idle interval.
    if (!active) {
        schedule();
        return;
    }
    // Covers messages that arrived for the open conversation while the chat was inactive.
    if (_openFriend)
        markConversationRead(*_openFriend);
    if (friendsStale())
        reloadFriendsQuietly();
    [[maybe_unused]] QCoro::Task<> polling = poll();
}

void ChatController::setStudying(bool studying)
{
    if (studying == _studying)
        return;
    // Kept even when nothing can be reported now, because finishPoll reports the study again after
    // each poll of the current book.
    _studying = studying;
    if (!_disposed)
        reportPresence();
}

QCoro::Task<bool> ChatController::removeFriend(QString friendCode)
{
    if (!_account)
        co_return false;
    QPointer<ChatController> self(this);
    QPointer<AccountController> account = _account;
    const std::shared_ptr<ChatBook> book = _book;
    // The service goes first: if it does not confirm the removal, the local conversation stays.
    const bool removed = co_await account->friendAction(FriendAction::remove, friendCode);
    if (!self || !removed)
        co_return false;
    // The account may have changed during the request, and another account's book must not lose a
    // conversation.
    if (_book && _book == book) {
        _book->forget(friendCode);
        _readMarks.remove(friendCode);
    }
    if (_openFriend == friendCode)
        _openFriend.reset();
    notify();
    co_await save();
    // Tells that the friend was removed, whether or not the save succeeded.
    co_return true;
}

QList<ChatMessage> ChatController::conversation(const QString &friendCode) const
{
    return _book ? _book->conversation(friendCode) : QList<ChatMessage>();
}

std::optional<ChatMessage> ChatController::last(const QString &friendCode) const
{
    return _book ? _book->last(friendCode) : std::nullopt;
}

int ChatController::unreadFrom(const QString &friendCode) const
{
    return _book ? _book->unread(friendCode) : 0;
}

int ChatController::unread() const
{
    if (!_book)
        return 0;
    // With a friends list loaded, only listed friends count: 2 unread from a friend and 3 from
    // someone not listed give 2. Without a list the book's own total is used.
    if (_account && _account->friends()) {
        int total = 0;
        for (const OnlineFriend &person : _account->friends()->friends)
            total += _book->unread(person.code);
        return total;
    }
    return _book->totalUnread();
}

// Joins a write that is queued but has not started, or queues a new one. If three saves are asked
// for while a write is running, the first queues a ticket and the other two share it, so one more
// write covers all three.
QCoro::Task<bool> ChatController::save()
{
    std::shared_ptr<SaveTicket> ticket = _saveQueued;
    if (!ticket) {
        ticket = std::make_shared<SaveTicket>();
        _saveQueued = ticket;
        QPointer<ChatController> self(this);
        auto step = [self, ticket]() -> QCoro::Task<> {
            bool ok = false;
            if (self) {
                // The slot is freed as the write begins, before the book is copied. Changes made
                // from here on get a ticket of their own.
                if (self->_saveQueued == ticket)
                    self->_saveQueued.reset();
                ChatController *owner = self.data();
                ok = co_await owner->writeBook();
            }
            // Reached even when the controller is gone, with false as the result; without it the
            // waiting saves would never resume.
            ticket->finish(ok);
        };
        [[maybe_unused]] QCoro::Task<> running = _saveChain.run(std::move(step));
    }
    // The step may already have finished inside run(). Waiting then would be for a signal that has
    // passed.
    if (!ticket->done)
        co_await qCoro(ticket.get(), &ChangeNotifier::changed);
    co_return ticket->ok;
}

void ChatController::saveQuietly()
{
    [[maybe_unused]] QCoro::Task<bool> saving = save();
}

// Turns every failure into false: no book, no store, a locked chat, a book that cannot be turned
// into file text, or a failed write.
QCoro::Task<bool> ChatController::writeBook()
{
    if (!_book || !_store || _locked)
        co_return false;
    // A copy, because _store can be replaced or cleared while the write is suspended.
    const ProtectedTextStore store = *_store;
    // Only the file is trimmed to fit: a message read a moment ago stays on screen here even
    // when the file has no room left for it.
    ChatFileText file;
    try {
        ChatBook trimmed = *_book;
        file = chatFileText(trimmed);
    } catch (...) {
        co_return false;
    }
    try {
        co_await store.write(std::move(file.text));
    } catch (...) {
        co_return false;
    }
    co_return true;
}

// Queues an empty step and waits for it, so the saves queued before it are finished by then. Later
// saves are not waited for.
QCoro::Task<> ChatController::waitForSaves()
{
    auto idle = []() -> QCoro::Task<> { co_return; };
    co_await _saveChain.run(std::move(idle));
}

QCoro::Task<> ChatController::eraseLocalChat()
{
    QPointer<ChatController> self(this);
    // A write still under way could otherwise create the file again after its removal.
    co_await waitForSaves();
    if (!self || !_store)
        co_return;
    const ProtectedTextStore store = *_store;
    // Cleared before the removal suspends, so that a save asked for meanwhile is refused by
    // writeBook and does not bring the file back.
    _store.reset();
    try {
        co_await store.remove();
    } catch (...) {
        // The account is gone either way; a file left behind is never read by another account.
    }
}

} // namespace tirven
