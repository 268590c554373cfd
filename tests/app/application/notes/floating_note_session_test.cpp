// A floating window's session: one save at a time after a pause in typing, crossing changes
// held as conflicts for the user to settle, and a close allowed only with nothing unsaved.
#include "application/notes/floating_note_session.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "data/notes/floating_note_codec.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Built with the codec's own writer, so the session receives the map shape it expects. The brand
// can vary so that a test can change the theme without relying on the text.
Value snapshotMap(qint64 revision, const QString &text, const QString &brand = u"tirven"_s)
{
    return floatingNoteSnapshotMap(FloatingNoteSnapshot{.revision = revision,
                                                        .document = NoteDocument::plain(text),
                                                        .brand = brand,
                                                        .appearance = u"black"_s});
}

Value okReply(qint64 revision)
{
    return ValueMap{{u"status"_s, u"ok"_s}, {u"revision"_s, revision}};
}

// Plays the host at the other end of the link. Reads are answered at once from firstSnapshot,
// while saves are queued unanswered, so a test decides when each save ends and what can happen in
// between.
class FloatingSessionTest : public ::testing::Test {
protected:
    FloatingSessionTest()
    {
        host.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            if (call.method == u"read"_s) {
                result.success(firstSnapshot);
                return;
            }
            if (call.method == u"save"_s) {
                saves.push_back(call.arguments);
                // Keeping the result unanswered is what holds the save open; the session sees a
                // request still in flight until answer() is called.
                waiting.push_back(std::move(result));
                return;
            }
            result.notImplemented();
        });
        session.addListener([this] { ++notifications; });
    }

    void start()
    {
        syncWait(session.start());
        // Clears whatever the first load counted, so tests see only later notifications.
        notifications = 0;
    }
    void spin()
    {
        // Handling one event can post another, such as a reply that resumes a coroutine, so a
        // single pass might stop halfway.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
    }
    /** Answers the oldest save that waits. */
    void answer(const MethodReply &reply)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_FALSE(waiting.empty());
        // Taken off the queue before replying, because the reply may let the session send its next
        // save, which appends to the same queue.
        MethodResult result = std::move(waiting.front());
        waiting.pop_front();
        result.reply(reply);
        spin();
    }
    MethodReply push(const Value &value)
    {
        // Waits for the session's own answer, so its state is settled on return and the reply
        // tells whether the snapshot was accepted.
        return syncWait(toNote.invokeMethodForReply(u"snapshot"_s, value));
    }
    QString savedText(size_t index) const
    {
        return noteDocumentFromText(memberOf(saves.at(index), u"document"_s)->toString())->text();
    }
    qint64 savedBase(size_t index) const { return *integerValue(*memberOf(saves.at(index), u"base"_s)); }

    FakeClock clock;
    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/floating-note"_s};
    // Same channel name as host, but used for calls towards the session, while host carries the
    // handler for calls coming from it.
    MethodChannel toNote{link.hostSide(), u"tirvenapp/floating-note"_s};
    Value firstSnapshot = snapshotMap(1, u"abc"_s);
    std::vector<Value> saves;
    std::deque<MethodResult> waiting;
    // Declared after the clock and the link it uses, so it is destroyed before them.
    FloatingNoteSession session{link.appSide(), clock};
    int notifications = 0;
};

TEST_F(FloatingSessionTest, typingSendsOneSaveAfterThePauseAndTakesTheNewRevision)
{
    start();
    ASSERT_TRUE(session.snapshot());
    EXPECT_EQ(session.baseRevision(), 1);
    session.edited(NoteDocument::plain(u"abcd"_s));
    clock.advance(50);
    session.edited(NoteDocument::plain(u"abcde"_s));
    clock.advance(50);
    session.edited(NoteDocument::plain(u"abcdef"_s));
    // Each edit restarts the pause. With edits at 0, 50 and 100 ms the save is due at 200 ms:
    // nothing has left at 199, and one save with the last text leaves at 200.
    clock.advance(99);
    spin();
    EXPECT_TRUE(saves.empty());
    clock.advance(1);
    spin();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(savedBase(0), 1);
    EXPECT_EQ(savedText(0), u"abcdef"_s);
    answer(MethodReply::success(okReply(2)));
    EXPECT_EQ(session.baseRevision(), 2);
    EXPECT_FALSE(session.hasPending());
    // Neither typing nor an accepted save notifies, since the window already shows that text.
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(syncWait(session.prepareClose()));
}

TEST_F(FloatingSessionTest, aNewerSnapshotDuringASaveIsHeldUntilTheUserChooses)
{
    start();
    session.edited(NoteDocument::plain(u"minha"_s));
    clock.advance(FloatingNoteSession::kSaveDelayMs);
    spin();
    ASSERT_EQ(saves.size(), 1u);
    // Revision 3 is newer than base 1 while a save is in flight, so it is held as a conflict and
    // the typed text stays on screen.
    EXPECT_TRUE(push(snapshotMap(3, u"da outra janela"_s)).isSuccess());
    ASSERT_TRUE(session.conflict());
    EXPECT_EQ(session.snapshot()->document->text(), u"minha"_s);
    // Accepting the save as revision 2 doesn't settle the conflict with revision 3. The next edit
    // therefore waits past its pause without being sent, and closing is refused.
    answer(MethodReply::success(okReply(2)));
    session.edited(NoteDocument::plain(u"minha de novo"_s));
    clock.advance(FloatingNoteSession::kSaveDelayMs);
    spin();
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_FALSE(syncWait(session.prepareClose()));

    // "Salvar minha edição": the window's text goes with the held revision as its base.
    session.keepMine();
    spin();
    ASSERT_EQ(saves.size(), 2u);
    // The base is the held revision 3, not the 2 that the first save earned.
    EXPECT_EQ(savedBase(1), 3);
    EXPECT_EQ(savedText(1), u"minha de novo"_s);
    answer(MethodReply::success(okReply(4)));
    EXPECT_FALSE(session.conflict());
    EXPECT_TRUE(syncWait(session.prepareClose()));
}

TEST_F(FloatingSessionTest, aConflictReplyKeepsTheTextAndUseSavedDropsIt)
{
    start();
    session.edited(NoteDocument::plain(u"minha"_s));
    clock.advance(FloatingNoteSession::kSaveDelayMs);
    spin();
    // Here the host finds the conflict itself and sends its snapshot in the reply. The edit
    // remains pending until useSaved drops it and adopts both text and revision 5.
    answer(MethodReply::success(
        ValueMap{{u"status"_s, u"conflict"_s}, {u"snapshot"_s, snapshotMap(5, u"salva"_s)}}));
    ASSERT_TRUE(session.conflict());
    EXPECT_TRUE(session.hasPending());
    EXPECT_EQ(session.snapshot()->document->text(), u"minha"_s);
    session.useSaved();
    EXPECT_FALSE(session.conflict());
    EXPECT_FALSE(session.hasPending());
    EXPECT_EQ(session.snapshot()->document->text(), u"salva"_s);
    EXPECT_EQ(session.baseRevision(), 5);
}

TEST_F(FloatingSessionTest, aFailedSaveBlocksTheCloseUntilARetrySucceeds)
{
    start();
    session.edited(NoteDocument::plain(u"nova"_s));
    clock.advance(FloatingNoteSession::kSaveDelayMs);
    spin();
    answer(MethodReply::error(u"note-windows"_s, u"Disco cheio."_s));
    EXPECT_TRUE(session.saveFailed());
    EXPECT_TRUE(session.hasPending());
    // Asked to close, the window tries once more; failing again, it stays open.
    bool closeAllowed = true;
    bool answered = false;
    // Takes everything as parameters instead of captures, so the coroutine doesn't depend on the
    // closure object. Waiting with syncWait here would block the test before it could answer the
    // save that prepareClose is waiting for.
    auto closing = [](FloatingNoteSession &s, bool &allowed, bool &done) -> QCoro::Task<> {
        allowed = co_await s.prepareClose();
        done = true;
    };
    auto asking = closing(session, closeAllowed, answered);
    spin();
    // prepareClose sends the pending edit right away; the clock hasn't moved since the first save.
    ASSERT_EQ(saves.size(), 2u);
    answer(MethodReply::error(u"note-windows"_s, u"Disco cheio."_s));
    ASSERT_TRUE(answered);
    EXPECT_FALSE(closeAllowed);
    session.retrySave();
    spin();
    // retrySave doesn't wait for the typing pause either.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(savedText(2), u"nova"_s);
    answer(MethodReply::success(okReply(2)));
    EXPECT_FALSE(session.saveFailed());
    EXPECT_TRUE(syncWait(session.prepareClose()));
}

// A reply the session cannot read is a failed save: the edit stays pending, nothing is gone.
TEST_F(FloatingSessionTest, anUnreadableSaveReplyKeepsTheEditAsAFailedSave)
{
    // In order: a conflict without a snapshot, a conflict with an unreadable one, an ok without a
    // revision, an unknown status, an empty map, and a value that is no map at all.
    const std::vector<Value> replies = {
        ValueMap{{u"status"_s, u"conflict"_s}},
        ValueMap{{u"status"_s, u"conflict"_s}, {u"snapshot"_s, u"x"_s}},
        ValueMap{{u"status"_s, u"ok"_s}},
        ValueMap{{u"status"_s, u"saved"_s}},
        ValueMap{},
        Value(u"ok"_s),
    };
    start();
    for (size_t index = 0; index < replies.size(); ++index) {
        SCOPED_TRACE(index);
        session.edited(NoteDocument::plain(u"minha "_s + QString::number(index)));
        clock.advance(FloatingNoteSession::kSaveDelayMs);
        spin();
        answer(MethodReply::success(replies[index]));
        EXPECT_TRUE(session.saveFailed());
        EXPECT_TRUE(session.hasPending());
        EXPECT_FALSE(session.isGone());
        EXPECT_FALSE(session.conflict());
        EXPECT_EQ(session.baseRevision(), 1);
        // The retry shows that the text is still there to send. It is answered with an error so
        // that the base stays at 1 for the next round.
        session.retrySave();
        spin();
        EXPECT_EQ(savedText(saves.size() - 1), u"minha "_s + QString::number(index));
        answer(MethodReply::error(u"note-windows"_s, u"Disco cheio."_s));
    }
}

TEST_F(FloatingSessionTest, theGoneMarkerEndsEditingAndAllowsTheClose)
{
    start();
    session.edited(NoteDocument::plain(u"não salva"_s));
    // The marker arrives while the edit still waits for its pause. It discards the edit, so the
    // elapsed delay sends nothing and the close has nothing to wait for.
    EXPECT_TRUE(push(floatingNoteGoneMarker()).isSuccess());
    EXPECT_TRUE(session.isGone());
    EXPECT_FALSE(session.hasPending());
    clock.advance(FloatingNoteSession::kSaveDelayMs);
    spin();
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(syncWait(session.prepareClose()));
}

TEST_F(FloatingSessionTest, anOldRevisionChangesOnlyTheThemeAndABadSnapshotNothing)
{
    start();
    const NoteDocumentRef shown = session.snapshot()->document;
    // Revision 1 equals the base, so its text is ignored while its brand is taken, with one
    // notification.
    EXPECT_TRUE(push(snapshotMap(1, u"outro texto"_s, u"violet"_s)).isSuccess());
    EXPECT_EQ(session.snapshot()->brand, u"violet"_s);
    EXPECT_TRUE(same(session.snapshot()->document, shown));
    EXPECT_EQ(notifications, 1);

    // The revision is a string here, so the snapshot is refused with an error and the state stays
    // as it was.
    EXPECT_TRUE(push(ValueMap{{u"revision"_s, u"9"_s}}).isError());
    EXPECT_TRUE(same(session.snapshot()->document, shown));
    EXPECT_EQ(session.baseRevision(), 1);
}

TEST_F(FloatingSessionTest, aNullReadMeansThePageIsGone)
{
    // Set before start, which is when the session reads it.
    firstSnapshot = Value();
    start();
    EXPECT_TRUE(session.isGone());
    EXPECT_FALSE(session.snapshot());
}

} // namespace
} // namespace tirven::test
