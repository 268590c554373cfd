// Note page operations: adding, duplicating, removing, moving and transferring pages, typing into a
// page and resizing an image.
#include "support/builders/controller_fixture.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Only the id matters to the tests. The display width of 480 lies inside the accepted range of 120
// to 1000, so a resize to either end is a real change.
NoteImageRef image(const QString &id)
{
    return makeRef<NoteImage>(
        NoteImage{.id = id, .name = u"foto.png"_s, .width = 10, .height = 10, .displayWidth = 480});
}

// Leaves the document at its default, so a test that needs text sets it through the controller.
NotePageRef page(const QString &id, const QString &title, QList<NoteImageRef> images = {})
{
    return makeRef<NotePage>(NotePage{.id = id, .title = title, .images = std::move(images)});
}

// Discipline "a" has pages p1 "Resumo" (with image img) and p2 "Questões"; "b" has only q1.
StudyStateRef notesState()
{
    Notebooks notebooks;
    notebooks.insert(u"a"_s, {page(u"p1"_s, u"Resumo"_s, {image(u"img"_s)}), page(u"p2"_s, u"Questões"_s)});
    notebooks.insert(u"b"_s, {page(u"q1"_s, u"Única"_s)});
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                           .notebooks = notebooks});
}

// Titles come back in page order, which is what the move, duplicate and transfer tests check. A
// discipline without a notebook gives an empty list.
QStringList titles(const StudyState &s, const QString &disciplineId)
{
    QStringList list;
    for (const NotePageRef &p : s.notebooks().value(disciplineId))
        list.append(p->title);
    return list;
}

// Each test starts from a new notesState(). "a" is the selected discipline and p1 its selected
// page until a test chooses otherwise, so calls that name no discipline act on "a".
class NotePagesTest : public ControllerTest {
protected:
    NotePagesTest()
        : ControllerTest(notesState())
    {
    }
};

TEST_F(NotePagesTest, duplicatingTwiceNumbersTheCopies)
{
    StudyController &c = controller();
    c.duplicateNotePage(u"p1"_s);
    // Settling after each copy lets its save be written. Two edits made before one settle would
    // share a single save, and the count of 2 below would fail.
    settle();
    c.duplicateNotePage(u"p1"_s);
    settle();
    // A copy goes directly after its source, not at the end. The second copy therefore lands
    // between "Resumo" and the first copy, which puts "cópia 2" ahead of "cópia".
    EXPECT_EQ(titles(state(), u"a"_s),
              (QStringList{u"Resumo"_s, u"Resumo — cópia 2"_s, u"Resumo — cópia"_s, u"Questões"_s}));
    // Index 1 holds the newest copy, and duplicating also selects it.
    const NotePageRef copy = state().notebooks().value(u"a"_s).at(1);
    EXPECT_TRUE(same(c.selectedNotePage(), copy));
    // The copy shows the same stored image files under its own id.
    const NotePageRef original = state().notebooks().value(u"a"_s).at(0);
    EXPECT_NE(copy->id, original->id);
    EXPECT_EQ(copy->images, original->images);
    EXPECT_TRUE(same(copy->document, original->document));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(repository.saves.size(), 2u);

    // An unknown id is ignored without a notification.
    c.duplicateNotePage(u"nope"_s);
    EXPECT_EQ(notifications, 2);
}

TEST_F(NotePagesTest, addRenameMoveAndSelect)
{
    StudyController &c = controller();
    // A title that is blank after trimming adds no page and notifies nobody.
    c.addNotePage(u"   "_s);
    EXPECT_EQ(notifications, 0);
    // The title is stored trimmed, and the new page goes to the end and becomes the selected one.
    c.addNotePage(u"  Fórmulas "_s);
    EXPECT_EQ(titles(state(), u"a"_s), (QStringList{u"Resumo"_s, u"Questões"_s, u"Fórmulas"_s}));
    EXPECT_EQ(c.selectedNotePage()->title, u"Fórmulas"_s);
    EXPECT_TRUE(c.selectedNotePage()->document->isEmpty());

    c.renameNotePage(u"p2"_s, u" Lista 1 "_s);
    c.moveNotePage(u"p2"_s, -1);
    EXPECT_EQ(titles(state(), u"a"_s), (QStringList{u"Lista 1"_s, u"Resumo"_s, u"Fórmulas"_s}));
    // Refused moves must leave the very same state object in place, so the check compares identity
    // and not just the order of titles.
    const StudyStateRef before = c.state();
    c.moveNotePage(u"p2"_s, -1); // already first
    c.moveNotePage(u"p1"_s, 2); // only single steps
    EXPECT_TRUE(same(c.state(), before));

    c.selectNotePage(u"p1"_s);
    EXPECT_EQ(c.selectedNotePage()->id, u"p1"_s);
    c.selectNotePage(u"q1"_s); // another discipline's page
    EXPECT_EQ(c.selectedNotePage()->id, u"p1"_s);
}

TEST_F(NotePagesTest, removingKeepsTheLastPageAndFallsBackToTheFirst)
{
    StudyController &c = controller();
    // p2 is selected first so that removing it forces the controller to pick another page.
    c.selectNotePage(u"p2"_s);
    c.removeNotePage(u"p2"_s);
    EXPECT_EQ(titles(state(), u"a"_s), (QStringList{u"Resumo"_s}));
    EXPECT_EQ(c.selectedNotePage()->id, u"p1"_s);
    // Selecting and removing have both notified by now, so the refused removal is measured against
    // the count so far and not against zero.
    const int seen = notifications;
    c.removeNotePage(u"p1"_s);
    EXPECT_EQ(titles(state(), u"a"_s), (QStringList{u"Resumo"_s}));
    EXPECT_EQ(notifications, seen);
}

TEST_F(NotePagesTest, transferMovesTheSelectedPage)
{
    StudyController &c = controller();
    // The target has to be the discipline object held by the current state, so it is read from
    // there and not built again.
    const DisciplineRef b = state().disciplines().at(1);
    c.selectNotePage(u"p1"_s);
    const NotePageRef p1 = c.selectedNotePage();
    // Each refused call gets one argument wrong: a data revision that is not the current one, a
    // discipline with equal values that is another object, and a page (p2) that is not the
    // selected one.
    EXPECT_FALSE(c.transferNotePage(b, c.dataRevision() + 1, p1, u"a"_s));
    EXPECT_FALSE(c.transferNotePage(discipline(u"b"_s, u"Física"_s), c.dataRevision(), p1, u"a"_s));
    EXPECT_FALSE(c.transferNotePage(b, c.dataRevision(), state().notebooks().value(u"a"_s).at(1), u"a"_s));

    ASSERT_TRUE(c.transferNotePage(b, c.dataRevision(), p1, u"a"_s));
    EXPECT_EQ(titles(state(), u"a"_s), (QStringList{u"Questões"_s}));
    EXPECT_EQ(titles(state(), u"b"_s), (QStringList{u"Única"_s, u"Resumo"_s}));
    // The page object itself moves, so its id, images and document arrive unchanged at the end of
    // the target notebook.
    EXPECT_TRUE(same(state().notebooks().value(u"b"_s).at(1), p1));
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
    EXPECT_TRUE(same(c.selectedNotePage(), p1));
    // The selection follows the page to "b", while "a" has to remember a page it still owns, here
    // p2.
    EXPECT_EQ(c.selectedPageIds().value(u"a"_s), u"p2"_s);
}

TEST_F(NotePagesTest, transferOfTheOnlyPageLeavesAFreshOneAndRenamesAClash)
{
    StudyController &c = controller();
    const DisciplineRef a = state().disciplines().at(0);
    // The page to transfer must be the selected one, so its discipline is selected first.
    c.selectDiscipline(u"b"_s);
    const NotePageRef q1 = c.selectedNotePage();
    ASSERT_TRUE(c.transferNotePage(a, c.dataRevision(), q1, u"b"_s));
    const Notebook left = state().notebooks().value(u"b"_s);
    ASSERT_EQ(left.size(), 1);
    // A notebook is not left empty: when its only page leaves, a blank replacement with a new id
    // takes the place.
    EXPECT_EQ(left[0]->title, u"Página 1"_s);
    EXPECT_NE(left[0]->id, u"q1"_s);

    // Back again, while "b" now holds a page with the same id as the one arriving.
    const NotePageRef twin = page(left[0]->id, u"Gêmea"_s);
    Notebooks notebooks = state().notebooks();
    // This replaces the whole list of "a", so the twin is its only page and is the selected one
    // when the second controller starts.
    notebooks.insert(u"a"_s, {twin});
    // A second controller starts from the edited state. Its data revision is still 0, which is the
    // value passed to the transfer below.
    StudyController other({.repository = repository},
                          makeRef<StudyState>(state().copyWith({.notebooks = notebooks})), clock);
    ASSERT_TRUE(
        other.transferNotePage(other.state()->disciplines().at(1), 0, other.selectedNotePage(), u"a"_s));
    const Notebook arrived = other.state()->notebooks().value(u"b"_s);
    EXPECT_EQ(arrived.last()->title, u"Gêmea"_s);
    // Two pages of one notebook must not share an id, so the arriving page gets a new one and
    // keeps its title and document.
    EXPECT_NE(arrived.last()->id, twin->id);
    EXPECT_TRUE(same(arrived.last()->document, twin->document));
}

TEST_F(NotePagesTest, typingNotifiesOnlyTheNoteViewsAndSavesAfterAPause)
{
    StudyController &c = controller();
    int noteChanges = 0;
    c.noteChanges().addListener([&] { ++noteChanges; });
    const NoteDocumentRef typed = NoteDocument::plain(u"olá"_s);
    c.setNoteDocument(u"a"_s, u"p2"_s, typed);
    EXPECT_EQ(noteChanges, 1);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(same(state().notebooks().value(u"a"_s).at(1)->document, typed));
    // Settling does not let the typing pause run out, so nothing may be written yet. The 450 ms
    // that follow end the pause and produce one save.
    settle();
    EXPECT_TRUE(repository.saves.empty());
    clock.advance(450);
    EXPECT_EQ(repository.saves.size(), 1u);

    // q1 exists, but in "b". The page is looked up only in the named notebook, so the call changes
    // nothing.
    c.setNoteDocument(u"a"_s, u"q1"_s, NoteDocument::plain(u"x"_s)); // not in that notebook
    EXPECT_EQ(noteChanges, 1);
}

TEST_F(NotePagesTest, imageWidthFrom120To1000)
{
    StudyController &c = controller();
    int noteChanges = 0;
    c.noteChanges().addListener([&] { ++noteChanges; });
    // 119 and 1001 lie one step outside the range, while 120 and 1000 below are its inclusive
    // ends.
    for (int width : {119, 1001})
        EXPECT_EQ(argumentErrorOf([&] { c.editNoteImage(u"a"_s, u"p1"_s, u"img"_s, width); }),
                  u"Legenda ou tamanho inválido."_s);
    for (int width : {120, 1000}) {
        c.editNoteImage(u"a"_s, u"p1"_s, u"img"_s, width);
        EXPECT_EQ(state().notebooks().value(u"a"_s).at(0)->images.at(0)->displayWidth, width);
    }
    EXPECT_EQ(state().notebooks().value(u"a"_s).at(0)->images.at(0)->name, u"foto.png"_s);
    EXPECT_EQ(noteChanges, 2);
    // Unlike typing, a resize reaches both the note listeners and the general ones, once for each
    // accepted width. The two rejected widths notify nobody.
    EXPECT_EQ(notifications, 2);
}

} // namespace
} // namespace tirven::test
