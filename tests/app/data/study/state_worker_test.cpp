// When encoding and decoding move to a worker, and that errors survive the move.
#include "data/study/state_worker.h"

#include "data/study/future_schema_exception.h"
#include "data/study/state_file_codec.h"
#include "domain/settings/profile_photo.h"
#include "support/builders/state_builders.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// One discipline whose notebook holds pages of the given text lengths.
StudyStateRef stateWithNotes(QList<qsizetype> pageLengths)
{
    // The notebook holds pages p0, p1 and so on, each with the title "Página" and a body of the
    // asked length, so a test can spread one total over several pages.
    Notebook pages;
    for (qsizetype i = 0; i < pageLengths.size(); ++i)
        pages.append(
            makeRef<NotePage>(NotePage{.id = u"p"_s + QString::number(i),
                                       .title = u"Página"_s,
                                       .document = NoteDocument::plain(QString(pageLengths[i], u'a'))}));
    Notebooks notebooks;
    notebooks.insert(u"d0"_s, pages);
    return makeRef<StudyState>(StudyState::Fields{.disciplines = {test::discipline(u"d0"_s, u"História"_s)},
                                                  .notebooks = notebooks});
}

StudyStateRef stateWithPhotoOfSide(int side)
{
    // Random pixels hardly compress, so the PNG grows with the side: 8 by 8 is 256 bytes of raw
    // pixels, 120 by 120 is 57,600. A flat colour would shrink to a small file at either size.
    QImage image(side, side, QImage::Format_ARGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random->generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    LocalProfile profile{.photo = ProfilePhoto::fromPng(png)};
    return makeRef<StudyState>(StudyState::Fields{.profile = profile});
}

TEST(StateWorker, largeStateThresholds)
{
    // The rows sit just below and exactly at each limit: 1,000 entries, 200 blocks, 32,768
    // characters of notes. The row with 999 and 199 shows that the counts are judged apart and not
    // added. In the note rows, 30,000 + 2,767 stays small, so page titles do not count.
    struct Case {
        const char *name;
        StudyStateRef state;
        bool large;
    } cases[] = {
        {"empty", makeRef<StudyState>(), false},
        {"999 entries, 199 blocks", test::stateWithRecords(999, 199), false},
        {"1,000 entries", test::stateWithRecords(1000, 0), true},
        {"200 blocks", test::stateWithRecords(0, 200), true},
        {"notes of 32,767", stateWithNotes({30'000, 2'767}), false},
        {"notes of 32,768 over two pages", stateWithNotes({30'000, 2'768}), true},
        {"small photo", stateWithPhotoOfSide(8), false},
        {"large photo", stateWithPhotoOfSide(120), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLargeState(*c.state), c.large) << c.name;
    // Checks the fixture itself: the large photo row holds only if the encoded photo really
    // reaches the limit.
    EXPECT_GE(stateWithPhotoOfSide(120)->profile().photo->encoded().size(), kLargeStateChars);
}

TEST(StateWorker, largeTextThreshold)
{
    // The limit is inclusive, and only the length counts: blanks are not a valid state, yet they
    // are judged without being parsed.
    EXPECT_FALSE(isLargeStateText(QString(32'767, u' ')));
    EXPECT_TRUE(isLargeStateText(QString(32'768, u' ')));
}

TEST(StateWorker, bothPathsGiveTheCodecsResult)
{
    test::FakeClock clock;
    // Three entries and two blocks stay under the limits, while 1,000 and 200 reach them, so the
    // loop takes both paths. A codec called directly gives the expected text.
    for (StudyStateRef state : {test::stateWithRecords(3, 2), test::stateWithRecords(1000, 200)}) {
        QString text = test::syncWait(encodeStateForDisk(state, clock));
        EXPECT_EQ(text, StateCodec(clock).encode(*state));
        StudyStateRef back = test::syncWait(decodeStateFromDisk(text));
        EXPECT_EQ(back->entries().size(), state->entries().size());
        EXPECT_EQ(back->blocks().size(), state->blocks().size());
    }
}

TEST(StateWorker, newerSchemaKeepsItsKindThroughTheWorker)
{
    // Padding makes the text large enough for the worker.
    QString text = u"{\"format\": \"tirven-daxo\", \"schemaVersion\": 35, \"pad\": \""_s
        + QString(40'000, u'x') + u"\", \"data\": {}}"_s;
    // Without this check a shorter text could pass the test without reaching the worker.
    ASSERT_TRUE(isLargeStateText(text));
    // The exact exception type matters: a caller could not tell a newer schema from a damaged file
    // if the worker handed on a general error.
    EXPECT_THROW((void)test::syncWait(decodeStateFromDisk(text)), FutureSchemaException);
}

} // namespace
} // namespace tirven
