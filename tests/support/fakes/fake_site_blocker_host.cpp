/*
 * Plays a blocker as a small state machine: starting, ready, stopping, then stopped or error. The
 * method calls check their arguments, log themselves and mostly note what is wanted; a periodic
 * tick on the given clock then carries it out once the configured delays have passed. The session
 * lives on a lease that start, set and a successful status renew, so an app that stops polling
 * loses it. Installing and removing the helper runs as a separate timed task beside the session.
 */
#include "support/fakes/fake_site_blocker_host.h"

#include "base/value.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven::test {

namespace {

bool fakeHostValidDomain(const QString &host)
{
    static const QRegularExpression label(u"^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$"_s);
    static const QStringList reserved{u"localhost"_s, u"local"_s, u"internal"_s, u"lan"_s,
                                      u"home"_s,      u"test"_s,  u"invalid"_s};
    if (host.isEmpty() || host.size() > 249 || host.startsWith(u"www."_s))
        return false;
    const QStringList labels = host.split(u'.');
    if (labels.size() < 2 || reserved.contains(labels.last())
        || !QRegularExpression(u"^[a-z]{2,}$"_s).match(labels.last()).hasMatch())
        return false;
    return std::all_of(labels.cbegin(), labels.cend(),
                       [](const QString &l) { return label.match(l).hasMatch(); });
}

} // namespace

FakeSiteBlockerHost::FakeSiteBlockerHost(BinaryMessenger &hostMessenger, Clock &clock)
    : _clock(clock)
    , _channel(hostMessenger, u"tirvenapp/site-blocker"_s)
{
    _channel.setMethodCallHandler([this](const MethodCall &call) { return handle(call); });
    // Delays are noticed only on these ticks, so a change can come up to 50 ms after it falls due.
    _ticker = _clock.periodic(50, [this] { tick(); });
}

int FakeSiteBlockerHost::count(const QString &method) const
{
    // Counts calls logged with or without an argument: "start" matches both "start" and
    // "start:true". The colon keeps a name from matching a longer one that begins with it.
    return int(std::count_if(calls.cbegin(), calls.cend(),
                             [&](const QString &c) { return c == method || c.startsWith(method + u':'); }));
}

MethodReply FakeSiteBlockerHost::handle(const MethodCall &call)
{
    const QString &method = call.method;
    const qint64 now = _clock.elapsedMs();
    const auto refuse = [](const QString &message) { return MethodReply::error(u"site-blocker"_s, message); };
    if (method == u"status") {
        calls.append(method);
        if (failStatus)
            return refuse(u"Sem conexão."_s);
        // A status that fails returns above and so does not renew the lease.
        renewedMs = now;
        return MethodReply::success(
            ValueMap{{u"phase"_s, phase}, {u"applied"_s, applied.join(u'\n')}, {u"error"_s, error}});
    }
    if (method == u"helper") {
        calls.append(method);
        return MethodReply::success(
            ValueMap{{u"state"_s, helperState}, {u"working"_s, helperWorking}, {u"error"_s, helperError}});
    }
    if (method == u"start") {
        calls.append(call.arguments.isNull()
                         ? method
                         : method + u':' + (call.arguments.toBool() ? u"true"_s : u"false"_s));
        if (!call.arguments.isNull() && !call.arguments.is<bool>())
            return MethodReply::error(u"blocker-arguments"_s, u"Argumentos inesperados."_s);
        // A session that is still stopping also refuses; it has to reach stopped or error first.
        if (phase != u"stopped" && phase != u"error")
            return refuse(u"Auxiliar já está em execução."_s);
        if (!failStart.isEmpty())
            return refuse(failStart);
        phase = u"starting"_s;
        wanted.clear();
        applied.clear();
        // endSession() chooses the final phase from this text, so a leftover error would make the
        // next normal stop end in error.
        error.clear();
        stopAsked = false;
        renewedMs = now;
        _lastConfirmMs = now;
        _nextConfirmMs = now + confirmMs;
        return MethodReply::success();
    }
    if (method == u"stop") {
        calls.append(method);
        if (!failStop.isEmpty())
            return refuse(failStop);
        // Only leaves a request for the next tick. With no session running the call succeeds and
        // changes nothing.
        if (phase == u"starting" || phase == u"ready")
            stopAsked = true;
        return MethodReply::success();
    }
    if (method == u"set") {
        if (!call.arguments.isList())
            return MethodReply::error(u"blocker-arguments"_s, u"Lista inválida."_s);
        QStringList hosts;
        for (const Value &item : call.arguments.toList()) {
            if (!item.isString())
                return MethodReply::error(u"blocker-arguments"_s, u"Domínio inválido."_s);
            hosts.append(item.toString());
        }
        // Logged before the limit, duplicate and domain checks, so lists refused there still count
        // as calls; arguments of the wrong type return earlier and leave no entry.
        calls.append(u"set:"_s + hosts.join(u','));
        if (hosts.size() > 50)
            return MethodReply::error(u"blocker-arguments"_s, u"Limite de 50 sites."_s);
        // removeDuplicates() returns how many it removed, so a repeated host rejects the whole
        // list instead of being merged.
        if (hosts.removeDuplicates() > 0 || !std::all_of(hosts.cbegin(), hosts.cend(), [](const QString &h) {
                return fakeHostValidDomain(h);
            }))
            return MethodReply::error(u"blocker-arguments"_s, u"Lista de sites inválida."_s);
        if (stopAsked || (phase != u"starting" && phase != u"ready"))
            return refuse(u"Bloqueador não está pronto."_s);
        if (!failSet.isEmpty())
            return refuse(failSet);
        wanted = hosts;
        renewedMs = now;
        // The hosts count as applied only at the next confirmation, and each accepted set starts
        // that delay again, also while the session is still starting.
        _nextConfirmMs = now + confirmMs;
        return MethodReply::success();
    }
    if (method == u"install" || method == u"uninstall") {
        calls.append(method);
        if (helperWorking)
            return refuse(u"Aguarde a operação anterior terminar."_s);
        if (method == u"uninstall" && (phase == u"starting" || phase == u"ready"))
            stopAsked = true;
        helperWorking = true;
        _installing = method == u"install";
        // Ends on the first tick at or after this time: with taskMs at 120 and a call at 0, ticks
        // at 50 and 100 pass and the one at 150 finishes the task.
        _taskEndsMs = now + taskMs;
        return MethodReply::success();
    }
    calls.append(method);
    return MethodReply::notImplemented();
}

void FakeSiteBlockerHost::tick()
{
    const qint64 now = _clock.elapsedMs();
    if (_taskEndsMs >= 0 && now >= _taskEndsMs) {
        // A negative time means no task is pending, so the result is taken over once.
        _taskEndsMs = -1;
        helperWorking = false;
        // Assigned on success too, which clears the error of an earlier attempt. On failure the
        // helper state stays as it was.
        helperError = installError;
        if (installError.isEmpty())
            helperState = _installing ? installResult : u"missing"_s;
    }
    const bool running = phase == u"starting" || phase == u"ready";
    if (!running && phase != u"stopping")
        return;
    // A requested stop and an expired lease take the same path. The applied hosts stay listed
    // during stopping and are cleared when the session ends.
    if (running && (stopAsked || now - renewedMs > kLeaseMs)) {
        phase = u"stopping"_s;
        _nextConfirmMs = now + confirmMs;
        return;
    }
    // Holds back confirmations, even for a session that is stopping. The silence is measured from
    // the last confirmation, or from the start if there was none.
    if (helperSilent) {
        if (now - _lastConfirmMs > kSilenceMs) {
            error =
                u"Conexão encerrada sem confirmação. Use Recuperar acesso para garantir a liberação dos sites."_s;
            endSession();
        }
        return;
    }
    if (_nextConfirmMs >= 0 && now >= _nextConfirmMs)
        confirm();
}

void FakeSiteBlockerHost::confirm()
{
    // Each scheduled confirmation runs once; the next has to be scheduled by a set or a stop.
    _nextConfirmMs = -1;
    _lastConfirmMs = _clock.elapsedMs();
    // Checked before the start cases, so a session stopped while starting ends without ever
    // becoming ready.
    if (phase == u"stopping") {
        endSession();
        return;
    }
    if (phase == u"starting" && refuseStart) {
        error = u"Permissão cancelada. Nenhum bloqueio foi ativado."_s;
        endSession();
        return;
    }
    phase = u"ready"_s;
    applied = wanted;
}

// Callers set the error text beforehand, since it decides between stopped and error. It is kept
// afterwards so that status can still report it.
void FakeSiteBlockerHost::endSession()
{
    phase = error.isEmpty() ? u"stopped"_s : u"error"_s;
    applied.clear();
    wanted.clear();
    _nextConfirmMs = -1;
}

} // namespace tirven::test
