/*
 * Keeps the signed-in session and what is loaded with it: the account, friends, chart comparison
 * and community subjects. Calls copy the token and the service before waiting on the network, then
 * check that the controller still exists and the token is still the same before storing a reply.
 * User actions run between beginRun and endRun, which manage the busy flag and the error text;
 * background calls such as refresh and sendStudy fail silently. A 401 for the current token leads
 * to forget, which clears the session. Results reach the listeners through notify.
 */
#include "application/online/account_controller.h"

#include "domain/online/studied_minutes.h"
#include "platform/online/online_replies.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxCompareDays = 731;

bool isUnauthorized(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so a missing failure has to be
    // answered first.
    if (!failure)
        return false;
    try {
        // An exception_ptr can't be inspected directly; rethrowing it lets the catch clauses sort
        // it by type.
        std::rethrow_exception(failure);
    } catch (const OnlineException &online) {
        return online.code() == 401;
    } catch (...) {
        return false;
    }
}

} // namespace

// The failure must not be null, since it is rethrown to find its type. An OnlineException brings
// its own message; the other kinds get a fixed text.
QString onlineFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OnlineException &online) {
        return online.message();
    } catch (const FormatError &) {
        return u"Resposta inválida do site."_s;
    } catch (...) {
        return u"Não foi possível falar com o site agora."_s;
    }
}

// The clock is borrowed as a pointer and must outlive the controller, because the throttles and
// day calculations read it on later calls.
AccountController::AccountController(ChartCompareStore compareStore, std::shared_ptr<OnlineService> service,
                                     ProtectedTextStore accountStore, StateSource stateOf, Clock &clock,
                                     QObject *parent)
    : ChangeNotifier(parent)
    , _service(std::move(service))
    , _accountStore(std::move(accountStore))
    , _stateOf(std::move(stateOf))
    , _compareStore(std::move(compareStore))
    , _clock(&clock)
{
}

AccountController::~AccountController()
{
    // A sign-in left waiting would keep its callback port open and could still take a session.
    cancelSignIn();
}

// Silent once dispose has run, so calls that are still finishing can go through here without a
// check of their own.
void AccountController::notify()
{
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> AccountController::load()
{
    // Becomes null when the controller is destroyed during a wait. Members may be touched after a
    // co_await only once this has been checked, and the stores are copied so that the reads don't
    // depend on the controller.
    QPointer<AccountController> self(this);
    const ChartCompareStore compareStore = _compareStore;
    const ProtectedTextStore accountStore = _accountStore;
    // The store gives the default setting for a missing or unreadable file.
    ChartCompare compare = co_await compareStore.read();
    if (!self)
        co_return;
    _compare = std::move(compare);

    std::optional<OnlineSession> session;
    try {
        const std::optional<QString> text = co_await accountStore.read();
        if (text)
            session = sessionFromAccountFile(*text);
    } catch (...) {
        // An unreadable file leaves the user signed out; it stays for the next sign-in to replace.
    }
    if (!self)
        co_return;
    if (session) {
        _token = session->token;
        _account = session->account;
        _status = AccountStatus::signedIn;
    } else {
        _token.reset();
        _account.reset();
        _status = AccountStatus::signedOut;
    }
    notify();
    // Started but not awaited: load completes with the stored session already announced, and the
    // answer from the service follows later.
    if (_token) {
        [[maybe_unused]] QCoro::Task<> refreshing = refresh();
    }
}

// Opens a user action: busy is raised and the previous error dropped. It has to be paired with
// endRun, which lowers the flag again.
void AccountController::beginRun()
{
    _busy = true;
    _error.reset();
    notify();
}

// Closes what beginRun opened and returns true when there was no failure. The token is the one the
// call was made with, not necessarily the current one.
QCoro::Task<bool> AccountController::endRun(std::exception_ptr failure, QString token)
{
    QPointer<AccountController> self(this);
    if (failure) {
        _error = onlineFailureText(failure);
        // A 401 ends only the session it was given for. If the call went out with token A and the
        // user has since signed in with token B, the late refusal sets the error but leaves B
        // alone.
        if (isUnauthorized(failure) && _token == token) {
            co_await forget();
            if (!self)
                co_return false;
        }
    }
    // Lowered after forget has finished, so the run counts as busy until the account file has been
    // dealt with. forget leaves the error alone, so its text is still there for this notification.
    _busy = false;
    notify();
    co_return !failure;
}

// Writes the current token and account together, or nothing when either is missing. Write errors
// go to the caller, which decides whether they matter.
QCoro::Task<> AccountController::saveSession()
{
    if (!_token || !_account)
        co_return;
    const ProtectedTextStore store = _accountStore;
    // Named first: g++ 12 destroys a braced temporary inside a co_await expression twice.
    QString text = accountFileText(OnlineSession{.token = *_token, .account = *_account});
    co_await store.write(std::move(text));
}

QCoro::Task<> AccountController::refresh()
{
    if (!_token)
        co_return;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    std::exception_ptr failure;
    try {
        OnlineAccount account = co_await service->me(token);
        // A reply for a session that has ended or been replaced is dropped, otherwise it would put
        // the old account beside the new token.
        if (!self || _token != token)
            co_return;
        _account = std::move(account);
        // Has its own try block so that a failed write isn't taken for a failed request, which
        // would skip the notification and the study upload.
        try {
            co_await saveSession();
        } catch (...) {
            // The account in memory is current; the file catches up at the next save.
        }
        if (!self)
            co_return;
        notify();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Handled outside the catch block because C++ doesn't allow co_await inside a handler. The
    // other methods keep the exception in a variable for the same reason.
    if (failure) {
        if (isUnauthorized(failure) && _token == token)
            co_await forget();
        // The error text isn't set: the user didn't ask for this refresh.
        co_return;
    }
    co_await sendStudy();
}

// Fetches the friends list in one of two ways. The quiet one shows neither a busy state nor an
// error; the other is a full run through beginRun and endRun. The study upload comes afterwards,
// subject to its throttle.
QCoro::Task<> AccountController::loadFriends(bool quiet)
{
    if (!_token)
        co_return;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    if (quiet) {
        std::exception_ptr failure;
        try {
            FriendsList list = co_await service->friends(token);
            if (!self || _token != token)
                co_return;
            _friends = std::move(list);
            notify();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            if (isUnauthorized(failure) && _token == token)
                co_await forget();
            co_return;
        }
    } else {
        beginRun();
        std::exception_ptr failure;
        try {
            FriendsList list = co_await service->friends(token);
            // No notification here, because endRun sends one for the new list and the lowered busy
            // flag together.
            if (self && _token == token)
                _friends = std::move(list);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        co_await endRun(failure, token);
        if (!self)
            co_return;
    }
    // After a failed run that wasn't quiet this is still reached; if the failure ended the
    // session, sendStudy returns at once for want of a token.
    co_await sendStudy();
}

QCoro::Task<bool> AccountController::friendAction(FriendAction action, QString code)
{
    if (!_token)
        co_return false;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    beginRun();
    std::exception_ptr failure;
    try {
        QString trimmed = code.trimmed();
        std::optional<FriendsList> list = co_await service->friendAction(token, action, std::move(trimmed));
        // A reply without a list leaves the friends already held in place.
        if (self && list && _token == token)
            _friends = std::move(list);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    co_return co_await endRun(failure, token);
}

QCoro::Task<bool> AccountController::setShowsTime(bool value)
{
    if (!_token)
        co_return false;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    beginRun();
    std::exception_ptr failure;
    try {
        OnlineAccount account = co_await service->setShowsTime(token, value);
        if (self && _token == token) {
            _account = std::move(account);
            // Inside the outer try, so a failed save is reported as the failure of the action,
            // unlike in refresh, where it is ignored.
            co_await saveSession();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    const bool ok = co_await endRun(failure, token);
    // Switching the setting on uploads at once, past the throttle. The upload isn't awaited, so
    // the result of the action doesn't wait for it.
    if (self && ok && value) {
        [[maybe_unused]] QCoro::Task<> sending = sendStudy(true);
    }
    co_return ok;
}

QCoro::Task<> AccountController::setCommunity(bool value)
{
    if (!_token)
        co_return;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    beginRun();
    std::exception_ptr failure;
    try {
        OnlineAccount account = co_await service->setCommunity(token, value);
        if (self && _token == token) {
            _account = std::move(account);
            co_await saveSession();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    co_await endRun(failure, token);
}

// Uploads the studied minutes per day, at most once per kThrottleMs unless forced. It returns
// nothing and never sets the error text; a 401 still ends the session.
QCoro::Task<> AccountController::sendStudy(bool force)
{
    if (!_token || !_account)
        co_return;
    const qint64 nowMs = _clock->elapsedMs();
    if (!force && _lastStudySentMs && nowMs - *_lastStudySentMs < kThrottleMs)
        co_return;
    // Recorded before the upload starts, so that a second call made during the wait is held back
    // too.
    _lastStudySentMs = nowMs;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    QList<StudiedDay> days = studiedMinutesByDay(_stateOf(), _clock->now());
    std::exception_ptr failure;
    try {
        co_await service->sendStudy(token, std::move(days));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // A failed upload lifts the throttle: the next call tries again at once.
    _lastStudySentMs.reset();
    if (isUnauthorized(failure) && _token == token)
        co_await forget();
}

QCoro::Task<> AccountController::signIn()
{
    if (_status == AccountStatus::signingIn)
        co_return;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    // Serves both to cancel and to identify this attempt: comparing it with _signInCancel later
    // shows whether the attempt is still the current one.
    auto cancel = std::make_shared<SignInCancel>();
    _signInCancel = cancel;
    _status = AccountStatus::signingIn;
    _error.reset();
    notify();

    std::optional<OnlineSession> session;
    std::exception_ptr failure;
    try {
        session = co_await service->signIn(cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer attempt owns the status and the session by now, so this one leaves without touching
    // either.
    if (!self || _signInCancel != cancel)
        co_return;
    if (session) {
        _token = session->token;
        _account = session->account;
        // Not announced yet: listeners hear of the sign-in only after the session has been saved,
        // so a failed save never shows as signed in first.
        _status = AccountStatus::signedIn;
        try {
            co_await saveSession();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // Without its file the session would be gone at the next start: the sign-in failed.
            _token.reset();
            _account.reset();
        }
    }
    if (_signInCancel == cancel)
        _signInCancel.reset();
    if (failure) {
        _status = AccountStatus::signedOut;
        // A cancelled sign-in returns to signed out without an error text, since the user ended
        // it.
        _error = cancel->hasFired() ? std::nullopt : std::optional<QString>(onlineFailureText(failure));
        notify();
        co_return;
    }
    notify();
    [[maybe_unused]] QCoro::Task<> sending = sendStudy(true);
}

// Only fires the signal. The status changes in signIn, once its service call has ended.
void AccountController::cancelSignIn()
{
    if (_signInCancel && !_signInCancel->hasFired())
        _signInCancel->fire();
}

// Ends the session on this side. Memory is cleared before the first wait, so calls still running
// find a different token when they return and drop their replies. Community minutes and subjects
// stay, as they are fetched without a token. The error and busy flag are left to the caller.
QCoro::Task<> AccountController::forget()
{
    QPointer<AccountController> self(this);
    _token.reset();
    _account.reset();
    _friends.reset();
    _lastStudySentMs.reset();
    _compareFriends.reset();
    _friendsMean.reset();
    _compareKey.reset();
    _status = AccountStatus::signedOut;
    const ProtectedTextStore store = _accountStore;
    try {
        co_await store.remove();
    } catch (...) {
        // The session is over either way; a file left behind is replaced at the next sign-in.
    }
    if (self)
        notify();
}

QCoro::Task<> AccountController::signOut()
{
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    // Copied first, because forget clears the member and the service still needs the token
    // afterwards.
    const std::optional<QString> token = _token;
    // The local session goes first, so signing out works without a connection and doesn't wait for
    // the service.
    co_await forget();
    if (!token)
        co_return;
    try {
        co_await service->signOut(*token);
    } catch (...) {
        // Signed out here already; the service's session ends on its own.
    }
}

QCoro::Task<bool> AccountController::deleteAccount()
{
    if (!_token)
        co_return false;
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    const QString token = *_token;
    beginRun();
    std::exception_ptr failure;
    try {
        co_await service->deleteAccount(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // Local data is touched only after the service has confirmed the deletion; on failure the
    // session and chats stay, unless endRun finds a 401.
    if (!failure) {
        // A session signed in since the call began is not the one deleted.
        if (_token == token) {
            co_await forget();
            if (!self)
                co_return false;
        }
        // A local copy keeps the callable alive while it is awaited, even if the controller is
        // destroyed meanwhile.
        if (ChatEraser eraser = _localChatEraser) {
            try {
                co_await eraser();
            } catch (...) {
                // The account is gone; chats left on disk are erased with the next account's.
            }
            if (!self)
                co_return false;
        }
    }
    co_return co_await endRun(failure, token);
}

void AccountController::clearError()
{
    if (!_error)
        return;
    _error.reset();
    notify();
}

// Not a run: the busy flag stays as it is, and only a failure changes the error text.
QCoro::Task<> AccountController::openSitePage(SitePage page)
{
    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    std::exception_ptr failure;
    try {
        co_await service->openSitePage(page);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    _error = onlineFailureText(failure);
    notify();
}

QCoro::Task<> AccountController::setCompare(ChartCompare setting)
{
    // Only a change of source or of the switch makes the loaded data outdated. Without the key,
    // the next loadCompare gets past its throttle. Hiding a friend keeps the key, so no new
    // request is needed.
    if (setting.on != _compare.on || setting.source != _compare.source) {
        _compareKey.reset();
        _compareError.reset();
    }
    _compare = setting;
    // The hidden friends may have changed; compareMinutes works the mean out again from the list
    // already loaded.
    _friendsMean.reset();
    notify();
    const ChartCompareStore store = _compareStore;
    // The store keeps the old file whole when a write fails; the setting still holds in memory.
    [[maybe_unused]] const bool written = co_await store.write(std::move(setting));
}

// Loads the comparison data for the given number of days, unless the same request is running or
// was completed within kThrottleMs. A newer request overrides an older one that is still waiting.
QCoro::Task<> AccountController::loadCompare(int days)
{
    if (!_compare.on)
        co_return;
    // 0 becomes 1 and 1000 becomes 731, so the key and the request use the same limited value.
    days = std::clamp(days, 1, kMaxCompareDays);
    const CompareSource source = _compare.source;
    const std::optional<QString> group = _account ? _account->group : std::nullopt;
    // Holds what decides whose data is shown: the source, the group and whether there is a
    // session. Signing in turns the last part from 0 to 1, which makes it a different source.
    const QString sourceKey =
        compareSourceName(source) + u'|' + group.value_or(QString()) + u'|' + (_token ? u"1"_s : u"0"_s);
    // Adds the range and today's date, so that a request for 30 days isn't answered by one for 7,
    // and a new day loads again.
    const QString requestKey = sourceKey + u'|' + QString::number(days) + u'|' + dayKey(_clock->now().date());
    const qint64 nowMs = _clock->elapsedMs();
    if (_compareKey == requestKey) {
        if (_compareLoading)
            co_return;
        if (_compareLoadedAtMs && nowMs - *_compareLoadedAtMs < kThrottleMs)
            co_return;
    }
    _compareKey = requestKey;
    _compareLoadedAtMs.reset();
    // When only the range or the date changes, the old values stay available during the load.
    // Another source drops them, as they would belong to someone else's data.
    if (_compareSourceKey != sourceKey) {
        _compareSourceKey = sourceKey;
        _communityMinutes.reset();
        _compareFriends.reset();
        _friendsMean.reset();
    }
    // Numbers the requests so that the latest wins. If a 7-day load has number 4 and a 30-day load
    // then takes 5, the reply to 4 finds a different number and is discarded.
    const quint64 generation = ++_compareGeneration;
    if (source == CompareSource::friends && !_token)
        _compareError = u"Entre com sua conta para comparar com seus amigos."_s;
    else if (source == CompareSource::group && !group)
        _compareError = u"Escolha sua comunidade em "_s + _service->siteHost() + u", na sua conta."_s;
    else
        _compareError.reset();
    if (_compareError) {
        // Counts as a completed load, so repeated calls are throttled. Signing in or choosing a
        // group changes the key and gets through immediately.
        _compareLoadedAtMs = _clock->elapsedMs();
        _compareLoading = false;
        notify();
        co_return;
    }
    // Taken before the listeners run: one of them may sign out.
    const std::optional<QString> token = _token;
    _compareLoading = true;
    notify();

    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    std::exception_ptr failure;
    try {
        if (source == CompareSource::friends) {
            FriendsList list = co_await service->friends(*token, days);
            if (self && _compareGeneration == generation) {
                _compareFriends = list.friends;
                // Kept with the list, because compareMinutes must average over the range this list
                // was fetched for, not one requested later.
                _compareFriendsDays = days;
                _friendsMean.reset();
            }
        } else {
            std::optional<QString> chartGroup = source == CompareSource::group ? group : std::nullopt;
            CommunityChart chart = co_await service->community(days, std::move(chartGroup));
            if (self && _compareGeneration == generation)
                _communityMinutes = communityMinutes(chart.days);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _compareGeneration != generation)
        co_return;
    if (failure) {
        _compareError = onlineFailureText(failure);
        if (isUnauthorized(failure) && _token == token) {
            co_await forget();
            // Checked again because forget waits for the file to be removed, and a newer load may
            // have begun in that time.
            if (!self || _compareGeneration != generation)
                co_return;
        }
    }
    // Set after a failure too, so the same request isn't repeated before kThrottleMs has passed.
    // When forget has run, the key is gone and the next call loads regardless.
    _compareLoadedAtMs = _clock->elapsedMs();
    _compareLoading = false;
    notify();
}

// Returns what loadCompare stored, without starting a load. For friends the mean is calculated on
// first use and cached until the list or the setting changes; hidden friends are left out of it.
std::optional<CompareMinutes> AccountController::compareMinutes() const
{
    if (_compare.source != CompareSource::friends)
        return _communityMinutes;
    if (!_compareFriends)
        return std::nullopt;
    if (!_friendsMean) {
        QList<OnlineFriend> shown;
        for (const OnlineFriend &online : *_compareFriends)
            if (!_compare.hiddenFriends.contains(online.code))
                shown.append(online);
        _friendsMean = friendsMeanMinutes(shown, _clock->now(), _compareFriendsDays);
    }
    return _friendsMean;
}

// Names the cache entry for a day, for instance "geral|" followed by the day's key. Friends have
// no subjects, so they get no key, and the callers stop there.
std::optional<QString> AccountController::subjectsKey(QDate day) const
{
    switch (_compare.source) {
    case CompareSource::general:
        return u"geral|"_s + dayKey(day);
    case CompareSource::friends:
        return std::nullopt;
    case CompareSource::group:
        return (_account && _account->group ? *_account->group : QString()) + u'|' + dayKey(day);
    }
    return std::nullopt;
}

std::optional<CommunitySubjectsState> AccountController::communitySubjectsOf(QDate day) const
{
    const std::optional<QString> key = subjectsKey(day);
    if (!key)
        return std::nullopt;
    const auto it = _communitySubjects.constFind(*key);
    if (it == _communitySubjects.cend())
        return std::nullopt;
    // A copy, so a later insert into the cache can't change it under the caller. No value means
    // that this day hasn't been requested; a running or failed load does give a state.
    return it->state;
}

QCoro::Task<> AccountController::loadCommunitySubjects(QDate day)
{
    const std::optional<QString> key = subjectsKey(day);
    if (!key)
        co_return;
    const CompareSource source = _compare.source;
    if (source == CompareSource::group && !hasGroup())
        co_return;
    std::optional<CommunityDayDetail> previous;
    if (const auto it = _communitySubjects.constFind(*key); it != _communitySubjects.cend()) {
        if (it->state.loading)
            co_return;
        // An entry left by a failed fetch has no time and so isn't throttled.
        if (it->fetchedAtMs && _clock->elapsedMs() - *it->fetchedAtMs < kThrottleMs)
            co_return;
        // Carried through the load, so the old detail can still be shown while the new one is on
        // its way.
        previous = it->state.detail;
    }
    // Taken before the listeners run: one of them may sign out.
    const std::optional<QString> group = source == CompareSource::group ? _account->group : std::nullopt;
    // Marked as loading before the listeners run: one that calls back for the same day then
    // returns at the loading check instead of sending a second request.
    _communitySubjects.insert(
        *key,
        CachedSubjects{.state = {.detail = previous, .loading = true}, .fetchedAtMs = _clock->elapsedMs()});
    notify();

    QPointer<AccountController> self(this);
    const std::shared_ptr<OnlineService> service = _service;
    std::optional<CommunityDayDetail> detail;
    std::exception_ptr failure;
    try {
        detail = co_await service->communitySubjects(day, group);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Stored under the key taken at the start. Even if the source has changed since, the reply
    // lands in its own entry, so no request number is needed here.
    if (detail)
        _communitySubjects.insert(
            *key, CachedSubjects{.state = {.detail = std::move(detail)}, .fetchedAtMs = _clock->elapsedMs()});
    else
        // A failed fetch keeps the old detail and lets the next call try again at once.
        _communitySubjects.insert(
            *key, CachedSubjects{.state = {.detail = previous, .error = onlineFailureText(failure)}});
    notify();
}

// The flag is set before the sign-in is cancelled, so the listeners hear nothing of how that
// attempt ends.
void AccountController::dispose()
{
    _disposed = true;
    cancelSignIn();
}

} // namespace tirven
