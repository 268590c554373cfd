/*
 * Checks how a note document turns the runs it is given into one normal form, and when the parts
 * it makes late come into being. Construction drops empty runs, settles alignment paragraph by
 * paragraph and joins equal neighbours, so the tests compare the finished run list through
 * `documentShape` or `expectSameRuns`. Documents made from bare text are set against ones built
 * from runs, first alone, then under two threads, then packed in blocks. The last tests cover runs
 * that stand for an image or a formula, and the check on formula text.
 */
#include "domain/notes/note_document.h"

#include "domain/notes/note_document_blocks.h"

#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::describe;
using tirven::test::formatErrorOf;

namespace {

NoteStyle styled(NoteAlign align, bool bold = false)
{
    NoteStyle style;
    style.align = align;
    style.bold = bold;
    return style;
}

// "text|align" for each run, to compare whole documents at a glance.
QStringList documentShape(const NoteDocument &document)
{
    // Only alignment is written next to the text, so two neighbours that differ just in bold show
    // up as two entries with the same suffix.
    QStringList parts;
    for (const NoteRun &run : document.runs()) {
        QString text = run.isImage() ? u"[img:"_s + *run.imageId() + u']'
            : run.isMath()           ? u"[math]"_s
                                     : run.text();
        text.replace(u'\n', u"⏎"_s);
        parts.append(text + u'|' + nameOf(run.style().align));
    }
    return parts;
}

// Every field of every run, so that two documents compare whole.
void expectSameRuns(const NoteDocument &a, const NoteDocument &b)
{
    // The loop indexes `b` by the size of `a`, so a size mismatch has to stop here. A fatal
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.runs().size(), b.runs().size());
    for (qsizetype i = 0; i < a.runs().size(); ++i) {
        const NoteRun &x = a.runs().at(i);
        const NoteRun &y = b.runs().at(i);
        EXPECT_EQ(x.text(), y.text());
        EXPECT_TRUE(x.style() == y.style());
        EXPECT_EQ(x.imageId(), y.imageId());
        EXPECT_EQ(x.math().has_value(), y.math().has_value());
    }
}

} // namespace

TEST(NoteDocument, emptyInputsGiveTheEmptyDocument)
{
    EXPECT_TRUE(NoteDocument::plain({})->isEmpty());
    // Empty runs vanish whatever their style, so the centred one leaves no alignment behind.
    EXPECT_TRUE(NoteDocument({NoteRun(u""_s), NoteRun(u""_s, styled(NoteAlign::center))}).isEmpty());
}

TEST(NoteDocument, dropsEmptyRunsAndJoinsNeighboursOfEqualStyle)
{
    const NoteStyle bold = styled(NoteAlign::left, true);
    // The empty bold run has to go before neighbours are compared, or it would keep "ab" and "cd"
    // apart. "ef" and "gh" are both bold but stay separate, because the image stands between them.
    const NoteDocument document({NoteRun(u"ab"_s), NoteRun(u""_s, bold), NoteRun(u"cd"_s),
                                 NoteRun(u"ef"_s, bold), NoteRun::ofImage(u"img-1"_s),
                                 NoteRun(u"gh"_s, bold)});
    EXPECT_EQ(documentShape(document),
              (QStringList{u"abcd|left"_s, u"ef|left"_s, u"[img:img-1]|left"_s, u"gh|left"_s}));
    // An image takes one place in the text, U+FFFC, so offsets count it: 6 letters, 1 object and 2
    // letters make a length of 9.
    EXPECT_EQ(document.text(), u"abcdef\uFFFCgh"_s);
}

TEST(NoteDocument, imageRunsWithAnInvalidIdRefuseTheWholeDocument)
{
    // In turn: an upper-case letter, one character over the limit of 80, nothing at all, and an
    // underscore. The valid text run beside the image does not save the document.
    for (const QString &id : {u"Img"_s, QString(81, u'a'), u""_s, u"a_b"_s}) {
        EXPECT_EQ(formatErrorOf([&] {
                      NoteDocument({NoteRun(u"x"_s), NoteRun::ofImage(id)});
                  }),
                  u"Imagem inserida inválida."_s)
            << id.toStdString();
    }
    EXPECT_NO_THROW(NoteDocument({NoteRun::ofImage(QString(80, u'a'))}));
}

TEST(NoteDocument, paragraphsTakeTheAlignmentOfTheRunThatEndsThem)
{
    struct Case {
        const char *name;
        QList<NoteRun> runs;
        QStringList expected;
    };
    const NoteStyle boldCenter = styled(NoteAlign::center, true);
    const NoteStyle boldRight = styled(NoteAlign::right, true);
    // In the first case the break sits in the centred run, so "a⏎" is centred, while "b" shares
    // its paragraph with "c" and becomes right aligned. Both are then bold and right aligned, so
    // they join as "bc". In the third case "two" loses its centring but is still bold, so it stays
    // a run of its own. An empty last paragraph gets no run.
    const QList<Case> cases{
        {"the designed example",
         {NoteRun(u"a\nb"_s, boldCenter), NoteRun(u"c"_s, boldRight)},
         {u"a⏎|center"_s, u"bc|right"_s}},
        {"all left keeps merged runs",
         {NoteRun(u"a"_s), NoteRun(u"b\n"_s, styled(NoteAlign::left, true)), NoteRun(u"c"_s)},
         {u"a|left"_s, u"b⏎|left"_s, u"c|left"_s}},
        {"a centred run inside an unaligned paragraph",
         {NoteRun(u"one "_s), NoteRun(u"two"_s, styled(NoteAlign::center, true)), NoteRun(u" three\n"_s)},
         {u"one |left"_s, u"two|left"_s, u" three⏎|left"_s}},
        {"an empty last paragraph takes the last run's alignment",
         {NoteRun(u"x\n"_s, styled(NoteAlign::justify))},
         {u"x⏎|justify"_s}},
        {"an image takes its paragraph's alignment",
         {NoteRun::ofImage(u"p"_s), NoteRun(u"\n"_s, styled(NoteAlign::right))},
         {u"[img:p]|right"_s, u"⏎|right"_s}},
        {"text after the last break belongs to the next paragraph",
         {NoteRun(u"a\nb"_s, styled(NoteAlign::center)), NoteRun(u"c"_s)},
         {u"a⏎|center"_s, u"bc|left"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(documentShape(NoteDocument(c.runs)), c.expected) << c.name;
}

TEST(NoteDocument, aNormalDocumentIsRebuiltUnchanged)
{
    // The second paragraph ends in a left-aligned break, so "b", "c" and the formula all turn left
    // and "b" joins "c". Building again from that result must find nothing more to change, which
    // lets callers pass `runs()` back to `make` freely.
    const NoteDocumentRef first = NoteDocument::make(
        {NoteRun(u"a\nb"_s, styled(NoteAlign::center)), NoteRun(u"c"_s, styled(NoteAlign::right)),
         NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}), NoteRun(u"\n"_s)});
    const NoteDocumentRef again = NoteDocument::make(first->runs());
    EXPECT_EQ(documentShape(*again), documentShape(*first));
}

// A plain side of a card keeps only its text: everything a walk over a library asks is answered
// from it, and the run list, made when first asked, is the one the document of that run has.
TEST(NoteDocument, aPlainDocumentAnswersFromItsTextAndListsItsRunOnlyWhenAsked)
{
    NoteStyle bold;
    bold.bold = true;
    // The samples cover text of blanks only, a break at the very end, an object character typed as
    // ordinary text, which must not count as an image, and a character of two UTF-16 units. Each
    // has at least one unit, so the offsets 0 and 1 used below are valid.
    for (const QString &text : {u"a"_s, u"  \t"_s, u"linha\noutra\n"_s, u"x\uFFFCy"_s, u"é 😀"_s}) {
        SCOPED_TRACE(text.toStdString());
        const NoteDocumentRef lazy = NoteDocument::plain(text);
        const NoteDocumentRef built = NoteDocument::make({NoteRun(text)});
        // From here to the second check of `runsListed`, nothing may touch `runs()`: the point is
        // that text, length, plainness and image ids are answered without making the list.
        EXPECT_FALSE(lazy->runsListed());
        EXPECT_TRUE(built->runsListed());
        EXPECT_EQ(lazy->text(), text);
        EXPECT_EQ(lazy->text().constData(), text.constData()) << "the text is shared, not copied";
        EXPECT_EQ(lazy->length(), built->length());
        EXPECT_FALSE(lazy->isEmpty());
        EXPECT_TRUE(lazy->isPlain());
        EXPECT_TRUE(built->isPlain());
        EXPECT_EQ(lazy->plainText(), built->plainText());
        EXPECT_TRUE(lazy->imageIds().isEmpty());
        EXPECT_FALSE(lazy->runsListed());

        // The list is handed out by reference, so a later call must neither rebuild nor move it;
        // the address of the list and of its data are both compared.
        const QList<NoteRun> &runs = lazy->runs();
        EXPECT_TRUE(lazy->runsListed());
        EXPECT_EQ(&lazy->runs(), &runs);
        EXPECT_EQ(lazy->runs().constData(), runs.constData()) << "listed once";
        expectSameRuns(*lazy, *built);
        EXPECT_EQ(runs.first().text().constData(), text.constData());

        // Reading and deriving go through the runs: a fresh plain document gives what the
        // built one gives.
        const auto fresh = [&] { return NoteDocument::plain(text); };
        // `lazy` has its runs listed by now, so each call of `fresh()` makes another document that
        // has not, and every operation starts from the unlisted state.
        EXPECT_TRUE(fresh()->styleAt(0) == built->styleAt(0));
        EXPECT_EQ(describe(fresh()->slice(0, 1)), describe(built->slice(0, 1)));
        EXPECT_EQ(fresh()->plainTextRange(0, 1), built->plainTextRange(0, 1));
        // Offset 1 is the end of the text for "a" and lies inside the longer samples, so both
        // appending and inserting are covered.
        expectSameRuns(*fresh()->replace(1, 1, u"z"_s, bold), *built->replace(1, 1, u"z"_s, bold));
        expectSameRuns(*fresh()->format(0, 1, u"bold", true), *built->format(0, 1, u"bold", true));
        expectSameRuns(*fresh()->insertImage(0, 0, u"img-1"_s), *built->insertImage(0, 0, u"img-1"_s));
        expectSameRuns(*NoteDocument::make(fresh()->runs()), *built);
    }
    const NoteDocumentRef none = NoteDocument::plain({});
    EXPECT_TRUE(none->isEmpty());
    // Being plain takes exactly one text run, so an empty document is not plain; code that treats
    // the two alike has to ask for both.
    EXPECT_FALSE(none->isPlain());
    EXPECT_TRUE(none->runs().isEmpty());
}

TEST(NoteDocument, onlyOneTextRunInTheDefaultStyleIsPlain)
{
    NoteStyle bold;
    bold.bold = true;
    struct Case {
        const char *name;
        QList<NoteRun> runs;
        bool plain;
    };
    // Plainness is judged after joining, which is why two default runs count as one. Alignment is
    // part of the style, so centring alone is enough to lose it.
    const QList<Case> cases{
        {"one default run", {NoteRun(u"a"_s)}, true},
        {"two default runs join", {NoteRun(u"a"_s), NoteRun(u"b"_s)}, true},
        {"empty", {}, false},
        {"bold", {NoteRun(u"a"_s, bold)}, false},
        {"centred", {NoteRun(u"a"_s, styled(NoteAlign::center))}, false},
        {"two styles", {NoteRun(u"a"_s), NoteRun(u"b"_s, bold)}, false},
        {"an image", {NoteRun::ofImage(u"img-1"_s)}, false},
        {"a formula", {NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s})}, false},
    };
    for (const Case &c : cases) {
        const NoteDocument document(c.runs);
        EXPECT_EQ(document.isPlain(), c.plain) << c.name;
        // A document built from runs has its list from the start, even when it turns out plain or
        // empty.
        EXPECT_TRUE(document.runsListed()) << c.name;
    }
    // A styled document is as it was: its runs kept, its text joined when asked.
    const NoteDocumentRef styledSide =
        NoteDocument::make({NoteRun(u"a"_s, bold), NoteRun::ofImage(u"img-1"_s), NoteRun(u"b"_s)});
    // `text()` keeps a place for the image so that offsets hold, while `plainText()` leaves it
    // out.
    EXPECT_EQ(styledSide->text(), u"a\uFFFCb"_s);
    EXPECT_EQ(styledSide->plainText(), u"ab"_s);
    EXPECT_EQ(styledSide->imageIds(), QStringList{u"img-1"_s});
    EXPECT_EQ(documentShape(*styledSide), (QStringList{u"a|left"_s, u"[img:img-1]|left"_s, u"b|left"_s}));
}

// Card files are written in workers while the screen reads the same cards: two first readers of
// what a document makes late (a plain document's runs, a styled one's joined text) meet one.
TEST(NoteDocument, twoThreadsAskingFirstMeetOneMadeForm)
{
    NoteStyle bold;
    bold.bold = true;
    // The makers below capture this and `bold` by reference, so both must be declared before the
    // cases and outlive them.
    NoteDocumentBlocks blocks;
    struct Case {
        const char *name;
        std::function<NoteDocumentRef(const QString &)> make;
        // Gives the address of the late-made form, which tells one shared object from two equal
        // ones; `read` then checks its content.
        std::function<const void *(const NoteDocument &)> ask;
        std::function<QString(const NoteDocument &)> read;
    };
    const auto firstRun = [](const NoteDocument &d) -> const void * { return d.runs().constData(); };
    const auto firstRunText = [](const NoteDocument &d) { return d.runs().first().text(); };
    const QList<Case> cases{
        {"plain runs", [](const QString &t) { return NoteDocument::plain(t); }, firstRun, firstRunText},
        {"runs of a plain side in a block", [&](const QString &t) { return blocks.plain(t); }, firstRun,
         firstRunText},
        {"styled text",
         [&](const QString &t) {
             // The second run has another style, so the two cannot join and the text really has to
             // be put together from both. The reader cuts the "!" off again to get back `t`.
             return NoteDocument::make({NoteRun(t, bold), NoteRun(u"!"_s)});
         },
         [](const NoteDocument &d) -> const void * { return &d.text(); },
         [](const NoteDocument &d) { return d.text().chopped(1); }},
    };
    for (const Case &c : cases) {
        // A late form is made once per document, so each round needs a new document to give the
        // threads another chance to collide.
        for (int round = 0; round < 200; ++round) {
            const QString text = u"lado "_s + QString::number(round);
            const NoteDocumentRef document = c.make(text);
            const void *seen[2] = {nullptr, nullptr};
            QString texts[2];
            std::latch start(2);
            std::vector<std::thread> readers;
            for (int t = 0; t < 2; ++t) {
                // `t` is copied because the loop changes it; the rest may be captured by reference
                // since both threads are joined before the round ends.
                readers.emplace_back([&, t] {
                    // Holds each thread until the other has arrived, so that both ask for the
                    // first time as nearly together as possible.
                    start.arrive_and_wait();
                    // Each thread writes only its own slot, and the slots are read after the
                    // joins, so they need no lock.
                    seen[t] = c.ask(*document);
                    texts[t] = c.read(*document);
                });
            }
            for (std::thread &reader : readers)
                reader.join();
            // This must come after the joins: a fatal assertion returns at once, and destroying a
            // thread that is still joinable ends the program.
            ASSERT_EQ(seen[0], seen[1]) << c.name << ' ' << round;
            EXPECT_EQ(texts[0], text) << c.name;
            EXPECT_EQ(texts[1], text) << c.name;
            // A later request must still get that form, so the first one made was kept and not
            // replaced.
            EXPECT_EQ(c.ask(*document), seen[0]) << c.name;
        }
    }
}

// A card file's plain sides are made side by side: each is what `plain` makes, and each outlives
// the maker, its block's other documents and the runs they listed.
TEST(NoteDocumentBlocks, plainSidesLieSideBySideAndOutliveTheirNeighbours)
{
    std::vector<NoteDocumentRef> kept;
    {
        // The inner scope destroys the maker while `kept` still holds the documents.
        NoteDocumentBlocks blocks;
        for (int i = 0; i < 200; ++i) {
            const NoteDocumentRef side = blocks.plain(u"lado %1"_s.arg(i));
            // Every third document lists its runs, so that neighbours in one block are in
            // different states when they are released.
            if (i % 3 == 0)
                (void)side->runs();
            kept.push_back(side);
        }
        EXPECT_TRUE(blocks.plain({})->isEmpty());
    }
    // One allocation holds many: neighbours are one document apart.
    EXPECT_EQ(reinterpret_cast<const char *>(kept[1].get()) - reinterpret_cast<const char *>(kept[0].get()),
              qsizetype(sizeof(NoteDocument)));
    // Keep every 50th alone: the others, their listed runs and the maker are gone.
    std::vector<NoteDocumentRef> survivors;
    // Picks the sides 0, 50, 100 and 150, hence the factor 50 below.
    for (std::size_t i = 0; i < kept.size(); i += 50)
        survivors.push_back(kept[i]);
    kept.clear();
    for (std::size_t k = 0; k < survivors.size(); ++k) {
        const QString text = u"lado %1"_s.arg(k * 50);
        const NoteDocument &side = *survivors[k];
        EXPECT_EQ(side.text(), text);
        EXPECT_TRUE(side.isPlain());
        // Of the four, 0 and 150 divide by 3 and had their runs listed. This has to be asked
        // before `expectSameRuns`, which lists the runs itself.
        EXPECT_EQ(side.runsListed(), k * 50 % 3 == 0) << k;
        expectSameRuns(side, *NoteDocument::plain(text));
        // The new "L" has the default style and joins the rest, so an edit of a survivor is again
        // one plain run.
        expectSameRuns(*side.replace(0, 1, u"L"_s, {}), *NoteDocument::plain(u'L' + text.mid(1)));
    }
}

// What only object runs carry is shared by the copies of a run and outlives the run it came from.
TEST(NoteRun, objectRunsKeepTheirIdOrFormulaThroughCopiesAndRestyling)
{
    NoteStyle big;
    big.fontSize = 30;
    big.bold = true;
    big.align = NoteAlign::right;
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    // Held in optionals so that the source runs can be destroyed before their restyled copies are
    // read.
    std::optional<NoteRun> image = NoteRun::ofImage(u"img-1"_s, NoteAlign::center);
    std::optional<NoteRun> math = NoteRun::ofMath(half, big);
    const NoteRun restyledImage = image->withStyle(big);
    const NoteRun restyledMath = math->withStyle(NoteStyle{});
    image.reset();
    math.reset();

    EXPECT_TRUE(restyledImage.isImage() && restyledImage.isObject() && !restyledImage.isMath());
    EXPECT_EQ(restyledImage.imageId(), u"img-1"_s);
    EXPECT_EQ(restyledImage.text(), QString(QChar(kObjectChar)));
    // An image takes only the alignment from a style: size 30 and bold are dropped. A formula
    // takes the whole style, as the check on `restyledMath` shows.
    EXPECT_TRUE(restyledImage.style() == NoteStyle{.align = NoteAlign::right});
    EXPECT_TRUE(restyledMath.isMath() && !restyledMath.isImage());
    EXPECT_TRUE(restyledMath.math() == half);
    EXPECT_TRUE(restyledMath.style() == NoteStyle{});

    const NoteRun text(u"a"_s, big);
    EXPECT_TRUE(text.isText() && !text.isObject());
    EXPECT_FALSE(text.imageId().has_value());
    EXPECT_FALSE(text.math().has_value());
    EXPECT_TRUE(text.withStyle(NoteStyle{}).isText());
}

TEST(NoteMath, thePartCheckTrimsAndRefuses)
{
    EXPECT_EQ(NoteMath::checkPart(u"  x \t"), u"x"_s);
    EXPECT_EQ(NoteMath::checkPart(QString(240, u'a')), QString(240, u'a'));
    const QString parts = u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s;
    // In turn: one character too many, empty, a line break, the Unicode line separator, the object
    // character, and a control character. They all share one message.
    for (const QString &part :
         {QString(241, u'a'), u""_s, u"a\nb"_s, u"a\u2028b"_s, u"\uFFFC"_s, u"a\u007Fb"_s}) {
        EXPECT_EQ(formatErrorOf([&] { (void)NoteMath::checkPart(part); }), parts);
    }
    // An unpaired surrogate has its own message. The literal is split because "b" is a hex digit
    // and would otherwise be read as part of the escape.
    EXPECT_EQ(formatErrorOf([] {
                  (void)NoteMath::checkPart(u"a\xD800"
                                            "b");
              }),
              u"Texto matemático inválido."_s);
    EXPECT_EQ(formatErrorOf([] { (void)NoteMath::checkPart(u"\xDC00"); }), u"Texto matemático inválido."_s);
    // A proper surrogate pair is accepted, so only halves without a partner are refused.
    EXPECT_EQ(NoteMath::checkPart(u"\U0001D465"), u"\U0001D465"_s);
}
