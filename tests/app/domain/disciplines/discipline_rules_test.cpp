/*
 * Checks the rules for a list of disciplines: the folded name key, the choice of colours, the
 * sorting and grouping, and the removal of a discipline with what it owns. The name key ties them
 * together, since disciplines with equal keys share a colour and sorting starts from the folded
 * name. Several tests compare object identity as well as values, because unchanged disciplines,
 * pages and whole states are expected back as the same shared objects.
 */
#include "domain/disciplines/discipline_order.h"
#include "domain/disciplines/discipline_palette.h"
#include "domain/disciplines/discipline_removal.h"
#include "domain/disciplines/master_disciplines.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// The default colour is the first preset. Tests on order or removal leave it alone, so their
// disciplines share one colour.
DisciplineRef discipline(const QString &id, const QString &name, quint32 color = 0xFF73D2EA)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = color, .plannedMinutes = 30});
}

QStringList names(const QList<DisciplineRef> &list)
{
    QStringList out;
    for (const DisciplineRef &d : list)
        out.append(d->name);
    return out;
}

QStringList ids(const QList<DisciplineRef> &list)
{
    QStringList out;
    for (const DisciplineRef &d : list)
        out.append(d->id);
    return out;
}

} // namespace

TEST(DisciplineNameKey, foldsCaseBlanksAndAccents)
{
    EXPECT_EQ(normalizeDisciplineName(u"  LÍNGUA   PORTUGUESA "), u"lingua portuguesa"_s);
    // The no-break space and the tab count as blanks, so a name pasted from a document finds the
    // same discipline as a typed one.
    EXPECT_EQ(normalizeDisciplineName(u"Língua\u00A0\tPortuguesa"), u"lingua portuguesa"_s);
    EXPECT_EQ(normalizeDisciplineName(u"Ética no Serviço Público"), u"etica no servico publico"_s);
    // The ideographic space is a blank too, so nothing remains and the key is empty.
    EXPECT_EQ(normalizeDisciplineName(u" \u3000 "), QString());
    EXPECT_EQ(normalizeDisciplineName(u"Espan\u0303ol"), u"espan\u0303ol"_s); // the mark stays
    // "ú" loses its accent but "ñ" stays, so folding works on a chosen set of letters and does not
    // strip marks in general.
    EXPECT_EQ(normalizeDisciplineName(u"Ñandú"), u"ñandu"_s);
}

TEST(DisciplinePalette, nextColourWalksThePresetsThenGoldenHues)
{
    EXPECT_EQ(nextDisciplineColor(QList<quint32>{}), 0xFF73D2EAu);
    // The repeated colour is still just one colour in use, so the second preset is next.
    EXPECT_EQ(nextDisciplineColor(QList<quint32>{0xFF73D2EA, 0xFF73D2EA}), 0xFFB597EEu);
    // With the presets used up, the hue is n times 137.508 degrees, wrapped at 360, where n is the
    // number of different colours. For the 23 presets, 23 × 137.508 = 3162.684, and taking off
    // eight full turns leaves 282.684.
    const QList<quint32> presets(kDisciplinePresetColors.begin(), kDisciplinePresetColors.end());
    EXPECT_EQ(nextDisciplineColor(presets), 0xFFB666D6u); // n = 23, hue 282.684
    // A colour counted twice counts once for n.
    EXPECT_EQ(nextDisciplineColor(presets + QList<quint32>{presets[0]}), 0xFFB666D6u);
    // n = 24: hue 60.192, just inside the second sector.
    EXPECT_EQ(nextDisciplineColor(presets + QList<quint32>{0xFFB666D6u}), 0xFFD6D666u);
    // n = 24 again, but its hue is taken: the walk goes on to n = 25 (hue 197.7).
    EXPECT_EQ(nextDisciplineColor(presets + QList<quint32>{0xFFD6D666u}), 0xFF66B5D6u);
}

TEST(DisciplineNames, lookupByKeyStoredSpellingAndAFreeColour)
{
    const QList<DisciplineRef> list{discipline(u"1"_s, u"Química"_s, 0xFF73D2EA),
                                    discipline(u"2"_s, u"Cálculo Avançado"_s, 0xFFB597EE)};
    // The lookup folds both names and returns the object from the list itself, not a copy.
    EXPECT_TRUE(same(disciplineNamed(list, u"  calculo   AVANCADO "), list[1]));
    // The whole key must match; the beginning of a name does not find it.
    EXPECT_EQ(disciplineNamed(list, u"Cálculo"), nullptr);

    EXPECT_EQ(officialDisciplineName(u"  química "), u"Química"_s); // the catalogue's spelling
    EXPECT_EQ(officialDisciplineName(u"  cálculo  avançado "), u"cálculo  avançado"_s); // only trimmed

    // A wished colour is kept when no discipline uses it, even though it is not a preset.
    EXPECT_EQ(freeDisciplineColor(list, 0xFF123456), 0xFF123456u);
    EXPECT_EQ(freeDisciplineColor(list, 0xFFB597EE), 0xFFE77F4Du); // the next preset not in use
}

TEST(DisciplinePalette, equalKeysShareTheFirstColourAndOthersMoveAway)
{
    // The first two names have the key "matematica" but different colours, while the third has
    // another key and the first one's colour. One list thus breaks both rules: equal keys share a
    // colour, and different keys do not.
    const QList<DisciplineRef> list{discipline(u"1"_s, u"Matemática"_s, 0xFFEF5350),
                                    discipline(u"2"_s, u"matematica "_s, 0xFF66BB6A),
                                    discipline(u"3"_s, u"Física"_s, 0xFFEF5350)};
    const QList<DisciplineRef> fixed = distinctDisciplineColors(list);
    ASSERT_EQ(fixed.size(), 3);
    EXPECT_EQ(fixed[0]->color, 0xFFEF5350u);
    // The first discipline needs no change and stays the same object. The second takes the first
    // one's colour but keeps its own name and id.
    EXPECT_TRUE(same(fixed[0], list[0]));
    EXPECT_EQ(fixed[1]->color, 0xFFEF5350u);
    EXPECT_EQ(fixed[1]->name, u"matematica "_s); // kept as stored
    EXPECT_EQ(fixed[1]->id, u"2"_s);
    // The first holder keeps the contested colour and the later one moves, here to the first
    // preset, which nobody uses.
    EXPECT_EQ(fixed[2]->color, 0xFF73D2EAu);
}

TEST(DisciplinePalette, aListThatAlreadyHoldsIsReturnedItself)
{
    const QList<DisciplineRef> list{discipline(u"1"_s, u"Química"_s, 0xFFEF5350),
                                    discipline(u"2"_s, u"QUIMICA"_s, 0xFFEF5350),
                                    discipline(u"3"_s, u"Física"_s, 0xFF66BB6A)};
    const QList<DisciplineRef> same = distinctDisciplineColors(list);
    // Equal data pointers mean the list was handed back without building a new one. constData() is
    // needed for this, because data() could detach a shared list and change the address.
    EXPECT_EQ(same.constData(), list.constData());
}

TEST(DisciplineOrder, foldedNamesThenStoredNamesThenIds)
{
    // The pairs test the tie-breaks in turn. "Biologia" and "biologia" fold alike, so the stored
    // spelling decides, and "B" has the lower code. "Fisica" comes before "Física" because "i" is
    // below "í". The two named "Arte" are equal in both, so id 7 comes before 8.
    const QList<DisciplineRef> list{
        discipline(u"1"_s, u"Filosofia"_s), discipline(u"2"_s, u"Ética no Serviço Público"_s),
        discipline(u"3"_s, u"biologia"_s),  discipline(u"4"_s, u"Biologia"_s),
        discipline(u"5"_s, u"Física"_s),    discipline(u"6"_s, u"Fisica"_s),
        discipline(u"8"_s, u"Arte"_s),      discipline(u"7"_s, u"Arte"_s),
        discipline(u"9"_s, u"Art"_s)};
    const DisciplineGroups groups = groupDisciplines(list, {}, true);
    EXPECT_EQ(ids(groups.others),
              (QStringList{u"9"_s, u"7"_s, u"8"_s, u"4"_s, u"3"_s, u"2"_s, u"1"_s, u"6"_s, u"5"_s}));
    EXPECT_LT(compareDisciplineNames(*list[1], *list[0]), 0);
    EXPECT_GT(compareDisciplineNames(*list[4], *list[5]), 0);
    // A discipline must compare equal to itself, as a sort needs a consistent order.
    EXPECT_EQ(compareDisciplineNames(*list[0], *list[0]), 0);
}

TEST(DisciplineOrder, groupsKeepTheSelectedDisciplineVisible)
{
    const QList<DisciplineRef> list{discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Artes"_s),
                                    discipline(u"c"_s, u"Biologia"_s), discipline(u"d"_s, u"Direito"_s)};
    const QSet<QString> queued{u"a"_s, u"b"_s};
    // The others are folded away here, yet "c" still appears because it is selected; hiding it
    // would leave the selection out of sight. "Direito" is neither queued nor selected and stays
    // hidden.
    const DisciplineGroups folded = groupDisciplines(list, queued, false, u"c"_s);
    // The queue is a set and has no order of its own, so the primary group is sorted by name as
    // well.
    EXPECT_EQ(names(folded.primary), (QStringList{u"Artes"_s, u"Química"_s}));
    EXPECT_EQ(names(folded.others), QStringList{u"Biologia"_s});
    EXPECT_EQ(names(folded.all()), (QStringList{u"Artes"_s, u"Química"_s, u"Biologia"_s}));
    EXPECT_TRUE(groupDisciplines(list, queued, false).others.isEmpty());
    // Unfolded, the others are "Biologia" and "Direito", with no selection needed.
    EXPECT_EQ(groupDisciplines(list, queued, true).others.size(), 2);
}

TEST(DisciplineOrder, splitEvenlyGivesTheLargerPartsFirst)
{
    // 10 / 3 gives 3 with 1 left over, and the remainder goes out one by one from the front: 4, 3,
    // 3. The parts add up to the total again.
    EXPECT_EQ(splitEvenly(10, 3), (QList<qint64>{4, 3, 3}));
    // With more parts than units, 2 / 4 gives 0 with 2 left over, so the last parts are empty but
    // still present.
    EXPECT_EQ(splitEvenly(2, 4), (QList<qint64>{1, 1, 0, 0}));
    EXPECT_EQ(splitEvenly(0, 2), (QList<qint64>{0, 0}));
    // No parts or a negative number gives an empty list instead of a division by zero.
    EXPECT_TRUE(splitEvenly(5, 0).isEmpty());
    EXPECT_TRUE(splitEvenly(5, -1).isEmpty());
}

namespace {

// The digit is repeated to fill a 32-character id, so a test can tell which material is left from
// the first character.
StudyMaterialRef material(char digit, std::optional<QString> disciplineId)
{
    // Scope and discipline go together: a material without a discipline belongs to the planning.
    const bool planning = !disciplineId;
    return makeRef<StudyMaterial>(
        StudyMaterial{.id = QString(32, QChar::fromLatin1(digit)),
                      .name = u"m.pdf"_s,
                      .extension = u"pdf"_s,
                      .disciplineId = disciplineId,
                      .scope = planning ? MaterialScope::planning : MaterialScope::discipline,
                      .size = 10,
                      .category = MaterialCategory::general,
                      .addedAt = DateTime::utc(2026, 1, 1)});
}

// A state in which d2 owns something of each kind, placed between items of d1 and d3. Removing d2
// thus shows both that its items go and that the rest keep their order.
StudyStateRef threeDisciplines()
{
    StudyStateFields f;
    f.disciplines = {discipline(u"d1"_s, u"A"_s), discipline(u"d2"_s, u"B"_s), discipline(u"d3"_s, u"C"_s)};
    f.blocks = {makeRef<StudyBlock>(StudyBlock{u"b1"_s, u"d1"_s, 10, 0}),
                makeRef<StudyBlock>(StudyBlock{u"b2"_s, u"d2"_s, 10, 0}),
                makeRef<StudyBlock>(StudyBlock{u"b3"_s, u"d3"_s, 10, 0}),
                makeRef<StudyBlock>(StudyBlock{u"b4"_s, u"d2"_s, 10, 0})};
    // Only d1 and d2 have entries; d3 has a block but no history, which separates the plan from
    // the time studied in the checks below.
    f.entries = {makeRef<StudyEntry>(StudyEntry{u"d2"_s, DateTime::utc(2026, 1, 1), 1000}),
                 makeRef<StudyEntry>(StudyEntry{u"d1"_s, DateTime::utc(2026, 1, 2), 500}),
                 makeRef<StudyEntry>(StudyEntry{u"d2"_s, DateTime::utc(2026, 1, 3), 250})};
    // The four pages differ in what counts as content: a default page, one with just an image, one
    // with a title and blank text, and one with real text.
    f.notebooks.insert(
        u"d2"_s,
        {defaultNotePage(),
         makeRef<NotePage>(
             NotePage{.id = u"img"_s,
                      .title = u"Só imagem"_s,
                      .document = NoteDocument::make({NoteRun::ofImage(u"i"_s)}),
                      .images = {makeRef<NoteImage>(NoteImage{u"i"_s, u"i.png"_s, 1, 1, {}, 120})}}),
         makeRef<NotePage>(
             NotePage{.id = u"blank"_s, .title = u"Só título"_s, .document = NoteDocument::plain(u" \n "_s)}),
         makeRef<NotePage>(
             NotePage{.id = u"text"_s, .title = u"Texto"_s, .document = NoteDocument::plain(u"x"_s)})});
    f.goal = u"meta"_s;
    f.avatar = u"tir"_s;
    // Material 2 belongs to no discipline, so removing one must leave it in place.
    f.materials = {material('1', u"d1"_s), material('2', std::nullopt), material('3', u"d2"_s),
                   material('4', u"d3"_s)};
    return std::make_shared<const StudyState>(std::move(f));
}

} // namespace

TEST(DisciplineRemoval, nothingToRemoveGivesTheSameState)
{
    const StudyStateRef state = threeDisciplines();
    // The same object comes back when nothing matches, so a caller can see by identity that there
    // is nothing to save.
    EXPECT_TRUE(same(withoutDisciplines(state, {}), state));
    EXPECT_TRUE(same(withoutDisciplines(state, {u"zz"_s}), state));
}

TEST(DisciplineRemoval, removesEverythingTheDisciplineOwnsAndKeepsTheOrder)
{
    const StudyStateRef state = threeDisciplines();
    // The unknown id beside a real one is ignored and does not stop the removal.
    const StudyStateRef after = withoutDisciplines(state, {u"d2"_s, u"zz"_s});
    EXPECT_EQ(ids(after->disciplines()), (QStringList{u"d1"_s, u"d3"_s}));
    QStringList blocks;
    for (const StudyBlockRef &b : after->blocks())
        blocks.append(b->id);
    EXPECT_EQ(blocks, (QStringList{u"b1"_s, u"b3"_s}));
    ASSERT_EQ(after->entries().size(), 1);
    // The surviving entry is d1's, second in the original list. It is the same object, so removal
    // filters the list and does not copy what it keeps.
    EXPECT_TRUE(same(after->entries()[0], state->entries()[1]));
    // The fixture gives pages to d2 only, so the notebooks of d1 and d3 were supplied by the state
    // itself, and removal has to keep them.
    EXPECT_EQ(after->notebooks().keys(), (QStringList{u"d1"_s, u"d3"_s}));
    EXPECT_TRUE(same(after->notebooks().find(u"d1"_s)->at(0), state->notebooks().find(u"d1"_s)->at(0)));
    QList<qint64> kept;
    for (const StudyMaterialRef &m : after->materials())
        kept.append(m->id.at(0).digitValue());
    EXPECT_EQ(kept, (QList<qint64>{1, 2, 4}));
    EXPECT_EQ(after->goal(), u"meta"_s);
    EXPECT_EQ(after->avatar(), u"tir"_s);
    // The remaining fields must be accepted by StudyState::make again, so the result can be
    // rebuilt as a state of its own.
    EXPECT_NO_THROW((void)StudyState::make(after->fields()));
}

TEST(DisciplineRemoval, footprintCountsWhatADisciplineHolds)
{
    const StudyStateRef state = threeDisciplines();
    const DisciplineFootprint d2 = disciplineFootprint(*state, u"d2"_s);
    // The sessions are blocks b2 and b4; the history is the sum of the two entries, 1000 + 250 =
    // 1250 ms.
    EXPECT_EQ(d2.sessions, 2);
    EXPECT_EQ(d2.historyMs, 1250);
    EXPECT_EQ(d2.notePages, 2); // the image page and the text page; empty and blank ones do not count
    EXPECT_EQ(d2.materials, 1);
    // An unknown id gives a footprint of zeros and no error.
    const DisciplineFootprint none = disciplineFootprint(*state, u"zz"_s);
    EXPECT_EQ(none.sessions + none.historyMs + none.notePages + none.materials, 0);
    // d3 is in the set without any entry, so the ids cannot come from the history alone.
    EXPECT_EQ(sessionDisciplineIds(*state), (QSet<QString>{u"d1"_s, u"d2"_s, u"d3"_s}));
}
