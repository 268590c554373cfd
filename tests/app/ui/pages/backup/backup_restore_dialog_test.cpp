// The restore dialog on a fake restore: a check, the inventory beside the open library's, a
// restore of exactly the checked text, failures kept inside the dialog, nothing closing it while it
// is busy, a text from a file, and its pictures in every theme.
#include "base/async.h"
#include "base/errors.h"
#include "base/json.h"
#include "data/backup/note_backup.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/backup/backup_restore_dialog.h"

#include "support/builders/backup_builders.h"
#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/style_sheets.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Opens the dialog over a shown window and drives it by object names. The dialog works through the
// callbacks the fixture passes in: they read the members `current`, `restoreMs` and `restoreError`
// when called, so a test steers a dialog that is already open by changing these between clicks.
// Restores are recorded in `restored`, whatever their outcome. A click starts a check or a
// restore, settled() waits for the busy line to go, and the labels and buttons are then compared;
// the dialog's own answer arrives through `Started<bool>`.
const QString kRestoreChanged = u"A biblioteca mudou. Cancele e abra o backup novamente."_s;

class BackupRestoreDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting lives outside the fixture, so TearDown turns it off again for the tests that
        // follow.
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 860);
        window.show();
        // The window has to be on screen before a dialog opens over it: textOf(), shown() and
        // buttons() use isVisible(), which is false while an ancestor is hidden.
        QApplication::processEvents();
    }
    void TearDown() override { setReducedMotion(false); }

    /** The backup of a small library: a profile "Ana", goal "ENEM", 2 disciplines, 4 pages. */
    static QString backupText(const test::BackupLibrarySize &size = {.cards = 0})
    {
        // Kept in a named local because the encoder is given the state through a dereference and
        // the pictures and materials from the same object. The fixed date keeps the text
        // independent of the real clock.
        const test::BackupLibrary library = test::backupLibrary(size);
        return encodeNoteBackup(*library.state, library.noteImages, {}, nullptr, library.materials,
                                DateTime::utc(2026, 3, 5, 14, 7, 9));
    }

    /** Args whose restore records the text and waits `restoreMs` of fake time. */
    BackupRestoreDialogArgs args(std::optional<QString> text = std::nullopt)
    {
        // Three counts are set and the rest stay at their defaults. They differ from the backup
        // where it helps: 3 disciplines against 2 and 1 page against 4, so swapped columns would
        // fail the table check.
        return BackupRestoreDialogArgs{.current =
                                           BackupInventory{.disciplines = 3, .notePages = 1, .blocks = 2},
                                       .isCurrent = [this] { return current; },
                                       .restore = [this](QString text) -> QCoro::Task<> {
                                           // Recorded before the wait and before the failure, so
                                           // `restored` counts the restores that were started,
                                           // including one that throws afterwards.
                                           restored.append(text);
                                           // With 0 the coroutine does not wait here. With 100 it
                                           // stays suspended until the test moves the fake clock
                                           // by 100.
                                           if (restoreMs > 0)
                                               co_await delay(clock, restoreMs);
                                           // Read after the wait. A set error stays set, so later
                                           // restores fail too until a test clears it.
                                           if (restoreError)
                                               throw StateError(*restoreError);
                                       },
                                       .text = std::move(text)};
    }

    template<class T>
    T *find(const QString &key) const
    {
        // Searches the whole window, not one dialog, and gives null when the name is absent or
        // belongs to another type. Two dialogs alive at once would share their names, which is why
        // gone() exists.
        return window.findChild<T *>(key);
    }
    TirButton *button(const QString &key) const { return find<TirButton>(key); }
    QString textOf(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisible() ? label->text() : u"<none>"_s;
    }
    bool shown(const QString &key) const
    {
        const auto *w = find<QWidget>(key);
        return w && w->isVisible();
    }
    /** The visible buttons, left to right. */
    QStringList buttons() const
    {
        QStringList keys;
        // The order of the result is the order of this list, not the buttons' positions on screen.
        for (const QString &key : {u"backup-restore-cancel"_s, u"backup-restore-edit"_s,
                                   u"backup-restore-check"_s, u"backup-restore-confirm"_s}) {
            // "backup-restore-" is 15 characters long, so "backup-restore-cancel" becomes
            // "cancel".
            if (shown(key))
                keys.append(key.mid(15));
        }
        return keys;
    }
    void click(const QString &key) { QTest::mouseClick(button(key), Qt::LeftButton); }
    /** Escape where the student's focus is, or on the dialog's barrier when it is elsewhere. */
    void escape()
    {
        // Focus may be null or outside the dialog, for instance after the widget that held it was
        // disabled; the key then goes to the barrier, so a busy dialog still receives an Escape to
        // ignore.
        QWidget *route = find<QWidget>(u"dialog-barrier"_s);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && route && route->isAncestorOf(focus) ? focus : route, Qt::Key_Escape);
    }
    /** Waits until the closed dialog has gone from the window. */
    bool gone()
    {
        // processEvents() leaves deleteLater() requests pending, so the predicate delivers them
        // itself on each try.
        return test::waitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return find<QWidget>(u"backup-restore-dialog"_s) == nullptr;
        });
    }
    bool settled()
    {
        // Also true when no busy line was shown at all, so a caller still has to check what the
        // work led to.
        return test::waitFor([this] { return !shown(u"backup-restore-status"_s); });
    }

    test::FakeClock clock;
    QWidget window;
    bool current = true;
    QStringList restored;
    qint64 restoreMs = 0;
    std::optional<QString> restoreError;
};

// Walks the whole paste path: check, table, back to editing, a failed check, a good check, then
// the restore.
TEST_F(BackupRestoreDialogTest, aPastedTextIsCheckedAndExactlyTheCheckedTextIsRestored)
{
    test::Started<bool> dialog(showBackupRestoreDialog(&window, args()));
    EXPECT_EQ(textOf(u"dialog-title"_s), u"Conferir e restaurar backup"_s);
    EXPECT_EQ(textOf(u"backup-restore-prompt"_s),
              u"Cole o JSON do backup para conferir antes de restaurar."_s);
    auto *field = find<QPlainTextEdit>(u"backup-restore-text"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholderText(), u"JSON do Tirven…"_s);
    EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"check"_s}));

    const QString text = backupText();
    field->setPlainText(text);
    click(u"backup-restore-check"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOf(u"backup-restore-error"_s), u"<none>"_s);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"edit"_s, u"confirm"_s}));
    EXPECT_EQ(textOf(u"backup-restore-intro"_s), u"Confira o conteúdo que vai substituir sua biblioteca:"_s);
    // `key` is the middle part of the object names: "pages" stands for backup-restore-pages-label,
    // -current and -backup.
    struct Row {
        const char *key;
        QString label;
        QString current;
        QString backup;
    };
    // The current column comes from args(), where unset values read as "Sem nome", "Não", "Não
    // definido" or 0. The backup column comes from the library that backupText() builds.
    const std::vector<Row> rows{
        {"header", QString(), u"Atual ao abrir"_s, u"Backup"_s},
        {"profile", u"Nome do perfil"_s, u"Sem nome"_s, u"Ana"_s},
        {"photo", u"Foto do perfil"_s, u"Não"_s, u"Não"_s},
        {"goal", u"Objetivo"_s, u"Não definido"_s, u"ENEM"_s},
        {"disciplines", u"Disciplinas"_s, u"3"_s, u"2"_s},
        {"pages", u"Páginas de notas"_s, u"1"_s, u"4"_s},
        {"images", u"Imagens das notas"_s, u"0"_s, u"5"_s},
        {"materials", u"Materiais de apoio"_s, u"0"_s, u"2"_s},
        {"planning", u"Documentos do planejamento"_s, u"0"_s, u"1"_s},
        {"blocks", u"Sessões"_s, u"2"_s, u"2"_s},
        {"entries", u"Registros de estudo"_s, u"0"_s, u"3"_s},
    };
    for (const Row &row : rows) {
        const QString key = u"backup-restore-"_s + QLatin1String(row.key);
        // Read straight from the widget rather than through textOf(), so the header's empty label
        // compares as empty text whether or not it is visible. A null QString equals an empty one.
        EXPECT_EQ(find<QLabel>(key + u"-label"_s)->text(), row.label) << row.key;
        EXPECT_EQ(textOf(key + u"-current"_s), row.current) << row.key;
        EXPECT_EQ(textOf(key + u"-backup"_s), row.backup) << row.key;
    }
    EXPECT_TRUE(textOf(u"backup-restore-warning"_s).startsWith(u"Não é uma mesclagem: substitui os dados"_s));
    EXPECT_TRUE(textOf(u"backup-restore-note"_s).startsWith(u"As imagens contam arquivos únicos"_s));

    // "Editar JSON" brings the field back and takes the restore away until the text is checked.
    click(u"backup-restore-edit"_s);
    // The pointer taken before the first check still serves, so the field has to be hidden during
    // the table view and not rebuilt.
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"check"_s}));
    // One character after the closing brace makes the text invalid JSON, so the check fails
    // although the backup inside is intact.
    field->setPlainText(text + u"x"_s);
    click(u"backup-restore-check"_s);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(textOf(u"backup-restore-error"_s).startsWith(u"Não foi possível conferir o backup.\n"_s));
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"check"_s}));
    field->setPlainText(text);
    click(u"backup-restore-check"_s);
    ASSERT_TRUE(settled());
    click(u"backup-restore-confirm"_s);
    ASSERT_TRUE(test::waitFor([&] { return dialog.done(); }));
    EXPECT_TRUE(dialog.value());
    // A single entry equal to the pasted text: the variant with the added "x" was not restored,
    // and the text was not re-encoded on the way.
    EXPECT_EQ(restored, QStringList{text});
}

// Takes one dialog through a refused check, a refused restore, a failed restore and a cancel, to
// show that none of the failures ends it or leaves it unusable.
TEST_F(BackupRestoreDialogTest, failuresStayInTheDialogWhichCanBeRetriedOrCancelled)
{
    const QString text = backupText();
    test::Started<bool> dialog(showBackupRestoreDialog(&window, args()));
    auto *field = find<QPlainTextEdit>(u"backup-restore-text"_s);
    field->setPlainText(text);

    // The page that opened the dialog shows another library: neither a check nor a restore runs.
    current = false;
    click(u"backup-restore-check"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOf(u"backup-restore-error"_s), kRestoreChanged);
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"check"_s}));
    current = true;
    click(u"backup-restore-check"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOf(u"backup-restore-error"_s), u"<none>"_s);
    current = false;
    click(u"backup-restore-confirm"_s);
    // Read without settled(): the refusal has to appear within the click itself, before the
    // restore callback is reached.
    EXPECT_EQ(textOf(u"backup-restore-error"_s), kRestoreChanged);
    EXPECT_TRUE(restored.isEmpty());

    // A restore that fails shows the reason under its first line; the dialog stays open.
    current = true;
    restoreError = u"A biblioteca mudou. Abra a restauração novamente."_s;
    click(u"backup-restore-confirm"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(textOf(u"backup-restore-error"_s),
              u"Não foi possível restaurar o backup.\nA biblioteca mudou. Abra a restauração novamente."_s);
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"edit"_s, u"confirm"_s}));
    EXPECT_FALSE(dialog.done());
    // One entry, from the restore that threw. The earlier confirm with `current` false added none.
    EXPECT_EQ(restored, QStringList{text});

    // A tap outside leaves it open; "Cancelar" closes it with false.
    QTest::mouseClick(find<QWidget>(u"dialog-barrier"_s), Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a close started by the tap a chance to run, so the next check would notice it.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.done());
    click(u"backup-restore-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return dialog.done(); }));
    EXPECT_FALSE(dialog.value());
    EXPECT_EQ(restored.size(), 1);
}

TEST_F(BackupRestoreDialogTest, nothingClosesTheDialogWhileItChecksOrRestores)
{
    // A text this long is checked in a worker: the dialog is busy until it answers.
    const QString text = backupText({.materialBytes = 40'000, .cards = 0});
    // Guards the premise of the test: with a shorter text the check might finish within the click,
    // and the busy state below would not be seen.
    ASSERT_GE(text.size(), 32'768);
    test::Started<bool> dialog(showBackupRestoreDialog(&window, args()));
    find<QPlainTextEdit>(u"backup-restore-text"_s)->setPlainText(text);
    click(u"backup-restore-check"_s);
    // No events are processed between the click and these checks, so they see the state the click
    // left behind.
    EXPECT_EQ(textOf(u"backup-restore-status"_s), u"Conferindo backup…"_s);
    EXPECT_FALSE(button(u"backup-restore-cancel"_s)->isEnabled());
    EXPECT_FALSE(button(u"backup-restore-check"_s)->isEnabled());
    EXPECT_FALSE(find<QPlainTextEdit>(u"backup-restore-text"_s)->isEnabled());
    escape();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(dialog.done());
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"edit"_s, u"confirm"_s}));

    // Keeps the restore suspended on the fake clock, so its busy state lasts until advance(100)
    // below.
    restoreMs = 100;
    click(u"backup-restore-confirm"_s);
    EXPECT_EQ(textOf(u"backup-restore-status"_s), u"Restaurando…"_s);
    for (const QString &key :
         {u"backup-restore-cancel"_s, u"backup-restore-edit"_s, u"backup-restore-confirm"_s})
        EXPECT_FALSE(button(key)->isEnabled()) << key.toStdString();
    escape();
    // A second confirm while the first is running: the single entry in `restored` at the end
    // proves it started nothing.
    click(u"backup-restore-confirm"_s);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.done());
    clock.advance(100);
    ASSERT_TRUE(test::waitFor([&] { return dialog.done(); }));
    EXPECT_TRUE(dialog.value());
    EXPECT_EQ(restored, QStringList{text});
}

// With a text passed in, no click starts the check. An idle dialog closes on Escape with false,
// unlike the busy one in the test before.
TEST_F(BackupRestoreDialogTest, aTextFromAFileIsCheckedByItselfAndOffersOnlyTheRestore)
{
    const QString text = backupText();
    test::Started<bool> opened(showBackupRestoreDialog(&window, args(text)));
    EXPECT_FALSE(shown(u"backup-restore-text"_s));
    EXPECT_FALSE(shown(u"backup-restore-prompt"_s));
    ASSERT_TRUE(test::waitFor([&] { return shown(u"backup-restore-confirm"_s); }));
    EXPECT_EQ(buttons(), (QStringList{u"cancel"_s, u"confirm"_s}));
    EXPECT_EQ(textOf(u"backup-restore-profile-backup"_s), u"Ana"_s);
    escape();
    ASSERT_TRUE(test::waitFor([&] { return opened.done(); }));
    EXPECT_FALSE(opened.value());
    EXPECT_TRUE(restored.isEmpty());

    // A file that is no backup: the reason, and only "Cancelar".
    ASSERT_TRUE(gone());
    // The first dialog must be gone before this one opens, or the lookups could find its widgets.
    // "{}" parses as JSON, so the refusal concerns the content and not the syntax.
    test::Started<bool> broken(showBackupRestoreDialog(&window, args(u"{}"_s)));
    ASSERT_TRUE(test::waitFor([&] { return shown(u"backup-restore-error"_s); }));
    EXPECT_TRUE(textOf(u"backup-restore-error"_s).startsWith(u"Não foi possível conferir o backup.\n"_s));
    EXPECT_EQ(buttons(), QStringList{u"cancel"_s});
    click(u"backup-restore-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return broken.done(); }));
    EXPECT_FALSE(broken.value());
}

// Repeats paste, check and failed restore per theme, so the second picture holds the table and the
// error together.
TEST_F(BackupRestoreDialogTest, everyControlHasItsKeyAndANameAndTheDialogIsDrawnInEveryTheme)
{
    const QString text = backupText();
    for (const AppTheme theme : kAppThemes) {
        // The dialog takes the theme of the window it opens over.
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        test::Started<bool> dialog(showBackupRestoreDialog(&window, args()));
        EXPECT_FALSE(test::saveWidgetPng(window, u"backup-restore-paste-"_s + nameOf(theme)).isEmpty());
        find<QPlainTextEdit>(u"backup-restore-text"_s)->setPlainText(text);
        click(u"backup-restore-check"_s);
        ASSERT_TRUE(settled());
        restoreError = u"Imagem existente diverge do backup; nada foi substituído."_s;
        click(u"backup-restore-confirm"_s);
        ASSERT_TRUE(settled());
        // Looked up with find() and not shown(): the check button and the text field are hidden at
        // this point but still need their names.
        for (const QString &key :
             {u"backup-restore-cancel"_s, u"backup-restore-edit"_s, u"backup-restore-check"_s,
              u"backup-restore-confirm"_s, u"backup-restore-text"_s, u"backup-restore-inventory"_s}) {
            const auto *w = find<QWidget>(key);
            ASSERT_NE(w, nullptr) << key.toStdString();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << key.toStdString();
        }
        // The dialog grew with the table: in a window with room nothing scrolls.
        for (int round = 0; round < 4; ++round) {
            // A layout change can post further layout requests, so several passes run before the
            // scroll range is read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        const auto *scroll = find<QScrollArea>(u"dialog-scroll"_s);
        ASSERT_NE(scroll, nullptr);
        // A maximum of 0 means the content fits without scrolling in the 860 pixel high window.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(test::saveWidgetPng(window, u"backup-restore-inventory-"_s + nameOf(theme)).isEmpty());
        click(u"backup-restore-cancel"_s);
        ASSERT_TRUE(test::waitFor([&] { return dialog.done(); }));
        ASSERT_TRUE(gone());
        // The next theme looks up the same names, so nothing of this dialog may be left.
        EXPECT_EQ(find<QWidget>(u"backup-restore-text"_s), nullptr);
    }
}

} // namespace
