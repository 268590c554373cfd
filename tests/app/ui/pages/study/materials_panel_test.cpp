/*
 * Exercises the study-materials panel through its real widgets, with a real file store in a
 * temporary directory behind it. The pure sizing rules come first; the fixture then builds one
 * discipline with three PDFs, a controller over them and a panel whose dialogs, clipboard and
 * folder opener are coroutines that answer from test fields and record what they were handed.
 * Input goes in as clicks, keys or direct calls on the panel, and results are read back from child
 * widgets found by object name, from the controller's state or from files on disk. Because layout,
 * row building and deletion run through posted events, a test has to settle the event loop or wait
 * for a condition before it looks. Tests that need another controller or other services delete the
 * panel and build a new one.
 */
#include "ui/pages/study/materials_panel.h"

#include "data/folders/discipline_folders.h"
#include "data/materials/material_store.h"
#include "ui/kit/material_drop_region.h"
#include "ui/kit/motion.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_spinner.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/study/materials_panel_parts.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Builds 300 bytes: the 9-byte PDF header, then 291 copies of the fill character. Different fill
// characters give files with different contents, so comparing bytes tells which material reached a
// service.
QByteArray panelPdf(char fill)
{
    QByteArray bytes("%PDF-1.6\n");
    bytes.resize(300, fill);
    return bytes;
}

TEST(MaterialsPanelRules, sizesAndBoxHeights)
{
    // The unit is chosen before rounding. One byte short of 1 MiB still counts in KB and rounds up
    // to 1024 KB, while 1'048'576 is the first size shown in MB. At the low end 1000 / 1024 = 0.98
    // rounds to 1 KB.
    EXPECT_EQ(materialSizeText(1'048'575), u"1024 KB"_s);
    EXPECT_EQ(materialSizeText(1'048'576), u"1.0 MB"_s);
    EXPECT_EQ(materialSizeText(1'572'864), u"1.5 MB"_s);
    EXPECT_EQ(materialSizeText(1'000), u"1 KB"_s);
    // At scale 1.5 a row is 160 high, so two rows would need 320 and are held at the 296 cap.
    EXPECT_EQ(materialListHeight(1, materialRowHeight(1.5)), 160);
    EXPECT_EQ(materialListHeight(2, materialRowHeight(1.5)), 296);
    // An empty list keeps the height of one 72-pixel row instead of collapsing, and three rows
    // give 3 * 72 = 216, still under the cap.
    EXPECT_EQ(materialListHeight(0, materialRowHeight(1)), 72);
    EXPECT_EQ(materialListHeight(3, materialRowHeight(1)), 216);
}

TEST(MaterialsPanelRules, tabPlacesSearchRoomAndRowWindow)
{
    // At 400 not compact, two tabs share a row: (400 - 4) / 2 = 198 wide, 48 high, with the second
    // row at 48 + 4 = 52. Width 349 is compact but too narrow for one row, so it also falls back
    // to two by two, keeping the compact height of 38: (349 - 4) / 2 = 172.5, cut to 172.
    const struct {
        int width;
        bool compact;
        QList<QRect> rects;
    } tabs[] = {
        // Wide: a = 388; the categories take 2a/9, "all" 3a/9, 4 apart.
        {400, true, {{0, 0, 86, 38}, {90, 0, 86, 38}, {180, 0, 86, 38}, {270, 0, 129, 38}}},
        {400, false, {{0, 0, 198, 48}, {202, 0, 198, 48}, {0, 52, 198, 48}, {202, 52, 198, 48}}},
        {349, true, {{0, 0, 172, 38}, {176, 0, 172, 38}, {0, 42, 172, 38}, {176, 42, 172, 38}}},
    };
    for (const auto &c : tabs)
        EXPECT_EQ(materialTabRects(c.width, c.compact), c.rects) << c.width << " " << c.compact;

    // Besides the title's 150, another 64 is set aside: 500 - 150 - 64 = 286 and 400 - 150 - 64 =
    // 186.
    EXPECT_EQ(materialSearchRoom(500, 150, false), 240); // 286 held at 240
    EXPECT_EQ(materialSearchRoom(400, 150, false), 186);
    EXPECT_EQ(materialSearchRoom(400, 150, true), 134); // the icon box and its gap: under the tabs
    // Here the subtraction goes below zero (100 - 150 - 64 = -114), and the result stops at 0 so
    // that callers never get a negative width.
    EXPECT_EQ(materialSearchRoom(100, 150, false), 0);

    using Window = std::pair<qsizetype, qsizetype>;
    // The window is a half-open index range with one spare row on either side, clipped to the
    // list. At offset 0, 296 / 72 touches five rows, plus one below: 0 to 6. At offset 720 the
    // first visible row is 10, so the range starts at 9; 1016 / 72 touches row 14, so it ends at
    // 16. Offset 71'928 is row 999, which gives 998 and a clipped 1000.
    EXPECT_EQ(materialRowWindow(1000, 72, 0, 296), (Window{0, 6}));
    EXPECT_EQ(materialRowWindow(1000, 72, 720, 296), (Window{9, 16}));
    EXPECT_EQ(materialRowWindow(1000, 72, 71'928, 296), (Window{998, 1000}));
    EXPECT_EQ(materialRowWindow(3, 72, 0, 216), (Window{0, 3}));
    // With no rows both ends are 0, so a loop over the range builds nothing.
    EXPECT_EQ(materialRowWindow(0, 72, 0, 72), (Window{0, 0}));
}

// Gives each test a visible panel over a discipline holding three lesson PDFs. The panel keeps a
// plain pointer to its controller, so a test that swaps in a local controller must delete the
// panel before that controller goes out of scope.
class MaterialsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With reduced motion, the tests can check end states without waiting for animations. The
        // tests about movement switch it off again for themselves.
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(520, 760);
        const auto discipline =
            makeRef<Discipline>(Discipline{.id = u"d1"_s, .name = u"Física"_s, .color = 0xFF73D2EA});
        // The discipline is synced into the folder registry that the store shares before any file
        // is added under its id.
        test::syncWait(folders->sync({discipline}));
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .materials = &store},
            makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline}}), clock);
        controller->selectDiscipline(u"d1"_s);
        // Two of the names match "acao" once case and accents are ignored and the third does not,
        // which is the split the search tests count on.
        const QList<ImportedStudyMaterial> files{
            {panelPdf('a'), u"Ação e reação.pdf"_s, u"pdf"_s},
            {panelPdf('b'), u"Mapa mental.pdf"_s, u"pdf"_s},
            {panelPdf('c'), u"ACAO resumida.pdf"_s, u"pdf"_s},
        };
        // The revision is read at the moment of the call, and syncWait finishes the import before
        // the panel is built, so the panel starts with all three files.
        ASSERT_TRUE(test::syncWait(controller->addLibraryMaterials(
            files, MaterialCategory::lesson, u"d1"_s, controller->dataRevision(), [] { return true; })));
        // The panel is created before the window is shown, so it appears together with it. A panel
        // built later in a test needs its own show(), because Qt leaves children added to a
        // visible parent hidden.
        panel = new MaterialsPanel({.controller = controller.get(), .services = services()}, &window);
        panel->setGeometry(10, 10, 480, 720);
        window.show();
        QApplication::processEvents();
    }

    // Runs before the fixture's members are destroyed, so the panel goes while the controller and
    // the window still exist. A test that already deleted the panel sets the pointer to null,
    // which makes this delete do nothing.
    void TearDown() override
    {
        delete panel;
        // The motion setting is not tied to a window, so it is put back for whatever runs next in
        // the process.
        setReducedMotion(false);
    }

    MaterialsPanelServices services()
    {
        return {
            .picker = [this]() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return picked; },
            .pdfOpener = [this](StudyMaterial m, QByteArray bytes) -> QCoro::Task<> {
                // Name and bytes are both recorded, so a test can check that the stored content
                // was read back and not just that the right item was chosen.
                opened << m.name;
                openedBytes = bytes;
                co_return;
            },
            .exportFiles = FileSelectorMaterialExportFiles(
                [this](QString name, QString) -> QCoro::Task<std::optional<QString>> {
                    // Answers the save dialog with a path inside the copies directory under the
                    // suggested name, which lets a test check both the name and the written bytes.
                    co_return copies.file(name);
                }),
            .pasteReader = [this]() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return pasted; },
            .fileReader = [](QStringList) -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
            .folderFiles = TemporaryMaterialFolderFiles([this] { return copies.path(); },
                                                        [this](const QString &path) {
                                                            // Records the folder and reports success without
                                                            // opening a file manager.
                                                            folders_opened << path;
                                                            return true;
                                                        }),
        };
    }

    // Names in the order in which the panel lists them, after its tab and search filters;
    // comparisons against a list therefore check order too.
    QStringList shownNames() const
    {
        QStringList names;
        for (const StudyMaterialRef &m : panel->shown())
            names << m->name;
        return names;
    }

    // Reads the messages from the notice widgets under the window. A notice that has been deleted
    // no longer counts, so check soon after the action that raised it.
    QStringList notices() const
    {
        QStringList messages;
        for (TirNotice *notice : window.findChildren<TirNotice *>())
            messages << notice->message();
        return messages;
    }

    // Deferred deletions are sent explicitly because processEvents() does not deliver them when no
    // event loop is running. Several rounds are needed since handling one batch can post new
    // layout requests or deletions.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    // Searches the controller's current state and gives a null reference when the name is missing.
    // A reference taken earlier keeps the old name after an edit, so look the material up again
    // once it has changed.
    StudyMaterialRef materialNamed(const QString &name) const
    {
        for (const StudyMaterialRef &m : controller->state()->materials()) {
            if (m->name == name)
                return m;
        }
        return {};
    }

    // Declaration order matters here: members are destroyed from last to first, so the notice host
    // goes before the window, the window before the controller, and the controller before the
    // store it points to.
    test::TempDir tmp;
    test::TempDir copies;
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(tmp.path());
    FileMaterialStore store{tmp.file(u"study-materials"_s), folders};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    QWidget window;
    TirNoticeHost notices_{&window, clock};
    MaterialsPanel *panel = nullptr;
    QList<ImportedStudyMaterial> picked;
    QList<ImportedStudyMaterial> pasted;
    QStringList opened;
    QByteArray openedBytes;
    QStringList folders_opened;
};

TEST_F(MaterialsPanelTest, searchNarrowsTheListWithTheSharedFolding)
{
    EXPECT_EQ(shownNames().size(), 3);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    auto *field = panel->findChild<QLineEdit *>(u"material-search-input"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    // The unaccented capitals must find "Ação", and the accented text typed further down must find
    // "ACAO". Folding therefore has to apply to the query and to the names alike.
    QTest::keyClicks(field, u"ACAO"_s);
    settle();
    EXPECT_EQ(shownNames(), (QStringList{u"Ação e reação.pdf"_s, u"ACAO resumida.pdf"_s}));
    field->setText(u"ação"_s);
    settle();
    EXPECT_EQ(shownNames(), (QStringList{u"Ação e reação.pdf"_s, u"ACAO resumida.pdf"_s}));
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-search-status"_s)->text(),
              u"2 de 3 arquivo(s) · pesquisa por nome"_s);
    // A query of spaces alone is trimmed to nothing and filters nothing, so all three files
    // return.
    field->setText(u"  "_s);
    settle();
    EXPECT_EQ(shownNames().size(), 3);
    field->setText(u"zzz"_s);
    settle();
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-empty-text"_s)->text(),
              u"Nenhum arquivo encontrado nesta seleção. Limpe ou altere a pesquisa."_s);
    // Escape closes the field and drops its query as well; otherwise the list would stay empty
    // under a search the user can no longer see.
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(shownNames().size(), 3);
}

TEST_F(MaterialsPanelTest, tabsCountAndFilterByCategory)
{
    const StudyMaterialRef map = materialNamed(u"Mapa mental.pdf"_s);
    // The general category has no tab of its own. The moved file leaves the lessons count, 3 - 1 =
    // 2, but still counts among the three under "all".
    controller->editStudyMaterial(map->id, MaterialCategory::general);
    settle();
    auto *lessons = panel->findChild<QAbstractButton *>(u"material-category-lesson"_s);
    auto *all = panel->findChild<QAbstractButton *>(u"material-category-all"_s);
    EXPECT_EQ(lessons->text(), u"Aulas 2"_s);
    EXPECT_EQ(all->text(), u"Todos os Arquivos 3"_s);
    QTest::mouseClick(lessons, Qt::LeftButton);
    settle();
    EXPECT_EQ(shownNames().size(), 2);
    EXPECT_FALSE(shownNames().contains(u"Mapa mental.pdf"_s));
}

TEST_F(MaterialsPanelTest, menuActionsOpenCopyRenameAndRemove)
{
    const StudyMaterialRef action = materialNamed(u"Ação e reação.pdf"_s);
    auto *menu = panel->findChild<SessionContextMenu *>(u"material-menu-"_s + action->id);
    ASSERT_NE(menu, nullptr);
    // Opens and closes the row's real menu, then calls choose() with the entry's value, so the
    // signal from the entry itself is not part of this check. The menu is looked up by id on each
    // call. A failed ASSERT in here leaves just the lambda, not the test.
    const auto choose = [&](const QString &value, const StudyMaterialRef &material) {
        auto *m = panel->findChild<SessionContextMenu *>(u"material-menu-"_s + material->id);
        m->open();
        ASSERT_NE(m->menu(), nullptr);
        m->menu()->close();
        panel->choose(value, material);
    };

    choose(u"open"_s, action);
    // choose() returns before its work is finished, so the result has to be waited for.
    ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{u"Ação e reação.pdf"_s});
    EXPECT_EQ(openedBytes, panelPdf('a'));
    // The panel must be idle again before the next action, so that two of them do not overlap.
    ASSERT_TRUE(test::waitFor([&] { return !panel->isBusy(); }));

    choose(u"copy"_s, action);
    ASSERT_TRUE(test::waitFor([&] {
        return notices().contains(u"Cópia salva. O material continua na biblioteca."_s);
    })) << notices().join(u" | "_s).toStdString();
    // The suggested name is a prefix plus the material's own name, and the bytes must equal the
    // stored ones.
    EXPECT_EQ(copies.read(u"Tirven-Ação e reação.pdf"_s), panelPdf('a'));
    // The copy goes through a temporary file, and none may remain beside the finished one.
    EXPECT_TRUE(QDir(copies.path()).entryList({u"tirven-material-copy-*"_s}, QDir::AllEntries).isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return !panel->isBusy(); }));

    choose(u"edit"_s, action);
    QLineEdit *name = nullptr;
    ASSERT_TRUE(test::waitFor(
        [&] { return (name = window.findChild<QLineEdit *>(u"material-edit-name"_s)) != nullptr; }));
    // A slash is refused with a message while the dialog stays open, which is why the same field
    // can be used for the second attempt.
    name->setText(u"a/b"_s);
    QTest::mouseClick(window.findChild<TirButton *>(u"material-edit-save"_s), Qt::LeftButton);
    EXPECT_EQ(window.findChild<QLabel *>(u"material-edit-error"_s)->text(),
              u"Use um nome sem barras, com até 160 caracteres."_s);
    // The surrounding spaces are trimmed before saving: the lookup below uses the name without
    // them.
    name->setText(u"  Leis de Newton.pdf  "_s);
    QTest::mouseClick(window.findChild<TirButton *>(u"material-edit-save"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return materialNamed(u"Leis de Newton.pdf"_s) != nullptr; }));
    settle();

    // Taken afresh from the state, since the earlier reference still carries the old name.
    const StudyMaterialRef renamed = materialNamed(u"Leis de Newton.pdf"_s);
    choose(u"remove"_s, renamed);
    TirButton *ok = nullptr;
    ASSERT_TRUE(
        test::waitFor([&] { return (ok = window.findChild<TirButton *>(u"confirm-ok"_s)) != nullptr; }));
    QTest::mouseClick(ok, Qt::LeftButton);
    // Waits for any change in the count and then checks for exactly 2, so removing too much shows
    // up as a wrong number and not as a timeout.
    ASSERT_TRUE(test::waitFor([&] { return controller->state()->materials().size() != 3; }));
    EXPECT_EQ(controller->state()->materials().size(), 2);
    EXPECT_EQ(materialNamed(u"Leis de Newton.pdf"_s), nullptr);
}

TEST_F(MaterialsPanelTest, aStaleItemActionRefusesAndChangesNothing)
{
    const StudyMaterialRef map = materialNamed(u"Mapa mental.pdf"_s);
    auto *menu = panel->findChild<SessionContextMenu *>(u"material-menu-"_s + map->id);
    menu->open();
    ASSERT_NE(menu->menu(), nullptr);
    menu->menu()->close();
    // Renames the material behind the open view. The local reference still describes it as it was
    // before, which is what makes the following choose() stale.
    controller->editStudyMaterial(map->id, std::nullopt, u"Mapa novo.pdf"_s);
    // Taken after the rename, so the comparison below covers nothing but the effect of the refused
    // action.
    const StudyStateRef before = controller->state();
    panel->choose(u"remove"_s, map);
    settle();
    EXPECT_TRUE(notices().contains(
        u"Não foi possível concluir.\nA seleção ou a biblioteca mudou. Salve novamente o arquivo desejado."_s));
    EXPECT_TRUE(same(controller->state(), before));
    // The refusal comes before the question: the user is not asked to confirm the removal of
    // something that has changed.
    EXPECT_EQ(window.findChild<TirButton *>(u"confirm-ok"_s), nullptr);
}

TEST_F(MaterialsPanelTest, pasteWithNothingUsableAndAHostRefusalAreShown)
{
    // The pasted list is still empty, so the reader comes back with no files. That is reported as
    // a plain hint, without the failure heading that the refused drop below receives.
    test::syncWait(panel->add(std::nullopt, true));
    EXPECT_TRUE(notices().contains(
        u"Nada para colar. Copie uma imagem ou arquivos PDF, PNG, JPEG ou WEBP estático no Explorador."_s));
    // A drop can arrive with a ready-made refusal and no files; the panel shows that text under
    // its failure heading.
    test::syncWait(panel->drop({}, u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s));
    EXPECT_TRUE(notices().contains(
        u"Não foi possível concluir.\nCopie até 10 arquivos por vez. Nenhum foi adicionado."_s));
    // Both early exits must release the busy state, or the panel would stay locked after a
    // harmless mistake.
    EXPECT_FALSE(panel->isBusy());
}

TEST_F(MaterialsPanelTest, addingUnderASearchSaysWhereTheFilesWent)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A real encoded PNG is used here. The buffer has to be opened for writing before QImage can
    // save into it.
    pasted = {{buffer.data(), u"Imagem colada.png"_s, u"png"_s}};
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    // "mapa" does not match the pasted picture's name, so the new file is stored but stays out of
    // the list. The notice has to explain that, or the paste would seem to have failed.
    panel->findChild<QLineEdit *>(u"material-search-input"_s)->setText(u"mapa"_s);
    test::syncWait(panel->add(std::nullopt, true));
    EXPECT_TRUE(notices().contains(
        u"1 arquivo(s) guardado(s) em Física · Arquivos gerais. A pesquisa por nome continua "
        u"ativa; limpe-a para ver todos."_s));
    EXPECT_NE(materialNamed(u"Imagem colada.png"_s), nullptr);
    // The "all" tab stands for no single category, so a file added from it is stored as general.
    EXPECT_EQ(materialNamed(u"Imagem colada.png"_s)->category, MaterialCategory::general);
}

TEST_F(MaterialsPanelTest, aPanelClosedWhileItsPictureDecodesShowsNothing)
{
    // Nine million pixels, about 36 MB once decoded, keep the worker occupied long enough for the
    // panel to be deleted in the meantime.
    QImage image(3000, 3000, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QList<ImportedStudyMaterial> files{{buffer.data(), u"Quadro.png"_s, u"png"_s}};
    ASSERT_TRUE(test::syncWait(controller->addLibraryMaterials(
        files, MaterialCategory::lesson, u"d1"_s, controller->dataRevision(), [] { return true; })));
    settle();
    const StudyMaterialRef picture = materialNamed(u"Quadro.png"_s);
    ASSERT_NE(picture, nullptr);

    // The task is kept in a local and not awaited yet: the coroutine runs to its first suspension
    // and leaves the panel busy.
    auto opening = panel->open(picture, panel->target(picture));
    ASSERT_TRUE(panel->isBusy());
    // The panel turns idle right before the picture goes to the worker, whose decode of this
    // large picture is still running when the panel goes.
    const bool idle = test::waitFor([&] { return !panel->isBusy(); });
    // Deleting the panel here leaves the coroutine suspended without its widget. The local task
    // still owns it, so it can be run to its end.
    delete panel;
    panel = nullptr;
    // Finishes the coroutine before any assertion can leave the test. The idle result is therefore
    // checked afterwards, although it was taken earlier.
    test::syncWait(std::move(opening));
    ASSERT_TRUE(idle);
    EXPECT_EQ(window.findChild<QWidget *>(u"material-image-viewer"_s), nullptr);
}

TEST_F(MaterialsPanelTest, theSearchFieldStandsInTheHeaderWhenItFitsElseUnderTheTabs)
{
    auto *header = panel->findChild<QWidget *>(u"material-header"_s);
    auto *field = panel->findChild<QLineEdit *>(u"material-search-input"_s);
    auto *hint = panel->findChild<QLabel *>(u"material-search-hint"_s);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(field->isVisible());
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    settle();
    const QLabel *title = panel->findChild<QLabel *>(u"material-title"_s);
    // Recomputes the available room from the title's real text width, so the expected width
    // follows whatever font the test machine uses.
    const qreal room = materialSearchRoom(
        header->width(), QFontMetricsF(title->font()).horizontalAdvance(title->text()), false);
    // A precondition of this half of the test: with less room the field would rightly stand under
    // the tabs.
    ASSERT_GE(room, kMinInlineSearchRoom);
    EXPECT_TRUE(panel->isSearchInline());
    EXPECT_TRUE(header->isAncestorOf(field));
    EXPECT_TRUE(field->isVisible());
    // The place in the header is 4 wider than the room given to the field.
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-search-inline"_s)->width(), int(room) + 4);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(field->hasFocus());

    // Too narrow a header: the field moves under the tabs, at most 320 wide, with its line.
    panel->resize(300, 720);
    settle();
    EXPECT_FALSE(panel->isSearchInline());
    EXPECT_FALSE(header->isAncestorOf(field));
    // The same field object is moved to the other parent, so the pointer taken at the start stays
    // valid.
    EXPECT_TRUE(panel->findChild<QWidget *>(u"material-search-row"_s)->isAncestorOf(field));
    EXPECT_TRUE(field->isVisible());
    const QWidget *row = panel->findChild<QWidget *>(u"material-search-row"_s);
    const QRect box = field->parentWidget()->geometry();
    EXPECT_EQ(box.width(), std::min(kMaxRowSearchWidth, row->width()));
    // The box stands against the right edge of the row. QRect::right() is left + width - 1, hence
    // the 1 taken off.
    EXPECT_EQ(box.right(), row->width() - 1);
    EXPECT_TRUE(hint->isVisible());
    // The place in the header must shrink to nothing, or it would keep squeezing the title after
    // the field has moved away.
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-search-inline"_s)->width(), 0);

    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-search-row"_s)->height(), 0);
}

TEST_F(MaterialsPanelTest, theSearchPlaceGrowsIn140Milliseconds)
{
    // The fixture turned motion off, which would leave no running animation to look at.
    setReducedMotion(false);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    auto *size = panel->findChild<QVariantAnimation *>(u"material-search-inline-size"_s);
    ASSERT_NE(size, nullptr);
    // No events are processed between the click and these checks, so the animation is caught at
    // its beginning.
    EXPECT_EQ(size->state(), QAbstractAnimation::Running);
    EXPECT_EQ(size->duration(), 140);
    EXPECT_EQ(size->startValue().toInt(), 0);
    EXPECT_GE(size->endValue().toInt(), int(kMinInlineSearchRoom) + 4);
    EXPECT_LT(panel->findChild<QWidget *>(u"material-search-inline"_s)->width(), size->endValue().toInt());
    // Jumps to the end of the animation instead of waiting in real time, so the final width does
    // not depend on how fast the machine is.
    size->setCurrentTime(140);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-search-inline"_s)->width(), size->endValue().toInt());
}

TEST_F(MaterialsPanelTest, tabsStandTwoARowUnlessTheControlsAreCompact)
{
    // The window is narrower than 900: the controls are not compact.
    const QRect lessons = panel->findChild<QWidget *>(u"material-category-lesson"_s)->geometry();
    const QRect summaries = panel->findChild<QWidget *>(u"material-category-summary"_s)->geometry();
    const QRect mocks = panel->findChild<QWidget *>(u"material-category-mock"_s)->geometry();
    const QRect all = panel->findChild<QWidget *>(u"material-category-all"_s)->geometry();
    const int w = panel->findChild<QWidget *>(u"material-tabs-well"_s)->width();
    // Two tabs and a gap of 4 fill the width, so each takes (w - 4) / 2. The second row starts at
    // 48 + 4 = 52.
    EXPECT_EQ(lessons, QRect(0, 0, (w - 4) / 2, 48));
    EXPECT_EQ(summaries.topLeft(), QPoint((w - 4) / 2 + 4, 0));
    EXPECT_EQ(mocks.topLeft(), QPoint(0, 52));
    EXPECT_EQ(all.topLeft(), QPoint((w - 4) / 2 + 4, 52));

    // A window of 900 or more makes them compact: one row, 38 high, "all" the widest.
    window.resize(1000, 760);
    settle();
    // The width measured before is still right: the panel's geometry is set by hand and no layout
    // resizes it along with the window.
    const QList<QRect> wide = materialTabRects(w, true);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-category-lesson"_s)->geometry(), wide[0]);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-category-all"_s)->geometry(), wide[3]);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-tabs-well"_s)->height(), 38);
}

TEST_F(MaterialsPanelTest, tabLabelsStandWholeInTheSessionsSideColumnAtEveryTextScale)
{
    // Two-digit counts, in a 380-pixel glass card of a wide window: the tightest labels.
    for (int batch = 0; batch < 2; ++batch) {
        QList<ImportedStudyMaterial> files;
        for (int i = 0; i < 6; ++i)
            files.append(
                {panelPdf(char('d' + batch * 6 + i)), u"Prova %1.pdf"_s.arg(batch * 6 + i), u"pdf"_s});
        ASSERT_TRUE(test::syncWait(controller->addLibraryMaterials(
            files, MaterialCategory::mock, u"d1"_s, controller->dataRevision(), [] { return true; })));
    }
    // The glass variant is chosen at construction, so the panel is rebuilt instead of switched.
    delete panel;
    panel =
        new MaterialsPanel({.controller = controller.get(), .glass = true, .services = services()}, &window);
    // A window at least 900 wide makes the controls compact, so whether the tabs share one row now
    // depends on the panel's width and the text scale.
    window.resize(1280, 900);
    panel->show();
    // 380: two tabs a row; 398: the tab area reaches 350 and the compact row holds all four.
    for (const int width : {380, 398}) {
        panel->setGeometry(10, 10, width, 860);
        settle();
        const QList<PanelTab *> tabs = panel->findChild<PanelTabArea *>(u"material-tabs-well"_s)->tabs();
        ASSERT_EQ(tabs.size(), 4);
        ASSERT_EQ(tabs[2]->text(), u"Simulados 12"_s);
        // 1.3 and 1.31 stand on either side of the point where the single row gives way to two,
        // even in the wider panel.
        for (const qreal scale : {1.0, 1.3, 1.31, 1.5, 2.0, 3.0}) {
            panel->setTextScale(scale);
            settle();
            // The fourth tab is at y = 0 only when all four share one row; in two rows it stands
            // on the second.
            EXPECT_EQ(tabs[3]->y() == 0, width == 398 && scale <= 1.3) << width << " " << scale;
            const int size = tabs[0]->textSize();
            EXPECT_GE(size, kMinTabTextSize) << width << " " << scale;
            // Labels may shrink to fit but must not exceed 13 pixels times the scale: 1.3 gives
            // 16.9, rounded to 17, and 3.0 gives 39.
            EXPECT_LE(size, qRound(13 * scale)) << width << " " << scale;
            for (const PanelTab *tab : tabs) {
                const std::string what =
                    QString(tab->text() + u" %1 px at %2"_s.arg(width).arg(scale)).toStdString();
                EXPECT_EQ(tab->textSize(), size) << what; // one size for the whole row
                EXPECT_TRUE(tab->showsWholeText()) << what;
                EXPECT_TRUE(tab->toolTip().isEmpty()) << what;
                // Measured apart from the tab: the wrapped label fits its box.
                const QRect box = tab->textBox();
                // With word wrap, boundingRect() returns a rectangle larger than the one passed in
                // when the text does not fit, so comparing the sizes reveals an overflow.
                const QRect needed = QFontMetrics(tab->labelFont(size))
                                         .boundingRect(QRect(QPoint(), box.size()),
                                                       Qt::AlignCenter | Qt::TextWordWrap, tab->text());
                EXPECT_LE(needed.width(), box.width()) << what;
                EXPECT_LE(needed.height(), box.height()) << what;
            }
            // Pictures are taken at two scales for both widths. The loop leaves the last theme in
            // force for the scales that follow, which changes none of the sizes checked.
            if (scale == 1.0 || scale == 2.0) {
                for (AppTheme theme : kAppThemes) {
                    setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
                    settle();
                    const QString name = u"materials-panel-%1-x%2-"_s.arg(width).arg(scale) + nameOf(theme);
                    // The saved file is loaded again, so a picture that could not be written or
                    // read back fails the test.
                    EXPECT_FALSE(QImage(test::saveWidgetPng(*panel, name)).isNull());
                }
            }
        }
    }
    const QList<PanelTab *> tabs = panel->findChild<PanelTabArea *>(u"material-tabs-well"_s)->tabs();
    // A wide tab keeps the full size and one line.
    panel->setTextScale(1);
    panel->resize(900, 860);
    settle();
    EXPECT_EQ(tabs[0]->textSize(), 13);

    // Too narrow for any size: the label is cut and its tooltip reads it whole.
    panel->resize(90, 860);
    settle();
    // Which label is cut first depends on the font, so the check takes the first cut one it meets
    // and does not name a tab.
    const auto cut =
        std::find_if(tabs.begin(), tabs.end(), [](const PanelTab *t) { return !t->showsWholeText(); });
    ASSERT_NE(cut, tabs.end());
    // A label is cut only after shrinking to the smallest size has not been enough.
    EXPECT_EQ((*cut)->textSize(), kMinTabTextSize);
    EXPECT_EQ((*cut)->toolTip(), (*cut)->text());
}

TEST_F(MaterialsPanelTest, onlyTheRowsOnScreenAreBuilt)
{
    // Four batches of ten on top of the three fixture files give 43. The fill value climbs past
    // the ASCII range, but the forty values stay distinct as bytes, so no two files are alike. The
    // names are padded to two digits, from "Lista 00" to "Lista 39".
    for (int batch = 0; batch < 4; ++batch) {
        QList<ImportedStudyMaterial> files;
        for (int i = 0; i < 10; ++i)
            files.append({panelPdf(char('d' + batch * 10 + i)),
                          u"Lista %1.pdf"_s.arg(batch * 10 + i, 2, 10, QChar(u'0')), u"pdf"_s});
        ASSERT_TRUE(test::syncWait(controller->addLibraryMaterials(
            files, MaterialCategory::lesson, u"d1"_s, controller->dataRevision(), [] { return true; })));
    }
    settle();
    // Counts the rows that carry an object name and passes over unnamed ones, which belong to no
    // material.
    const auto builtRows = [&] {
        QList<PanelRow *> rows;
        for (PanelRow *row : panel->findChildren<PanelRow *>()) {
            if (!row->objectName().isEmpty())
                rows << row;
        }
        return rows;
    };
    ASSERT_EQ(panel->shown().size(), 43);
    // 296 pixels of 72-pixel rows: five on screen and one below.
    EXPECT_EQ(builtRows().size(), 6);
    // Index 20, counted from zero, lies well outside the first window of rows 0 to 5, so no widget
    // for it may exist yet.
    const StudyMaterialRef twentieth = panel->shown()[20];
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-"_s + twentieth->id), nullptr);

    auto *list = panel->findChild<QScrollArea *>(u"material-list"_s);
    // Offset 1440 puts row 20 at the top. The window then runs from 19 up to, but not including,
    // 26: seven rows, the limit checked below.
    list->verticalScrollBar()->setValue(20 * 72);
    settle();
    auto *row = panel->findChild<SessionContextMenu *>(u"material-menu-"_s + twentieth->id);
    ASSERT_NE(row, nullptr);
    // The row's y is measured in the scrolled content, not in the viewport, so it stays 1440
    // although the row is seen at the top.
    EXPECT_EQ(row->geometry(), QRect(0, 20 * 72, list->viewport()->width(), 72));
    // Rows that leave the window are taken away as well; otherwise scrolling through a long list
    // would pile up widgets.
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-"_s + panel->shown()[0]->id), nullptr);
    EXPECT_LE(builtRows().size(), 7);

    // A tap on a row built after scrolling still opens its own material.
    QTest::mouseClick(row->findChild<PanelRow *>(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{twentieth->name});
}

// Tab reaches the rows in the order shown, between the list's controls above them and the buttons
// under them; a row added later takes its place among them.
TEST_F(MaterialsPanelTest, tabReachesTheRowsInTheirOrderBeforeTheButtonsUnderThem)
{
    const auto tabOrder = [this] {
        QStringList keys;
        // The focus chain is a ring, so following it from the panel ends when it comes back to the
        // panel. Unnamed, hidden and non-Tab widgets are skipped, which leaves the stops a user
        // would recognise.
        for (QWidget *w = panel->nextInFocusChain(); w != panel; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(panel) && !w->objectName().isEmpty())
                keys.append(w->objectName());
        }
        return keys;
    };
    const auto rowKeys = [this] {
        QStringList keys;
        for (const StudyMaterialRef &m : panel->shown())
            keys.append(u"material-"_s + m->id);
        return keys;
    };
    // The second pass adds a file to the panel that is already built. Qt puts a new widget at the
    // end of the focus chain, so the panel has to move the new row into its place among the
    // others.
    for (const bool added : {false, true}) {
        if (added) {
            ASSERT_TRUE(test::syncWait(controller->addLibraryMaterials(
                {{panelPdf('z'), u"Bússola.pdf"_s, u"pdf"_s}}, MaterialCategory::lesson, u"d1"_s,
                controller->dataRevision(), [] { return true; })));
            settle();
        }
        SCOPED_TRACE(added ? "after adding" : "as built");
        const QStringList keys = tabOrder();
        const QStringList rows = rowKeys();
        ASSERT_EQ(rows.size(), added ? 4 : 3);
        QStringList rowsInPath;
        for (const QString &key : keys) {
            if (rows.contains(key))
                rowsInPath.append(key);
        }
        // Compares the whole sequence, so a missing row fails as well as a misplaced one.
        EXPECT_EQ(rowsInPath, rows) << keys.join(u' ').toStdString();
        const qsizetype add = keys.indexOf(u"material-add"_s);
        // indexOf() gives -1 for a missing button, which has to be ruled out before positions are
        // compared.
        ASSERT_GE(add, 0) << keys.join(u' ').toStdString();
        EXPECT_LT(keys.indexOf(rows.constLast()), add) << keys.join(u' ').toStdString();
        EXPECT_LT(keys.indexOf(u"material-search-toggle"_s), keys.indexOf(rows.constFirst()))
            << keys.join(u' ').toStdString();
    }
}

TEST_F(MaterialsPanelTest, aLargerTextScaleMakesTallRowsAndLargerText)
{
    panel->setTextScale(1.5);
    settle();
    auto *list = panel->findChild<QScrollArea *>(u"material-list"_s);
    // Three rows of 160 would need 480, so the list stays at its cap of 296 and scrolls.
    EXPECT_EQ(list->height(), 296);
    // The side card's folder tab widens with the text.
    EXPECT_EQ(panel->findChild<StudySideCard *>(u"material-card"_s)->folderBorder().tabScale, 1.5);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-"_s + panel->shown()[0]->id)->height(), 160);
    // 24 is 16 pixels times the scale of 1.5.
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-title"_s)->font().pixelSize(), 24);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    panel->findChild<QLineEdit *>(u"material-search-input"_s)->setText(u"mapa"_s);
    settle();
    ASSERT_EQ(panel->shown().size(), 1);
    // With a single match the list shrinks to that one row, 160 high at this scale and 72 once the
    // scale is back at 1.
    EXPECT_EQ(list->height(), 160);
    panel->setTextScale(1);
    settle();
    EXPECT_EQ(list->height(), 72);
}

TEST_F(MaterialsPanelTest, theAddButtonTurnsASpinnerWhileBusyAndOpenFolderShowsAFolder)
{
    // A file dialog that stays open until the test answers it.
    QAction answer;
    MaterialsPanelServices waiting = services();
    // The picker suspends until the action is triggered, which holds the add flow in its busy
    // state for as long as the checks need. It captures the action by reference, so the flow has
    // to finish before the test returns.
    waiting.picker = [&answer]() -> QCoro::Task<QList<ImportedStudyMaterial>> {
        co_await qCoro(&answer, &QAction::triggered);
        co_return {};
    };
    delete panel;
    panel = new MaterialsPanel({.controller = controller.get(), .services = std::move(waiting)}, &window);
    panel->setGeometry(10, 10, 480, 720);
    panel->show();
    settle();
    auto *add = panel->findChild<TirButton *>(u"material-add"_s);
    auto *folder = panel->findChild<TirButton *>(u"material-folder"_s);
    // The cast gives null when the leading icon is of another class, so it checks which kind of
    // icon the button carries at that moment.
    const auto *plus = dynamic_cast<TirFormIcon *>(add->leadingIcon());
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->glyph(), TirFormGlyph::plus);
    const auto *folderIcon = dynamic_cast<PanelGlyph *>(folder->leadingIcon());
    ASSERT_NE(folderIcon, nullptr);
    EXPECT_EQ(folderIcon->kind(), PanelGlyph::Kind::folder);
    EXPECT_TRUE(folderIcon->isVisible());

    // Motion has to be on for the spinner to turn; under reduced motion the Running check would
    // have nothing to see.
    setReducedMotion(false);
    // Started but not awaited: the flow runs as far as the open dialog, and the panel must already
    // be busy when control returns here.
    auto adding = panel->add();
    ASSERT_TRUE(panel->isBusy());
    EXPECT_EQ(add->text(), u"Preparando…"_s);
    auto *spinner = dynamic_cast<TirSpinner *>(add->leadingIcon());
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->turning()->state(), QAbstractAnimation::Running);
    // findChild() finds hidden widgets too, so the plus icon must be gone and not merely covered
    // by the spinner.
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-add-icon"_s), nullptr);
    for (AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        EXPECT_FALSE(
            QImage(test::saveWidgetPng(*panel, u"materials-panel-busy-"_s + nameOf(theme))).isNull());
    }

    // An empty answer means the dialog was cancelled. The flow ends, and the button must get back
    // its text and its plus icon.
    answer.trigger();
    test::syncWait(std::move(adding));
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(add->text(), u"Adicionar material"_s);
    EXPECT_NE(dynamic_cast<TirFormIcon *>(add->leadingIcon()), nullptr);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-add-spinner"_s), nullptr);
}

TEST_F(MaterialsPanelTest, itemMenuEntriesAre48PixelsHighAndSaveCopyHasItsKey)
{
    const StudyMaterialRef map = materialNamed(u"Mapa mental.pdf"_s);
    auto *row = panel->findChild<SessionContextMenu *>(u"material-menu-"_s + map->id);
    ASSERT_NE(row, nullptr);
    row->open();
    QMenu *menu = row->menu();
    ASSERT_NE(menu, nullptr);
    // The menu has to be laid out before its entries have a height to measure.
    QApplication::processEvents();
    ASSERT_EQ(menu->actions().size(), 4);
    for (QAction *action : menu->actions())
        EXPECT_EQ(menu->actionGeometry(action).height(), 48) << action->text().toStdString();
    const auto *copy = menu->findChild<QAction *>(u"material-save-copy-"_s + map->id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), u"Salvar cópia…"_s);
    // The entry under the pointer still shows as such.
    menu->setActiveAction(menu->actions().at(1));
    const QImage picture(test::saveWidgetPng(*menu, u"materials-panel-item-menu"_s));
    // Samples one pixel of an entry, 3 in from its left edge at half height. Entry 1 is the active
    // one, so it must differ from entry 0, while entry 2 must look the same as entry 0.
    const auto edge = [&](int entry) {
        const QRect place = menu->actionGeometry(menu->actions().at(entry));
        return picture.pixel(place.left() + 3, place.center().y());
    };
    EXPECT_NE(edge(1), edge(0));
    EXPECT_EQ(edge(2), edge(0));
    menu->close();
}

TEST_F(MaterialsPanelTest, anotherDisciplineClosesTheSearchButKeepsTheTab)
{
    const DisciplineRef physics = controller->state()->disciplines().first();
    const auto history =
        makeRef<Discipline>(Discipline{.id = u"d2"_s, .name = u"História"_s, .color = 0xFFE57373});
    test::syncWait(folders->sync({physics, history}));
    // The second controller shares the repository and the store and starts with the first one's
    // materials, so the physics files are there and the new discipline has none.
    StudyController two(
        StudyController::Stores{.repository = repository, .materials = &store},
        makeRef<StudyState>(StudyState::Fields{.disciplines = {physics, history},
                                               .materials = controller->state()->materials()}),
        clock);
    two.selectDiscipline(u"d1"_s);
    delete panel;
    panel = new MaterialsPanel({.controller = &two, .services = services()}, &window);
    panel->setGeometry(10, 10, 480, 720);
    panel->show();
    settle();
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-category-lesson"_s), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    auto *field = panel->findChild<QLineEdit *>(u"material-search-input"_s);
    field->setText(u"mapa"_s);
    settle();
    ASSERT_EQ(shownNames(), QStringList{u"Mapa mental.pdf"_s});

    // The query belonged to the discipline being left. Keeping it would filter the next one by a
    // forgotten word, while the tab is a choice that still makes sense there.
    two.selectDiscipline(u"d2"_s);
    settle();
    EXPECT_FALSE(panel->isSearchOpen());
    EXPECT_TRUE(panel->query().isEmpty());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(panel->category(), MaterialCategory::lesson);
    EXPECT_TRUE(static_cast<PanelTab *>(panel->findChild<QAbstractButton *>(u"material-category-lesson"_s))
                    ->isSelected());
    EXPECT_TRUE(panel->shown().isEmpty());
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-empty-text"_s)->text(),
              u"Nenhum material aqui ainda. Adicione um PDF ou uma imagem."_s);
    EXPECT_TRUE(panel->findChild<QLabel *>(u"material-empty-hint"_s)->isVisible());
    // This panel points to the local controller, so it must go before that controller leaves
    // scope; TearDown would run too late.
    delete panel;
    panel = nullptr;
}

TEST_F(MaterialsPanelTest, withoutADisciplineNothingCanBeAdded)
{
    // The state holds materials but no discipline. The tab counts below must therefore be 0,
    // because they cover the selected discipline and not the whole library.
    StudyController none(
        StudyController::Stores{.repository = repository, .materials = &store},
        makeRef<StudyState>(StudyState::Fields{.materials = controller->state()->materials()}), clock);
    delete panel;
    panel = new MaterialsPanel({.controller = &none, .services = services()}, &window);
    panel->setGeometry(10, 10, 480, 720);
    panel->show();
    settle();
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-title"_s)->text(), u"Materiais de apoio"_s);
    EXPECT_EQ(panel->findChild<QWidget *>(u"material-subject"_s), nullptr);
    const QStringList tabs{u"Aulas 0"_s, u"Resumos 0"_s, u"Simulados 0"_s, u"Todos os Arquivos 0"_s};
    const QStringList keys{u"lesson"_s, u"summary"_s, u"mock"_s, u"all"_s};
    for (qsizetype i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(panel->findChild<QAbstractButton *>(u"material-category-"_s + keys[i])->text(), tabs[i]);
    EXPECT_EQ(panel->findChild<QLabel *>(u"material-empty-text"_s)->text(),
              u"Selecione ou adicione uma disciplina para guardar seus materiais."_s);
    EXPECT_FALSE(panel->findChild<QLabel *>(u"material-empty-hint"_s)->isVisible());
    EXPECT_FALSE(panel->findChild<TirButton *>(u"material-add"_s)->isEnabled());
    EXPECT_FALSE(panel->findChild<TirButton *>(u"material-folder"_s)->isEnabled());
    // The add flow itself refuses as well: no dialog is asked for.
    picked = {{panelPdf('z'), u"Nada.pdf"_s, u"pdf"_s}};
    // Calls the flow directly, past the disabled button. A file is waiting in the picker, so if
    // the dialog were asked after all, the material count would change.
    test::syncWait(panel->add());
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(none.state()->materials().size(), controller->state()->materials().size());
    delete panel;
    panel = nullptr;
}

TEST_F(MaterialsPanelTest, ctrlVOverThePanelPastesMaterialsButNotIntoAFieldOrWithOtherKeys)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pasted = {{buffer.data(), u"Imagem colada.png"_s, u"png"_s}};
    // The enter event is sent by hand, so the panel counts as hovered wherever the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    QApplication::sendEvent(panel, &enter);
    // Keys reach the focused control, else the window.
    const auto addedBy = [&](Qt::KeyboardModifiers modifiers) {
        // Presses V with the given modifiers and returns how many materials that added. It waits
        // for the panel to be idle first, because a paste finishes later than its key press.
        const qsizetype before = controller->state()->materials().size();
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_V, modifiers);
        EXPECT_TRUE(test::waitFor([&] { return !panel->isBusy(); }));
        settle();
        return controller->state()->materials().size() - before;
    };
    // The paste key is exactly Ctrl+V: extra Shift or Alt, or no Ctrl at all, must leave the
    // library as it is.
    EXPECT_EQ(addedBy(Qt::ControlModifier | Qt::ShiftModifier), 0);
    EXPECT_EQ(addedBy(Qt::ControlModifier | Qt::AltModifier), 0);
    EXPECT_EQ(addedBy(Qt::NoModifier), 0);
    EXPECT_EQ(addedBy(Qt::ControlModifier), 1);
    EXPECT_NE(materialNamed(u"Imagem colada.png"_s), nullptr);

    // In the panel's own search field Ctrl+V is the field's.
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    auto *field = panel->findChild<QLineEdit *>(u"material-search-input"_s);
    field->setFocus();
    // Without real focus in the field the key would go to another widget, and a count of 0 would
    // prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(addedBy(Qt::ControlModifier), 0);
    field->clearFocus();

    // Neither hovered nor holding the focus, or not shown: the key is left to others.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    EXPECT_EQ(addedBy(Qt::ControlModifier), 0);
    // The hover is restored first, so being hidden is the one remaining reason for the panel to
    // ignore the key.
    QApplication::sendEvent(panel, &enter);
    panel->hide();
    EXPECT_EQ(addedBy(Qt::ControlModifier), 0);
}

TEST_F(MaterialsPanelTest, openFolderNamesTheSearchCancelsQuietlyAndCopiesTheShownOnYes)
{
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    // The spaces are trimmed before the query is used, so the question further down quotes just
    // the word itself.
    panel->findChild<QLineEdit *>(u"material-search-input"_s)->setText(u"  acao "_s);
    settle();
    ASSERT_EQ(panel->shown().size(), 2);
    // Presses the folder button and waits for the question, returning its label or null. It uses
    // EXPECT because gtest's fatal assertions cannot be used in a function that returns a value.
    const auto ask = [&]() -> QLabel * {
        QTest::mouseClick(panel->findChild<TirButton *>(u"material-folder"_s), Qt::LeftButton);
        QLabel *message = nullptr;
        EXPECT_TRUE(test::waitFor(
            [&] { return (message = window.findChild<QLabel *>(u"confirm-message"_s)) != nullptr; }));
        return message;
    };
    QLabel *message = ask();
    ASSERT_NE(message, nullptr);
    // Adding is blocked while the question is open, so the set of files it describes cannot change
    // through that button.
    EXPECT_FALSE(panel->findChild<TirButton *>(u"material-add"_s)->isEnabled());
    // The size is the sum of the two files shown, 2 * 300 = 600 bytes, which reads as 0.0 MiB.
    EXPECT_TRUE(message->text().startsWith(u"2 arquivo(s) de Física · Todos os Arquivos · 0.0 MiB.\n\n"
                                           u"Pesquisa por nome: “acao”. Somente os resultados exibidos "
                                           u"serão copiados.\n\nCria cópias"_s))
        << message->text().toStdString();
    QTest::mouseClick(window.findChild<TirButton *>(u"confirm-cancel"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return panel->findChild<TirButton *>(u"material-add"_s)->isEnabled(); }));
    // Saying no is not a failure: nothing is opened and no notice appears.
    EXPECT_TRUE(folders_opened.isEmpty());
    EXPECT_TRUE(notices().isEmpty());
    // The old question must be gone before asking again, or the second search would find the first
    // dialog's label and its buttons.
    ASSERT_TRUE(test::waitFor([&] {
        settle();
        return window.findChild<QLabel *>(u"confirm-message"_s) == nullptr;
    }));

    ASSERT_NE(ask(), nullptr);
    QTest::mouseClick(window.findChild<TirButton *>(u"confirm-ok"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return !folders_opened.isEmpty(); }));
    ASSERT_TRUE(test::waitFor([&] { return !panel->isBusy(); }));
    // Two files and not three: the copies follow the filtered list, not the whole discipline.
    EXPECT_EQ(QDir(folders_opened.first()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(MaterialsPanelTest, rendersInEveryTheme)
{
    // The planning variant runs on the same controller beside the first panel but uses its own
    // prefix for object names, so lookups in one do not depend on the other. It stays hidden until
    // its own pictures are taken.
    auto *planning = new MaterialsPanel(
        {.controller = controller.get(), .planning = true, .services = services()}, &window);
    planning->setGeometry(10, 10, 480, 720);
    planning->hide();
    for (AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        const QString path = test::saveWidgetPng(*panel, u"materials-panel-"_s + nameOf(theme));
        EXPECT_FALSE(QImage(path).isNull());
    }
    // With the search open in the header, and the planning documents with theirs under the header.
    QTest::mouseClick(panel->findChild<QAbstractButton *>(u"material-search-toggle"_s), Qt::LeftButton);
    panel->findChild<QLineEdit *>(u"material-search-input"_s)->setText(u"acao"_s);
    // At 330 wide the header has no room for the search field, which puts this panel in the other
    // search layout while the first keeps its field in the header.
    planning->resize(330, 560);
    planning->show();
    QTest::mouseClick(planning->findChild<QAbstractButton *>(u"planning-document-search-toggle"_s),
                      Qt::LeftButton);
    for (AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        EXPECT_FALSE(
            QImage(test::saveWidgetPng(*panel, u"materials-panel-search-"_s + nameOf(theme))).isNull());
        EXPECT_FALSE(
            QImage(test::saveWidgetPng(*planning, u"planning-documents-panel-"_s + nameOf(theme))).isNull());
    }
    EXPECT_FALSE(planning->isSearchInline());
    // The narrow card has no room for both buttons side by side: each stands whole on its line.
    for (const QString &key : {u"planning-document-add"_s, u"planning-document-folder"_s}) {
        const auto *button = planning->findChild<TirButton *>(key);
        // A button narrower than its size hint would have its label cut.
        EXPECT_GE(button->width(), button->sizeHint().width()) << key.toStdString();
    }
    const QRect add = planning->findChild<QWidget *>(u"planning-document-add"_s)->geometry();
    const QRect folder = planning->findChild<QWidget *>(u"planning-document-folder"_s)->geometry();
    // The folder button stands below the add button, and both end at the same right edge.
    EXPECT_GT(folder.top(), add.bottom());
    EXPECT_EQ(folder.right(), add.right());
    delete planning;
}

} // namespace
