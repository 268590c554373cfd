// A study controller on a fake clock with a repository in memory, and small state builders.
#pragma once

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "support/failures.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tirven::test {

// Every save is kept; the next `failures` saves fail after `saveMs` of fake time.
class MemoryRepository final : public StudyRepository {
public:
    explicit MemoryRepository(FakeClock &clock)
        : _clock(clock)
    {
    }

    QCoro::Task<StudyStateRef> load() override
    {
        co_return saves.empty() ? makeRef<StudyState>() : saves.back();
    }

    QCoro::Task<> save(StudyStateRef state) override
    {
        const bool fail = failures > 0;
        if (fail)
            --failures;
        if (saveMs > 0)
            co_await delay(_clock, saveMs);
        if (fail)
            throw FileSystemError(QStringLiteral("Disco cheio."), QStringLiteral("study.json.next"));
        saves.push_back(state);
        if (log)
            log->append(QStringLiteral("saved"));
    }

    [[nodiscard]] StudyStateRef lastSaved() const { return saves.empty() ? StudyStateRef{} : saves.back(); }

    std::vector<StudyStateRef> saves;
    int failures = 0;
    qint64 saveMs = 0;
    QStringList *log = nullptr;

private:
    FakeClock &_clock;
};

// A flashcard library in memory that writes "cards-saved" to the log on every save.
class LoggingFlashcardStore final : public FlashcardStore {
public:
    LoggingFlashcardStore(FlashcardLibraryRef library, QStringList &log)
        : _library(std::move(library))
        , _log(log)
    {
    }

    // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the store.
    QCoro::Task<FlashcardLibraryRef> load() override { co_return FlashcardLibraryRef(_library); }
    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        if (failures > 0) {
            --failures;
            _log.append(QStringLiteral("cards-failed"));
            throw FileSystemError(QStringLiteral("Disco cheio."), QString());
        }
        _library = std::move(library);
        _log.append(QStringLiteral("cards-saved"));
        co_return;
    }

    [[nodiscard]] const FlashcardLibraryRef &library() const { return _library; }
    /** How many of the next saves fail. */
    int failures = 0;

private:
    FlashcardLibraryRef _library;
    QStringList &_log;
};

/** Runs a task eagerly; the fake clock drives it from there. */
template<class T>
class Started {
public:
    explicit Started(QCoro::Task<T> task)
        : _runner(run(std::move(task), _outcome))
    {
    }

    [[nodiscard]] bool done() const { return _outcome->done; }
    [[nodiscard]] T value() const
    {
        if (_outcome->error)
            std::rethrow_exception(_outcome->error);
        return *_outcome->value;
    }

private:
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<Outcome> outcome)
    {
        try {
            outcome->value.emplace(co_await task);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    }

    std::shared_ptr<Outcome> _outcome = std::make_shared<Outcome>();
    QCoro::Task<> _runner;
};

inline DisciplineRef discipline(const QString &id, const QString &name, quint32 color = 0xFF102030)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = color});
}

inline StudyBlockRef block(const QString &id, const QString &disciplineId, qint64 plannedMs,
                           qint64 spentMs = 0)
{
    return makeRef<StudyBlock>(
        StudyBlock{.id = id, .disciplineId = disciplineId, .plannedMs = plannedMs, .spentMs = spentMs});
}

inline StudyEntryRef entry(const QString &disciplineId, const DateTime &start, qint64 ms)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = disciplineId, .startedAt = start.toUtc(), .durationMs = ms});
}

inline QStringList blockIds(const StudyState &state)
{
    QStringList ids;
    for (const StudyBlockRef &b : state.blocks())
        ids.append(b->id);
    return ids;
}

inline StudyBlockRef blockOf(const StudyState &state, const QString &id)
{
    for (const StudyBlockRef &b : state.blocks()) {
        if (b->id == id)
            return b;
    }
    return {};
}

/** The message of the ArgumentError `call` throws; "<no error>" or "<other error>" else. */
template<class F>
QString argumentErrorOf(F &&call)
{
    try {
        call();
    } catch (const ArgumentError &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other error>");
    }
    return QStringLiteral("<no error>");
}

/**
 * Disciplines "a" (Química) and "b" (Física, a built-in name) and "u" (Cálculo Avançado, the
 * user's own); the queue holds 1-minute blocks A and B of "a" and C of "b".
 */
inline StudyStateRef sampleState()
{
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {discipline(QStringLiteral("a"), QStringLiteral("Química"), 0xFF73D2EA),
                        discipline(QStringLiteral("b"), QStringLiteral("Física"), 0xFFB597EE),
                        discipline(QStringLiteral("u"), QStringLiteral("Cálculo Avançado"), 0xFFE77F4D)},
        .blocks = {block(QStringLiteral("A"), QStringLiteral("a"), 60'000),
                   block(QStringLiteral("B"), QStringLiteral("a"), 60'000),
                   block(QStringLiteral("C"), QStringLiteral("b"), 60'000)}});
}

class ControllerTest : public ::testing::Test {
protected:
    explicit ControllerTest(StudyStateRef initial = sampleState())
        : _initial(std::move(initial))
    {
    }

    StudyController &controller()
    {
        if (!_controller) {
            _controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                            _initial, clock);
            _controller->addListener([this] { ++notifications; });
        }
        return *_controller;
    }
    const StudyState &state() { return *controller().state(); }
    /** Lets the writer run the saves that are due, and the event loop what it has queued. */
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
        }
    }

    FakeClock clock;
    MemoryRepository repository{clock};
    int notifications = 0;

private:
    StudyStateRef _initial;
    std::unique_ptr<StudyController> _controller;
};

/** Awaits a checkpoint and flush; a free coroutine, so the controller reference lives in its frame. */
inline QCoro::Task<bool> checkpointAndFlush(StudyController &c)
{
    co_await c.checkpointAndFlush();
    co_return true;
}

} // namespace tirven::test
