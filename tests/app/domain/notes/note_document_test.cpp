#include "domain/notes/note_document.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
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
QStringList shape(const NoteDocument &document)
{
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

} // namespace

TEST(NoteDocument, emptyInputsGiveTheEmptyDocument)
{
    EXPECT_TRUE(NoteDocument::plain({})->isEmpty());
    EXPECT_TRUE(NoteDocument({NoteRun(u""_s), NoteRun(u""_s, styled(NoteAlign::center))}).isEmpty());
}

TEST(NoteDocument, dropsEmptyRunsAndJoinsNeighboursOfEqualStyle)
{
    const NoteStyle bold = styled(NoteAlign::left, true);
    const NoteDocument document({NoteRun(u"ab"_s), NoteRun(u""_s, bold), NoteRun(u"cd"_s),
                                 NoteRun(u"ef"_s, bold), NoteRun::ofImage(u"img-1"_s),
                                 NoteRun(u"gh"_s, bold)});
    EXPECT_EQ(shape(document),
              (QStringList{u"abcd|left"_s, u"ef|left"_s, u"[img:img-1]|left"_s, u"gh|left"_s}));
    EXPECT_EQ(document.text(), u"abcdef\uFFFCgh"_s);
}

TEST(NoteDocument, imageRunsWithAnInvalidIdRefuseTheWholeDocument)
{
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
        EXPECT_EQ(shape(NoteDocument(c.runs)), c.expected) << c.name;
}

TEST(NoteDocument, aNormalDocumentIsRebuiltUnchanged)
{
    const NoteDocumentRef first = NoteDocument::make(
        {NoteRun(u"a\nb"_s, styled(NoteAlign::center)), NoteRun(u"c"_s, styled(NoteAlign::right)),
         NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}), NoteRun(u"\n"_s)});
    const NoteDocumentRef again = NoteDocument::make(first->runs());
    EXPECT_EQ(shape(*again), shape(*first));
}

TEST(NoteMath, thePartCheckTrimsAndRefuses)
{
    EXPECT_EQ(NoteMath::checkPart(u"  x \t"), u"x"_s);
    EXPECT_EQ(NoteMath::checkPart(QString(240, u'a')), QString(240, u'a'));
    const QString parts = u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s;
    for (const QString &part :
         {QString(241, u'a'), u""_s, u"a\nb"_s, u"a\u2028b"_s, u"\uFFFC"_s, u"a\u007Fb"_s}) {
        EXPECT_EQ(formatErrorOf([&] { (void)NoteMath::checkPart(part); }), parts);
    }
    EXPECT_EQ(formatErrorOf([] {
                  (void)NoteMath::checkPart(u"a\xD800"
                                            "b");
              }),
              u"Texto matemático inválido."_s);
    EXPECT_EQ(formatErrorOf([] { (void)NoteMath::checkPart(u"\xDC00"); }), u"Texto matemático inválido."_s);
    EXPECT_EQ(NoteMath::checkPart(u"\U0001D465"), u"\U0001D465"_s);
}
