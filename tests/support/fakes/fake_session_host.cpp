/*
 * Registers one handler for each of three channels and leads them all into handle(), which puts
 * the channel's prefix before the method name. A call is logged when it arrives, then answered or,
 * while hold is set, queued with its result object until release(). Clearing hold alone does not
 * answer what is already queued.
 */
#include "support/fakes/fake_session_host.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tirven::test {

FakeSessionHost::FakeSessionHost(BinaryMessenger &hostMessenger, FakeClock &clock)
    : _clock(clock)
{
    const std::pair<QString, QString> channels[] = {
        {u"tirvenapp/session-alarm"_s, u"alarm."_s},
        {u"tirvenapp/session-attention"_s, u"attention."_s},
        {u"tirvenapp/compact-window"_s, u"compact."_s},
    };
    for (const auto &[channel, name] : channels) {
        auto methods = std::make_unique<MethodChannel>(hostMessenger, channel);
        const QString prefix = name; // a lambda may not capture a structured binding in every compiler
        methods->setMethodCallHandler(
            MethodCallHandler([this, prefix](const MethodCall &call, MethodResult result) {
                handle(prefix + call.method, std::move(result));
            }));
        _channels.push_back(std::move(methods));
    }
}

void FakeSessionHost::handle(const QString &name, MethodResult result)
{
    log.append(name + u' ' + QString::number(_clock.elapsedMs()));
    if (hold) {
        _held.emplace_back(name, std::move(result));
        return;
    }
    result.reply(
        answers.value(name, name == u"alarm.play"_s ? MethodReply::success(true) : MethodReply::success()));
}

void FakeSessionHost::release()
{
    // Moved out first, because a reply may lead to new calls; with hold still set those join the
    // fresh list instead of changing the one being walked.
    std::vector<std::pair<QString, MethodResult>> held = std::move(_held);
    _held.clear();
    // The answer is looked up now, so a test can still choose it after the call has arrived.
    for (auto &[name, result] : held)
        result.reply(answers.value(
            name, name == u"alarm.play"_s ? MethodReply::success(true) : MethodReply::success()));
}

QStringList FakeSessionHost::names() const
{
    QStringList plain;
    for (const QString &entry : log)
        plain.append(entry.section(u' ', 0, 0));
    return plain;
}

void FakeSessionHost::settle()
{
    // Handling one event can post the next, so one round may not be enough; the fixed number keeps
    // the wait bounded.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::processEvents();
}

} // namespace tirven::test
