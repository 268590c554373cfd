/*
 * Mirrors the controller's completion to the host's attention signal, with one start for each
 * completion and no repeat. The listener calls attentionSync, which raises the generation and
 * queues a stop for the completion that went and a start for the one that came. The steps run
 * through one chain, and a start checks its generation before and after its wait, because the
 * completion can change while it is queued or waiting.
 */
#include "application/sessions/session_attention_binding.h"

#include "application/study/study_controller.h"
#include "base/async.h"
#include "platform/sessions/session_attention.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

const QString SessionAttentionBinding::kErrorText =
    u"Não foi possível destacar o ícone na barra de tarefas. O aviso dentro do app continua disponível."_s;

struct SessionAttentionBinding::Core {
    Core(StudyController &owner, std::shared_ptr<const SessionAttention> signal)
        : controller(&owner)
        , attention(std::move(signal))
    {
    }

    QPointer<StudyController> controller;
    std::shared_ptr<const SessionAttention> attention;
    ValueNotifier<std::optional<QString>> errorText;
    // Doubles as the record that a start was queued: a non-null value means a stop is owed when it
    // changes or on dispose.
    SessionCompletionRef last;
    bool disposed = false;
    quint64 generation = 0;
    SerialChain chain;
    ListenerId completionListener = 0;
};

namespace {

using AttentionCore = SessionAttentionBinding::Core;

QCoro::Task<> attentionStartStep(std::shared_ptr<AttentionCore> core, quint64 generation)
{
    if (core->disposed || core->generation != generation)
        co_return;
    bool failed = false;
    try {
        const std::shared_ptr<const SessionAttention> attention = core->attention;
        co_await attention->start();
    } catch (...) {
        failed = true;
    }
    // A start that failed for a replaced completion must not put its error on the current one.
    if (failed && !core->disposed && core->generation == generation)
        core->errorText.setValue(SessionAttentionBinding::kErrorText);
}

QCoro::Task<> attentionStopStep(std::shared_ptr<const SessionAttention> attention)
{
    try {
        co_await attention->stop();
    } catch (...) {
        // A failed stop changes nothing the user could act on.
    }
}

QCoro::Task<> attentionChainEnd()
{
    co_return;
}

void attentionQueueStop(AttentionCore &core)
{
    (void)core.chain.run([attention = core.attention] { return attentionStopStep(attention); });
}

void attentionSync(const std::shared_ptr<AttentionCore> &core)
{
    if (core->disposed || !core->controller)
        return;
    const SessionCompletionRef completion = core->controller->completion().value();
    if (same(completion, core->last))
        return;
    // Read before `last` is overwritten. Example: A is replaced by B while A's start (generation
    // 1) is still queued; that start is skipped, the stop runs, and then B's start runs with
    // generation 2.
    const bool wasPresent = core->last != nullptr;
    core->last = completion;
    const quint64 generation = ++core->generation;
    core->errorText.setValue(std::nullopt);
    if (wasPresent)
        attentionQueueStop(*core);
    if (completion)
        (void)core->chain.run([core, generation] { return attentionStartStep(core, generation); });
}

} // namespace

SessionAttentionBinding::SessionAttentionBinding(StudyController &controller,
                                                 std::shared_ptr<const SessionAttention> attention)
    : _core(std::make_shared<Core>(controller, std::move(attention)))
{
    // The listener holds no share of the core, so it cannot keep it alive after the binding has
    // gone.
    const std::weak_ptr<Core> weak = _core;
    _core->completionListener = controller.completion().addListener([weak] {
        if (const std::shared_ptr<Core> core = weak.lock())
            attentionSync(core);
    });
    attentionSync(_core);
}

SessionAttentionBinding::~SessionAttentionBinding()
{
    (void)dispose();
}

ValueNotifier<std::optional<QString>> &SessionAttentionBinding::errorText()
{
    return _core->errorText;
}

QCoro::Task<> SessionAttentionBinding::dispose()
{
    Core &core = *_core;
    if (!core.disposed) {
        core.disposed = true;
        ++core.generation;
        if (core.controller)
            core.controller->completion().removeListener(core.completionListener);
        if (core.last)
            attentionQueueStop(core);
    }
    // Queued last, so its end marks the end of every step before it; a second dispose only adds
    // another such wait.
    return core.chain.run(&attentionChainEnd);
}

} // namespace tirven
