// The version-1 fragment: the exact text, byte-exact round trips, every limit at its edge, the
// refusals of writer and reader, and the worker path giving what the inline path gives.
#include "data/notes/note_fragment.h"

#include "support/failures.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Writes documents as fragment text, reads fragment text back, and compares both with literals or
// with each other. Input the writer would refuse to produce is put together as raw JSON by the
// helpers, so the reader's checks are tested apart from the writer's. Limits are tried on both
// sides of the edge. The last test sends the same documents through the asynchronous functions and
// expects the text and the errors of the direct calls.
const QString kV1Object{QChar(kObjectChar)};

// The arguments are pasted in unescaped, so a caller can write malformed JSON or escapes on
// purpose. Replacing head swaps the whole envelope before the runs.
QString v1FragmentWith(const QString &runs,
                       const QString &head = u"\"format\":\"tirven-note-fragment\",\"version\":1"_s)
{
    return u"{"_s + head + u",\"runs\":["_s + runs + u"]}"_s;
}

// Holds exactly the six keys a style must have. Tests cut off the closing brace with chopped(1) to
// append a seventh.
const QString kV1PlainStyle =
    u"{\"bold\":false,\"italic\":false,\"underline\":false,\"color\":null,\"highlight\":null,\"fontSize\":16.0}"_s;

QString v1TextRun(const QString &text, const QString &style = kV1PlainStyle)
{
    return u"{\"text\":\""_s + text + u"\",\"style\":"_s + style + u"}"_s;
}

// Bold alternates so that no two neighbours share a style; the number of runs then holds even
// where equal neighbours are joined. The length is count times unitsEach.
NoteDocumentRef v1ManyRuns(qsizetype count, qsizetype unitsEach)
{
    QList<NoteRun> runs;
    for (qsizetype i = 0; i < count; ++i)
        runs.append(NoteRun(QString(unitsEach, u'a'), NoteStyle{.bold = i % 2 == 1}));
    return NoteDocument::make(runs);
}

} // namespace

TEST(NoteFragment, writesTheExactCompactText)
{
    // The second run has an alignment other than left and so gets an align key; the first has
    // none. The colour 0xFFFF0000 is written as the decimal number 4294901760.
    const NoteDocumentRef document = NoteDocument::make({
        NoteRun(u"Olá\n"_s, NoteStyle{.bold = true, .color = 0xFFFF0000u, .cloze = 3}),
        NoteRun(u"meio"_s, NoteStyle{.fontSize = 12.5, .align = NoteAlign::center}),
    });
    const QString expected =
        u"{\"format\":\"tirven-note-fragment\",\"version\":1,\"runs\":["
        u"{\"text\":\"Olá\\n\",\"style\":{\"bold\":true,\"italic\":false,\"underline\":false,\"color\":"
        u"4294901760,"
        u"\"highlight\":null,\"fontSize\":16.0}},"
        u"{\"text\":\"meio\",\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,\"color\":null,"
        u"\"highlight\":null,\"fontSize\":12.5,\"align\":\"center\"}}]}"_s;
    EXPECT_EQ(encodeNoteFragment(document), expected);
    // The cloze number is left out, and writing again gives the same text.
    EXPECT_EQ(encodeNoteFragment(document), expected);
}

TEST(NoteFragment, roundTripsByteForByte)
{
    const NoteDocumentRef document = NoteDocument::make({
        NoteRun(u"Título 😀\n"_s, NoteStyle{.italic = true, .underline = true, .highlight = 0x80112233u}),
        NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}, NoteStyle{.fontSize = 20}),
        NoteRun(u" fim"_s, NoteStyle{.align = NoteAlign::justify}),
    });
    const QString text = encodeNoteFragment(document);
    const NoteDocumentRef read = decodeNoteFragment(text);
    // Run count and text do not cover styles or the parts of the formula. Writing the document
    // again and comparing the text does.
    EXPECT_EQ(read->runs().size(), document->runs().size());
    EXPECT_EQ(read->text(), document->text());
    EXPECT_EQ(encodeNoteFragment(read), text);
}

TEST(NoteFragment, writerRefusesWhatNoFragmentHolds)
{
    const QString tooMany = u"Selecione texto e expressões sem imagens, em um trecho menor."_s;
    // The nul, object character and surrogate rows all build a document without trouble, as does
    // the font size of 60: these rules are enforced when the fragment is written. The object
    // character is refused in plain text because it marks the place of a formula or image.
    const struct {
        const char *name;
        NoteDocumentRef document;
        QString message;
    } cases[] = {
        {"empty", NoteDocument::plain({}), tooMany},
        {"image", NoteDocument::make({NoteRun(u"a"_s), NoteRun::ofImage(u"img-1"_s)}), tooMany},
        {"4097 runs", v1ManyRuns(4097, 1), tooMany},
        {"262145 units", v1ManyRuns(2, 131'073), tooMany},
        {"nul", NoteDocument::plain(u"a"_s + QChar(0) + u"b"_s), u"Texto copiado contém objeto inválido."_s},
        {"object char", NoteDocument::plain(u"a"_s + kV1Object), u"Texto copiado contém objeto inválido."_s},
        {"lone high", NoteDocument::plain(u"a"_s + QChar(0xD83D)),
         u"Selecione o caractere inteiro para copiar."_s},
        {"lone low", NoteDocument::plain(QChar(0xDE00) + u"a"_s),
         u"Selecione o caractere inteiro para copiar."_s},
        {"bad size", NoteDocument::plain(u"a"_s)->format(0, 1, u"fontSize", 60.0),
         u"Tamanho de texto inválido."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)encodeNoteFragment(c.document); }), c.message) << c.name;

    // The largest accepted sizes: 4,096 runs, and 2 × 131,072 = 262,144 units. One run more, or
    // one unit more in each of the two runs, is refused above.
    EXPECT_NO_THROW((void)encodeNoteFragment(v1ManyRuns(4096, 1)));
    EXPECT_NO_THROW((void)encodeNoteFragment(v1ManyRuns(2, 131'072)));
}

TEST(NoteFragment, writerRefusesJsonAboveFourMebibytes)
{
    // Formulas count one unit each but carry up to 240 units per part: 4,096 of them with
    // four-byte characters make a JSON text of more than 4 MiB.
    QString part;
    // 120 emoji are 240 units but 480 bytes in UTF-8. Two parts in 4,096 formulas make 3,932,160
    // bytes, still below 4,194,304; the keys and the style of each run, well over the missing 64
    // bytes, push the JSON past the limit.
    for (int i = 0; i < 120; ++i)
        part += u"😀"_s;
    QList<NoteRun> runs;
    for (int i = 0; i < 4096; ++i)
        runs.append(NoteRun::ofMath(NoteMath{NoteMathKind::fraction, part, part}));
    // With 4,096 runs of one unit each, neither the run limit nor the unit limit is crossed, so
    // this message can come from the byte size alone.
    EXPECT_EQ(formatErrorOf([&] { (void)encodeNoteFragment(NoteDocument::make(runs)); }),
              u"Seleção grande demais para copiar com formatação."_s);
}

TEST(NoteFragment, readerRefusesEachMalformedPart)
{
    // The message tells which layer refused: the envelope, a run, or a style. A case that changed
    // layer would fail here even though the input is still refused.
    const QString shape = u"Formato de anotação copiada inválido ou mais recente."_s;
    const QString run = u"Trecho de anotação copiada inválido."_s;
    const QString style = u"Formatação copiada inválida."_s;
    const QString base = u"\"format\":\"tirven-note-fragment\""_s;
    const QString ok = v1TextRun(u"a"_s);
    // The reader takes just the form the writer produces. So version 1.0 is refused though it
    // equals 1, and an alignment of left is refused because the writer leaves it out. The nul is
    // written as a JSON escape, which shows that the check sees the decoded text.
    const struct {
        const char *name;
        QString text;
        QString message;
    } cases[] = {
        {"array", u"[1]"_s, shape},
        {"version 2", v1FragmentWith(ok, base + u",\"version\":2"_s), shape},
        {"version 1.0", v1FragmentWith(ok, base + u",\"version\":1.0"_s), shape},
        {"version text", v1FragmentWith(ok, base + u",\"version\":\"1\""_s), shape},
        {"other tag", v1FragmentWith(ok, u"\"format\":\"outro\",\"version\":1"_s), shape},
        {"fourth key", v1FragmentWith(ok, base + u",\"version\":1,\"extra\":0"_s), shape},
        {"no runs", v1FragmentWith({}), u"Seleção copiada inválida ou grande demais."_s},
        {"run not object", v1FragmentWith(u"1"_s), run},
        {"image id",
         v1FragmentWith(u"{\"text\":\"\uFFFC\",\"style\":"_s + kV1PlainStyle + u",\"imageId\":\"a\"}"_s),
         run},
        {"text number", v1FragmentWith(u"{\"text\":1,\"style\":"_s + kV1PlainStyle + u"}"_s), run},
        {"no style", v1FragmentWith(u"{\"text\":\"a\"}"_s), run},
        {"align left",
         v1FragmentWith(v1TextRun(u"a"_s, kV1PlainStyle.chopped(1) + u",\"align\":\"left\"}"_s)), style},
        {"cloze", v1FragmentWith(v1TextRun(u"a"_s, kV1PlainStyle.chopped(1) + u",\"cloze\":1}"_s)), style},
        {"seventh key", v1FragmentWith(v1TextRun(u"a"_s, kV1PlainStyle.chopped(1) + u",\"extra\":1}"_s)),
         style},
        {"nul", v1FragmentWith(v1TextRun(u"a\\u0000"_s)), u"Texto copiado contém objeto inválido."_s},
        {"flag as text",
         v1FragmentWith(
             v1TextRun(u"a"_s, QString(kV1PlainStyle).replace(u"\"bold\":false"_s, u"\"bold\":\"no\""_s))),
         u"Anotação copiada inválida."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteFragment(c.text); }), c.message) << c.name;
}

TEST(NoteFragment, readerLimitsStandAtTheirEdges)
{
    const QString tooBig = u"Seleção copiada grande demais."_s;
    EXPECT_NO_THROW((void)decodeNoteFragment(encodeNoteFragment(v1ManyRuns(4096, 1))));
    // Assembled by hand because encodeNoteFragment refuses 4,097 runs itself.
    QStringList runs;
    for (int i = 0; i < 4097; ++i)
        runs.append(v1TextRun(u"a"_s));
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteFragment(v1FragmentWith(runs.join(u','))); }),
              u"Seleção copiada inválida ou grande demais."_s);

    // 131,072 + 131,072 = 262,144 units is accepted, and one more in the second run is refused.
    // The sum over all runs counts, not the length of one.
    const QString atLimit =
        v1FragmentWith(v1TextRun(QString(131'072, u'a')) + u","_s + v1TextRun(QString(131'072, u'b')));
    EXPECT_EQ(decodeNoteFragment(atLimit)->length(), 262'144);
    const QString over =
        v1FragmentWith(v1TextRun(QString(131'072, u'a')) + u","_s + v1TextRun(QString(131'073, u'b')));
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteFragment(over); }), tooBig);

    // One more than 4 MiB. Spaces are no JSON object either, so getting the size message shows
    // that the size is checked before the content.
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteFragment(QString(4'194'305, u' ')); }), tooBig);
    // Counted in UTF-8 too: 1,400,000 three-byte characters are fewer units than the limit.
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteFragment(QString(1'400'000, QChar(0x20AC))); }), tooBig);
}

TEST(NoteFragment, workerPathGivesWhatTheInlinePathGives)
{
    // The sizes lie around 32,768 units and 256 runs: 255 × 128 = 32,640 stays below both, 128 ×
    // 256 = 32,768 reaches the first, and 256 × 1 reaches the second.
    const struct {
        const char *name;
        NoteDocumentRef document;
    } cases[] = {
        {"32640 units, 255 runs", v1ManyRuns(255, 128)},
        {"32768 units", v1ManyRuns(128, 256)},
        {"256 runs", v1ManyRuns(256, 1)},
    };
    for (const auto &c : cases) {
        const QString inline_ = encodeNoteFragment(c.document);
        EXPECT_EQ(test::syncWait(prepareNoteFragment(c.document)), inline_) << c.name;
        // The parsed document is compared by writing it again, which covers styles as well as
        // text.
        const NoteDocumentRef read = test::syncWait(parseNoteFragment(inline_));
        EXPECT_EQ(encodeNoteFragment(read), inline_) << c.name;
    }
    // 40,000 units lie above the sizes in the table. The exception has to come out of the awaited
    // task with the same message as from the direct call.
    EXPECT_EQ(formatErrorOf([] { (void)test::syncWait(parseNoteFragment(QString(40'000, u'x'))); }),
              formatErrorOf([] { (void)decodeNoteFragment(QString(40'000, u'x')); }));
}
