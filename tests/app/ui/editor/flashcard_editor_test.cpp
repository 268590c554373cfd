// The card editor: its places and layout, the checks of a save and their messages, saving for
// another card with pinned sides, saveIfChanged, closing with and without unsaved text, the keys
// of a side, paste (images, refusals, a side that changed meanwhile), a save over a card changed
// elsewhere, and the sidebar's review request while the editor is open on the flashcards page.
#include "ui/editor/flashcard_editor.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "data/flashcards/flashcard_store.h"
#include "data/notes/note_image_store.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/editor/note_format_toolbar.h"
#include "ui/editor/note_inline_image.h"
#include "ui/editor/note_text_field.h"
#include "ui/editor/occlusion_editor.h"
#include "ui/effects/hint_galaxy.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/flashcards/card_panel.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/shell/flashcards_page_args.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::FakeClock;
using test::TempDir;
using test::topic;

namespace {

// Runs the card editor in a real window over real controllers, with data in memory or a temporary
// folder and a clock that moves when a test advances it. A test seeds the library with start(),
// builds the editor with open(), acts through clicks, keys or the editing controllers, and lets
// settleUi() run the events before it reads widgets by object name. Members of the fixture decide
// what the clipboard and the picture picker return. Derived fixtures add the image handle, the
// picture area and the flashcards page.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Two disciplines, so that the place chooser has something to choose from even without topics.
StudyStateRef twoDisciplines()
{
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s),
                                           test::discipline(u"his"_s, u"História"_s)}});
}

// Cards made with the same group are sisters: they carry the same text with both marks, and n says
// which mark this one asks for. A library needs one call per mark to hold the whole group.
FlashcardRef clozeCard(const QString &id, const QString &group, int n)
{
    Flashcard c = *card(id, u"bio"_s);
    c.front = NoteDocument::make({NoteRun(u"A "_s), NoteRun(u"mitose"_s, NoteStyle{.cloze = 1}),
                                  NoteRun(u" e a "_s), NoteRun(u"meiose"_s, NoteStyle{.cloze = 2})});
    c.setCloze(n);
    c.setGroup(group);
    return makeRef<Flashcard>(std::move(c));
}

// A picture of 400 by 200 with masks 1 to 3, asking for `n`.
FlashcardRef maskCard(const QString &id, int n)
{
    Flashcard c = *card(id, u"bio"_s);
    c.front = occlusionFront(u"pic"_s);
    c.back = NoteDocument::plain(u"Mitocôndria"_s);
    c.setImages({makeRef<NoteImage>(NoteImage::placed(u"pic"_s, u"celula.png"_s, 400, 200))});
    // Masks are fractions of the picture, not pixels: on 400 by 200, mask 1 covers x 40 to 120 and
    // y 20 to 60.
    c.setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.2, .height = 0.2},
                CardMask{.n = 2, .left = 0.4, .top = 0.4, .width = 0.2, .height = 0.2},
                CardMask{.n = 3, .left = 0.7, .top = 0.7, .width = 0.2, .height = 0.2}});
    c.setMask(n);
    c.setGroup(u"gm"_s);
    return makeRef<Flashcard>(std::move(c));
}

// The bytes are a real PNG of the stated size, so that the record's width and height agree with
// what a decoder finds.
ImportedNoteImage pictureImport(const QString &name = u"celula.png"_s)
{
    return ImportedNoteImage{.bytes = png(400, 200), .width = 400, .height = 200, .name = name};
}

// Each test starts with reduced motion and a loaded library but no window; it calls open() or
// makeWindow() when its settings are in place. A test that needs several windows deletes the old
// one and clears the pointer itself, and TearDown() deletes the last.
class FlashcardEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        start();
    }
    void TearDown() override
    {
        // The window goes first because the editor inside it holds plain pointers to study and
        // cards. Then study lets go of cards, which is declared later and so is destroyed earlier.
        delete window;
        window = nullptr;
        settleUi();
        if (study)
            study->setFlashcards(nullptr);
        setReducedMotion(wasReduced);
    }

    // Biologia with topic Células > Mitose and cards a1 (Biologia), m1 (Mitose); História: h1.
    void start(StudyStateRef state = twoDisciplines(), std::optional<FlashcardLibrary> library = std::nullopt)
    {
        // The old study controller still points to the old cards, which are about to be replaced;
        // the link is cut before either goes.
        if (study)
            study->setFlashcards(nullptr);
        study = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .images = &images}, std::move(state), clock);
        // Without a library argument the three default cards are used, which is why tests compare
        // the card count with 3. Creation dates and answers take their time from the same fake
        // clock.
        cards = std::make_unique<FlashcardController>(
            std::make_shared<MemoryFlashcardStore>(makeRef<FlashcardLibrary>(library.value_or(test::library(
                {topic(u"cel"_s, u"bio"_s, u"Células"_s), topic(u"mit"_s, u"bio"_s, u"Mitose"_s, u"cel"_s)},
                {card(u"a1"_s, u"bio"_s), card(u"m1"_s, u"bio"_s, u"mit"_s), card(u"h1"_s, u"his"_s)})))),
            clock, [this] { return clock.now(); });
        // Loaded before the study controller sees it, so that no widget starts from an unread
        // library.
        test::syncWait(cards->load());
        study->setFlashcards(cards.get());
    }

    void makeWindow(int width)
    {
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        new QVBoxLayout(window);
        window->layout()->setContentsMargins(0, 0, 0, 0);
        // Belongs to the window and goes with it, so host is valid just as long as window is.
        host = new TirNoticeHost(window, clock);
        window->resize(width, 900);
    }

    // Builds a window and an editor in it, then shows both. A null card means a new one. The
    // window pointer is overwritten, so an earlier window has to be deleted before this is called
    // again. Members such as glass and textScale are read here, and changing them later has no
    // effect on an open editor.
    void open(FlashcardRef edited = {}, CardScope scope = {u"bio"_s, std::nullopt}, int width = 1000,
              bool embedded = false)
    {
        makeWindow(width);
        editor = new FlashcardEditor(FlashcardEditorArgs{
            .study = study.get(),
            .cards = cards.get(),
            .scope = std::move(scope),
            .card = std::move(edited),
            .onClose = [this] { ++closes; },
            .glass = glass,
            .readClipboard = [this] { return readClipboard(this); },
            .pickImage = [this] { return pickImage(this); },
            .embedded = embedded,
            .textScale = textScale,
        });
        window->layout()->addWidget(editor);
        window->show();
        // Without an active window setFocus() would not give a field the keyboard focus, and the
        // checks of hasFocus() would fail.
        QApplication::setActiveWindow(window);
        settleUi();
    }

    // A static coroutine with the fixture as a parameter: parameters are kept in the coroutine's
    // frame, while the captures of a lambda would live in the closure and not in the frame.
    static QCoro::Task<NoteClipboardContent> readClipboard(FlashcardEditorTest *test)
    {
        ++test->clipboardReads;
        // The wait runs on the fake clock, so a paste stays pending until the test advances it by
        // this many milliseconds. With 0 there is no wait at all.
        if (test->clipboardDelay > 0)
            co_await delay(test->clock, test->clipboardDelay);
        // The two failures differ for the user: the message of a FormatError is shown as it is,
        // while another error gives the general notice about pasting. If both are set, this one
        // wins.
        if (test->clipboardError)
            throw FormatError(*test->clipboardError);
        if (test->clipboardFails)
            throw FileSystemError(u"Falha."_s, QString());
        co_return test->clipboard;
    }

    // Works like readClipboard() but without a delay. An empty optional is what the picker returns
    // when the user cancels.
    static QCoro::Task<std::optional<ImportedNoteImage>> pickImage(FlashcardEditorTest *test)
    {
        ++test->picks;
        if (test->pickError)
            throw FormatError(*test->pickError);
        if (test->pickFails)
            throw FileSystemError(u"Falha."_s, QString());
        co_return test->picked;
    }

    // Advancing by 0 fires timers that are already due without moving time. Deferred deletions are
    // sent explicitly, since processEvents() does not deliver them here, and a removed widget
    // would still be found by name. Several rounds are run because handling one event can post the
    // next.
    void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            clock.advance(0);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Null when no widget of this name and type exists; callers use that to tell a widget that was
    // not built from one that is hidden, which shown() reports as false for both.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        QWidget *w = find(key);
        return w && w->isVisible();
    }
    QString text(const QString &key) const
    {
        if (auto *label = find<QLabel>(key))
            return label->text();
        if (auto *button = find<QAbstractButton>(key))
            return button->text();
        return u"<none>"_s;
    }
    // A hidden error label counts as no error, whatever text it may still hold.
    QString errorText() const
    {
        return shown(u"card-editor-error"_s) ? text(u"card-editor-error"_s) : u"<none>"_s;
    }
    /** The notice on screen, then sent away so that the next one can show. */
    QString takeNotice()
    {
        // The message is copied before the notice is hidden. The clock then passes the fade by 10
        // ms, so the host is free for the next notice when this returns.
        const QString message = host->current() ? host->current()->message() : u"<none>"_s;
        if (host->current()) {
            host->hideCurrent();
            clock.advance(TirNoticeHost::kFadeMs + 10);
            settleUi();
        }
        return message;
    }
    // Sends a real mouse click, so a disabled button does nothing. The ASSERT leaves this helper
    // and not the test, so a missing button is reported and the test goes on.
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }
    NoteTextField *field(const QString &key) const { return find<NoteTextField>(key); }
    // Types through the widget at its present caret, so key handling and input rules take part;
    // write() goes round them.
    void type(const QString &key, const QString &typed)
    {
        NoteTextField *f = field(key);
        ASSERT_NE(f, nullptr) << key.toStdString();
        f->setFocus();
        QTest::keyClicks(f, typed);
        settleUi();
    }
    // Ctrl is the default modifier because most shortcuts under test use it; plain keys have to
    // pass Qt::NoModifier.
    void key(const QString &fieldKey, int k, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        NoteTextField *f = field(fieldKey);
        ASSERT_NE(f, nullptr) << fieldKey.toStdString();
        f->setFocus();
        QTest::keyClick(f, Qt::Key(k), mods);
        settleUi();
    }
    // Replaces the whole text through the editing controller with the caret at the end and no
    // composition open. This is quicker than typing and works for any length, such as the 20,000
    // characters of the limit tests.
    static void write(NoteEditingController &side, const QString &text)
    {
        side.setValue(NoteTextValue{.text = text, .selection = {text.size(), text.size()}, .composing = {}});
    }
    [[nodiscard]] qsizetype cardCount() const { return cards->library()->cards.size(); }
    // New cards are added at the end of the list, so this is the one saved last. The library must
    // not be empty.
    [[nodiscard]] FlashcardRef lastCard() const { return cards->library()->cards.last(); }
    /** The confirmation dialog's button, answered. */
    void answer(bool discard)
    {
        // Both buttons exist only while the dialog is open, so calling this without a dialog fails
        // at the check below.
        auto *button = find<QAbstractButton>(discard ? u"confirm-ok"_s : u"confirm-cancel"_s);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }

    bool wasReduced = false;
    // The folder, the image store, the clock and the repository come before the controllers that
    // use them, so they are created earlier and destroyed later.
    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> study;
    std::unique_ptr<FlashcardController> cards;
    QWidget *window = nullptr;
    TirNoticeHost *host = nullptr;
    FlashcardEditor *editor = nullptr;
    int closes = 0;
    NoteClipboardContent clipboard;
    // Milliseconds of the fake clock that a clipboard read waits before it answers or fails.
    qint64 clipboardDelay = 0;
    std::optional<QString> clipboardError;
    bool clipboardFails = false;
    int clipboardReads = 0;
    qreal textScale = 1;
    bool glass = false;
    // What the picker returns; left empty it acts as a cancelled dialog.
    std::optional<ImportedNoteImage> picked;
    std::optional<QString> pickError;
    bool pickFails = false;
    int picks = 0;
};

// --- places and layout

TEST_F(FlashcardEditorTest, thePlaceChooserListsDisciplinesAndNestedTopicsOnlyWhenThereIsAChoice)
{
    // One discipline and no topics leave a single place, so the chooser has no purpose and stays
    // out of sight.
    start(makeRef<StudyState>(StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s)}}),
          test::library({}, {}));
    open();
    EXPECT_FALSE(shown(u"card-editor-topic"_s));
    delete window;
    window = nullptr;

    start();
    open(nullptr, CardScope{u"bio"_s, u"mit"_s});
    ASSERT_TRUE(shown(u"card-editor-topic"_s));
    // Topics follow their discipline, each with its full path, so two topics of the same name in
    // different places can be told apart. The order matters below, where an entry is picked by its
    // index.
    const QStringList expected{u"Biologia"_s, u"Biologia > Células"_s, u"Biologia > Células > Mitose"_s,
                               u"História"_s};
    QStringList labels;
    for (const auto &entry : editor->places())
        labels.append(entry.second);
    EXPECT_EQ(labels, expected);
    // activated is a signal. Emitting it with index 3 acts as a user's choice of the fourth entry,
    // História, without opening the list.
    auto *chooser = find<QComboBox>(u"card-editor-topic"_s);
    EXPECT_EQ(chooser->currentText(), u"Biologia > Células > Mitose"_s);
    EXPECT_FALSE(editor->isDirty());
    // Choosing a place marks the editor changed and is where the card goes.
    chooser->activated(3);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(editor->place(), (CardScope{u"his"_s, std::nullopt}));
}

// The chooser fills its box in the heading: 320 px when wide, at most half the width when narrow,
// so a place's name shows instead of a sliver of it.
TEST_F(FlashcardEditorTest, thePlaceChooserTakesTheRoomOfItsBox)
{
    struct Case {
        int width;
        int least;
        int most;
    };
    // At 1000 px the box has its full 320 px, so both bounds are the same. At 700 px half the
    // width is 350, and 200 is the least at which a name is still readable.
    for (const Case &c : {Case{1000, 320, 320}, Case{700, 200, 350}}) {
        start();
        open(nullptr, CardScope{u"bio"_s, u"mit"_s}, c.width);
        editor->resize(c.width, 800);
        settleUi();
        ASSERT_TRUE(shown(u"card-editor-topic"_s)) << c.width;
        const int shownWidth = find(u"card-editor-topic"_s)->width();
        EXPECT_GE(shownWidth, c.least) << c.width;
        EXPECT_LE(shownWidth, c.most) << c.width;
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, anExistingClozeCardShowsItsModeFixedAndNoNewCardTools)
{
    // Both sisters are in the library, since a cloze card is edited as a group; c1 asks for mark 1
    // and c2 for mark 2.
    start(twoDisciplines(),
          test::library({}, {clozeCard(u"c1"_s, u"g"_s, 1), clozeCard(u"c2"_s, u"g"_s, 2)}));
    open(cards->cardById(u"c1"_s));
    EXPECT_EQ(editor->mode(), CardMode::cloze);
    auto *mode = find<TirButton>(u"card-editor-mode"_s);
    EXPECT_EQ(mode->text(), u"Palavras"_s);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(mode->toolTip(), u"O modo não muda depois de criado"_s);
    EXPECT_TRUE(shown(u"card-editor-cloze"_s));
    EXPECT_FALSE(shown(u"card-editor-pin-front"_s));
    // The button for saving and going on is not built for an existing card, so the lookup itself
    // gives null. The pin above is checked by visibility.
    EXPECT_EQ(find(u"card-editor-save-next"_s), nullptr);
    EXPECT_EQ(find<QLabel>(u"card-editor-title"_s)->text(), u"Editar card"_s);
    QStringList labels;
    // The labels carry no object name here, so they are found by text. Sorting makes the check
    // independent of the order in which Qt lists the children.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible() && (label->text() == u"TEXTO"_s || label->text() == u"EXTRA"_s))
            labels.append(label->text());
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{u"EXTRA"_s, u"TEXTO"_s}));
}

// Panel and StudySideCard carry no meta-object of their own: found by their C++ type.
template<class T>
QList<T *> widgetsOfType(const QWidget *root, Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    QList<T *> found;
    for (QWidget *child : root->findChildren<QWidget *>(QString(), options)) {
        // findChildren() by type relies on a meta-object, so each widget is tested with
        // dynamic_cast instead.
        if (auto *typed = dynamic_cast<T *>(child))
            found.append(typed);
    }
    return found;
}

// With the cards-glass preference the editor stands on the glass side card over the wallpaper;
// without it on the plain panel. The card manager's side editor has neither.
TEST_F(FlashcardEditorTest, theCardsGlassPreferenceChoosesTheGlassCardOrThePlainPanel)
{
    for (const bool withGlass : {true, false}) {
        SCOPED_TRACE(withGlass ? "glass" : "plain");
        glass = withGlass;
        open();
        const QList<StudySideCard *> cardsAround = widgetsOfType<StudySideCard>(editor);
        // Direct children are enough for the panel that holds the whole editor; a panel deeper
        // inside would be a part of the content and must not be counted.
        const QList<Panel *> panels = widgetsOfType<Panel>(editor, Qt::FindDirectChildrenOnly);
        NoteTextField *front = field(u"card-editor-front"_s);
        ASSERT_NE(front, nullptr);
        if (withGlass) {
            ASSERT_EQ(cardsAround.size(), 1);
            EXPECT_TRUE(cardsAround.first()->args().glass);
            // The card must hold the fields and not merely exist beside them.
            EXPECT_TRUE(cardsAround.first()->isAncestorOf(front));
            EXPECT_NE(editor->findChild<QWidget *>(u"side-card-glass"_s), nullptr);
            EXPECT_TRUE(panels.isEmpty());
        } else {
            EXPECT_TRUE(cardsAround.isEmpty());
            ASSERT_EQ(panels.size(), 1);
            EXPECT_TRUE(panels.first()->isAncestorOf(front));
        }
        delete window;
        window = nullptr;
    }
    // The preference stays on for this last case, so it is the embedded flag alone that takes the
    // frame away.
    glass = true;
    open(cards->cardById(u"a1"_s), {u"bio"_s, std::nullopt}, 600, true);
    EXPECT_TRUE(widgetsOfType<StudySideCard>(editor).isEmpty());
    EXPECT_TRUE(widgetsOfType<Panel>(editor, Qt::FindDirectChildrenOnly).isEmpty());
}

// The hint's label line starts with the review's galaxy, small and dim, in every mode and for new
// and existing cards alike; the other sides have none.
TEST_F(FlashcardEditorTest, theHintLabelIsPrecededByASmallDimGalaxy)
{
    struct Case {
        const char *name;
        FlashcardRef card;
    };
    // One card for each mode in the same library, so that the loop needs no restart between its
    // cases.
    start(twoDisciplines(),
          test::library({}, {card(u"a1"_s, u"bio"_s), clozeCard(u"c1"_s, u"g"_s, 1), maskCard(u"k1"_s, 1)}));
    for (const Case &c :
         {Case{"new card", nullptr}, Case{"normal card", cards->cardById(u"a1"_s)},
          Case{"cloze card", cards->cardById(u"c1"_s)}, Case{"mask card", cards->cardById(u"k1"_s)}}) {
        SCOPED_TRACE(c.name);
        open(c.card);
        const QList<HintGalaxy *> galaxies = editor->findChildren<HintGalaxy *>();
        ASSERT_EQ(galaxies.size(), 1);
        HintGalaxy *galaxy = galaxies.first();
        EXPECT_TRUE(galaxy->isVisible());
        // Off, at value 0 and in the muted colour: the picture marks the line and does not show a
        // hint as opened.
        EXPECT_FALSE(galaxy->on());
        EXPECT_EQ(galaxy->value(), 0.0);
        EXPECT_EQ(galaxy->iconSize(), 20.0);
        EXPECT_EQ(galaxy->size(), QSize(28, 20));
        EXPECT_EQ(galaxy->tint(), QColor::fromRgba(TirColors::muted));

        // Hidden labels are skipped, because the same word may belong to a part of the editor that
        // is not in use.
        QLabel *label = nullptr;
        for (QLabel *l : editor->findChildren<QLabel *>()) {
            if (l->isVisible() && l->text() == u"DICA"_s)
                label = l;
        }
        ASSERT_NE(label, nullptr);
        NoteTextField *hint = field(u"card-editor-hint"_s);
        ASSERT_NE(hint, nullptr);
        // Both rectangles are brought into the window's coordinates, since the two widgets may
        // have different parents.
        const QRect picture(galaxy->mapTo(window, QPoint()), galaxy->size());
        const QRect words(label->mapTo(window, QPoint()), label->size());
        EXPECT_LE(picture.right(), words.left()) << "the galaxy comes before the label";
        EXPECT_GE(picture.right(), words.left() - 12) << "the galaxy stands next to the label";
        // The centres may differ by one pixel, which rounding of odd and even heights can cause.
        EXPECT_LE(std::abs(picture.center().y() - words.center().y()), 1) << "one line";
        EXPECT_LT(picture.bottom(), hint->mapTo(window, QPoint()).y()) << "above the hint's box";
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, theWidthDecidesTheDenseToolsAndTheImageWidth)
{
    struct Case {
        int width;
        bool embedded;
        bool wide;
        qreal imageWidth;
    };
    // The dense tools end at 760 px, or at 420 px when embedded, and each limit is tried one pixel
    // below and at it. The image width is the editor's width less 64: 759 gives 695 and 419 gives
    // 355. For 2000 the result would be 1936, so the cap of 1000 applies.
    for (const Case &c :
         {Case{759, false, false, 695}, Case{760, false, true, 696}, Case{419, true, false, 355},
          Case{420, true, true, 356}, Case{2000, false, true, 1000}}) {
        open(nullptr, {u"bio"_s, std::nullopt}, c.width, c.embedded);
        // The window's layout gives the editor its own size, so the width under test is set on the
        // editor itself.
        editor->resize(c.width, 800);
        settleUi();
        EXPECT_EQ(editor->isWide(), c.wide) << c.width;
        EXPECT_DOUBLE_EQ(editor->imageWidth(), c.imageWidth) << c.width;
        delete window;
        window = nullptr;
    }
}

// The fields scroll over the editor's panel: neither the scrolled page nor the view paints a box
// of the window's colour behind them.
TEST_F(FlashcardEditorTest, theFieldsStandOnThePanelWithoutABoxBehindThem)
{
    open(nullptr, {u"bio"_s, std::nullopt}, 900, false);
    auto *scroll = window->findChild<QScrollArea *>(u"card-editor-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    // Two widgets can paint here, the page and the viewport, and a fill on either one would hide
    // the panel.
    EXPECT_FALSE(scroll->widget()->autoFillBackground()) << "the fields' page paints a box";
    EXPECT_FALSE(scroll->viewport()->autoFillBackground()) << "the view paints a box";
}

TEST_F(FlashcardEditorTest, theToolbarsMenusFollowTheTextScale)
{
    // A symbol's cell is 44 px at scale 1, so at 1.5 it has to be 66 px.
    for (const auto &[scale, cell] : {std::pair{1.0, 44}, std::pair{1.5, 66}}) {
        textScale = scale;
        open();
        auto *symbolsTool = find<QAbstractButton>(u"note-symbols"_s);
        ASSERT_NE(symbolsTool, nullptr);
        symbolsTool->click();
        settleUi();
        auto *toolbar = find<NoteFormatToolbar>(u"card-editor-toolbar"_s);
        ASSERT_NE(toolbar, nullptr);
        // The menu is taken from the toolbar because it is a popup and has to be searched on its
        // own.
        QMenu *menu = toolbar->openMenu();
        ASSERT_NE(menu, nullptr) << scale;
        auto *sum = menu->findChild<QAbstractButton *>(u"note-symbol-∑"_s);
        ASSERT_NE(sum, nullptr) << scale;
        EXPECT_EQ(sum->size(), QSize(cell, cell)) << scale;
        // Closed before the window is deleted, so that no popup is open when its owner goes.
        menu->hide();
        settleUi();
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, sideImagesShowAtTheirWidthWithinTheFieldAndAMissingRecordIsSaid)
{
    struct Case {
        int editorWidth;
        bool embedded;
        int pixelWidth, pixelHeight, displayWidth;
        qreal shown;
    };
    // The room is the editor's width less 64, at most 1000 and at most 640 high; 120 at least.
    const QList<Case> cases{
        {1000, false, 1200, 600, 400, 400},   {419, true, 1200, 600, 400, 355},
        {1400, false, 1600, 800, 1000, 1000}, {1400, false, 400, 1000, 600, 256},
        {1000, false, 1200, 600, 120, 120},   {1000, false, 1200, 600, 60, 120},
    };
    for (const Case &c : cases) {
        open(nullptr, {u"bio"_s, std::nullopt}, c.editorWidth, c.embedded);
        editor->resize(c.editorWidth, 800);
        settleUi();
        NoteImage record = NoteImage::placed(u"i"_s, u"i.png"_s, c.pixelWidth, c.pixelHeight);
        record.displayWidth = c.displayWidth;
        // The limits apply in turn. For 400 by 1000 pixels wanted at 600, a height of 640 allows
        // 640 * 400 / 1000 = 256. At an editor width of 419 the room is 355, which cuts the wanted
        // 400. A wanted width of 60 is raised to 120.
        EXPECT_DOUBLE_EQ(editor->shownImageWidth(record), c.shown) << c.editorWidth << " " << c.displayWidth;
        delete window;
        window = nullptr;
    }

    Flashcard withGone = *card(u"g1"_s, u"bio"_s);
    // The back refers to an image that has no record on the card. The editor must show a note in
    // its place.
    withGone.back = NoteDocument::make({NoteRun(u"ver "_s), NoteRun::ofImage(u"gone"_s)});
    start(twoDisciplines(), test::library({}, {makeRef<Flashcard>(std::move(withGone))}));
    open(cards->cardById(u"g1"_s));
    auto *missing = find<QLabel>(u"card-image-missing-gone"_s);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), u"[Imagem indisponível]"_s);
    // The reference itself stays in the text: opening the card must not drop it silently.
    EXPECT_EQ(editor->back().document()->imageIds(), QStringList{u"gone"_s});
}

TEST_F(FlashcardEditorTest, theToolRowWrapsSoThatTheModeToolsAndTheFooterStayInSight)
{
    // The editor's width beside the sidebar of a 1280 px window, and in a narrow one.
    for (const int width : {930, 640}) {
        open(nullptr, {u"bio"_s, std::nullopt}, width);
        // Cloze mode puts one more tool in the row, which makes the wrapping harder.
        editor->setMode(CardMode::cloze);
        settleUi();
        EXPECT_EQ(window->width(), width);
        // The row must wrap and not scroll, so the scroll area does not exist at all.
        EXPECT_EQ(find(u"note-format-scroll"_s), nullptr) << width;
        for (const QString &key :
             {u"card-editor-mode"_s, u"card-editor-cloze"_s, u"note-formulas"_s, u"card-editor-save"_s}) {
            QWidget *w = find(key);
            ASSERT_NE(w, nullptr) << key.toStdString();
            EXPECT_TRUE(w->isVisible()) << key.toStdString() << " " << width;
            // Visible is not enough, since a widget can be visible and still lie outside the
            // window; its rectangle has to fit inside.
            const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(box)) << key.toStdString() << " " << width;
        }
        delete window;
        window = nullptr;
    }
}

// --- checks of a save

TEST_F(FlashcardEditorTest, aSaveIsRefusedWithTheFirstFailedChecksMessageAndChangesNothing)
{
    struct Case {
        const char *name;
        CardMode mode;
        QString front;
        qsizetype backLength;
        QString message;
    };
    // Two rows test duplicates. Case and extra spaces do not count, so "  frente   M1 " meets card
    // m1, although m1 is in Biologia and the editor is in História. The message names the topic
    // path when the other card has one. 20,001 is one more than a side may hold.
    const QList<Case> cases{
        {"blank front", CardMode::normal, u"  \n \n "_s, 0, u"Escreva algo na frente do card."_s},
        {"blank cloze text", CardMode::cloze, u" "_s, 0, u"Escreva o texto do card."_s},
        {"cloze without marks", CardMode::cloze, u"Texto sem lacuna"_s, 0,
         u"Marque ao menos uma lacuna: selecione as palavras e use Lacuna."_s},
        {"back too long", CardMode::normal, u"Pergunta"_s, 20'001, u"Este card é longo demais."_s},
        {"same front in another discipline's topic", CardMode::normal, u"  frente   M1 "_s, 0,
         u"Já existe um card com esta frente, em Células > Mitose."_s},
        {"same front outside any topic", CardMode::normal, u"FRENTE H1"_s, 0,
         u"Já existe um card com esta frente."_s},
    };
    for (const Case &c : cases) {
        open(nullptr, {u"his"_s, std::nullopt});
        // The mode is set before the text, because leaving cloze mode removes marks and each case
        // should start from its own text.
        editor->setMode(c.mode);
        write(editor->front(), c.front);
        write(editor->back(), QString(c.backLength, u'x'));
        // The library is replaced as a whole on a change, so comparing the references shows
        // whether anything was written.
        const FlashcardLibraryRef before = cards->library();
        click(u"card-editor-save"_s);
        EXPECT_EQ(errorText(), c.message) << c.name;
        EXPECT_EQ(cards->library(), before) << c.name;
        EXPECT_EQ(closes, 0) << c.name;
        EXPECT_EQ(editor->front().text(), c.front) << c.name;
        // The message goes with the next edit.
        write(editor->hint(), u"d"_s);
        EXPECT_EQ(errorText(), u"<none>"_s) << c.name;
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, aBackOf20000UnitsAndAFrontOfOnlyAnImageSave)
{
    open();
    write(editor->front(), u"Pergunta"_s);
    // Exactly at the limit, the counterpart of the 20,001 refused above.
    write(editor->back(), QString(20'000, u'x'));
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lastCard()->back->text().size(), 20'000);

    closes = 0;
    delete window;
    window = nullptr;
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(8, 6), .width = 8, .height = 6, .name = u"a.png"_s}};
    open();
    // The side gets an image and no words, which must not count as blank.
    key(u"card-editor-front"_s, Qt::Key_V);
    // The image store works in real time and not on the fake clock, so the end of the paste has to
    // be waited for.
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    click(u"card-editor-save"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lastCard()->front->imageIds().size(), 1);
    EXPECT_EQ(lastCard()->images().size(), 1);
}

TEST_F(FlashcardEditorTest, editingACardNeverReportsItselfOrItsClozeSistersAsDuplicates)
{
    start(twoDisciplines(),
          test::library(
              {}, {card(u"n1"_s, u"bio"_s), clozeCard(u"c1"_s, u"g"_s, 1), clozeCard(u"c2"_s, u"g"_s, 2)}));
    open(cards->cardById(u"n1"_s));
    // The front is left alone: it equals the stored front of n1 itself, which the duplicate check
    // has to skip.
    write(editor->back(), u"Outro verso"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(cards->cardById(u"n1"_s)->back->text(), u"Outro verso"_s);
    delete window;
    window = nullptr;

    closes = 0;
    open(cards->cardById(u"c1"_s));
    write(editor->hint(), u"Dica"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(closes, 1);
    // The edit was made on c1, yet c2 has the hint as well: a save writes the shared sides to the
    // whole group.
    EXPECT_EQ(cards->cardById(u"c2"_s)->hint()->text(), u"Dica"_s);
}

TEST_F(FlashcardEditorTest, aClozeTextWithoutMarksSavesAsANormalCardAfterSwitchingModes)
{
    open();
    editor->setMode(CardMode::cloze);
    write(editor->front(), u"A mitose"_s);
    // Characters 2 to 8 of "A mitose" are the word "mitose".
    editor->front().setSelection({2, 8});
    editor->markCloze();
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    // Back to normal mode: the marks go in one undo step.
    editor->setMode(CardMode::normal);
    EXPECT_TRUE(clozeNumbers(*editor->front().document()).isEmpty());
    editor->front().undo();
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    // Brings back the state without marks, which the save below needs.
    editor->front().redo();
    const qsizetype before = cardCount();
    click(u"card-editor-save"_s);
    EXPECT_EQ(cardCount(), before + 1);
    // No mark is left, so the text is saved as one plain card.
    EXPECT_FALSE(lastCard()->cloze());
}

// --- another card, pins, the footer

TEST_F(FlashcardEditorTest, saveAndNextKeepsPinnedSidesCountsTheCardsAndTurnsCancelIntoClose)
{
    open();
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Cancelar"_s);
    editor->setMode(CardMode::cloze);
    write(editor->front(), u"um dois tres"_s);
    // The ranges are "um", "dois" and "tres". Each call to markCloze() starts a new number, so the
    // text holds marks 1 to 3 and yields three cards.
    for (const auto &[from, to] : {std::pair{0, 2}, std::pair{3, 7}, std::pair{8, 12}}) {
        editor->front().setSelection({from, to});
        editor->markCloze();
    }
    write(editor->back(), u"verso"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(closes, 0);
    // Counts cards and not saves: one save of three marks gives 3, and the plain card further down
    // makes it 4.
    EXPECT_EQ(editor->created(), 3);
    EXPECT_EQ(text(u"card-editor-added"_s), u"3 cards criados"_s);
    // Nothing is unsaved now, so the button closes and has nothing to cancel. New text turns it
    // back into Cancelar.
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Fechar"_s);
    EXPECT_EQ(editor->front().text(), QString());
    EXPECT_EQ(editor->back().text(), QString());
    EXPECT_EQ(editor->active(), &editor->front());

    // Pinned front: it stays, back and hint empty, the caret goes to the back.
    editor->setMode(CardMode::normal);
    click(u"card-editor-pin-front"_s);
    EXPECT_TRUE(editor->isPinned(editor->front()));
    write(editor->front(), u"Fixa"_s);
    write(editor->back(), u"Um"_s);
    write(editor->hint(), u"Dica"_s);
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Cancelar"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(editor->created(), 4);
    EXPECT_EQ(editor->front().text(), u"Fixa"_s);
    EXPECT_EQ(editor->back().text(), QString());
    EXPECT_EQ(editor->hint().text(), QString());
    // The front is already filled by the pin, so the next thing to write is the back.
    EXPECT_EQ(editor->active(), &editor->back());
    EXPECT_TRUE(field(u"card-editor-back"_s)->hasFocus());
    // The same front again is a duplicate of the card just made.
    write(editor->back(), u"Dois"_s);
    // The pinned front "Fixa" is still there, so this save meets the card made by the one before.
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(errorText(), u"Já existe um card com esta frente."_s);
}

// --- saveIfChanged and closing

TEST_F(FlashcardEditorTest, saveIfChangedSavesOnlyWhatChangedAndReportsARefusal)
{
    open(cards->cardById(u"a1"_s), {}, 600, true);
    const FlashcardLibraryRef before = cards->library();
    // True means that the caller may go on. With no change it is true without a write and without
    // a call to onClose.
    EXPECT_TRUE(editor->saveIfChanged());
    EXPECT_EQ(cards->library(), before);
    EXPECT_EQ(closes, 0);

    write(editor->front(), QString());
    // False asks the caller to stay: the text is still in the editor and the error says why.
    EXPECT_FALSE(editor->saveIfChanged());
    EXPECT_EQ(errorText(), u"Escreva algo na frente do card."_s);
    EXPECT_EQ(cards->library(), before);

    write(editor->front(), u"Nova frente"_s);
    EXPECT_TRUE(editor->saveIfChanged());
    // A save that did write calls onClose, which the unchanged case above did not.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"a1"_s)->front->text(), u"Nova frente"_s);
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Descartar"_s);
}

TEST_F(FlashcardEditorTest, closingWithUnsavedTextAsksAndCancelKeepsEverything)
{
    open();
    // Nothing written: Escape closes at once.
    key(u"card-editor-front"_s, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);

    closes = 0;
    // Typed through the widget, so that Escape meets the same state as after real input.
    type(u"card-editor-front"_s, u"abc"_s);
    EXPECT_TRUE(editor->isDirty());
    key(u"card-editor-front"_s, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_NE(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(text(u"dialog-title"_s), u"Descartar o card?"_s);
    EXPECT_EQ(text(u"confirm-ok"_s), u"Descartar"_s);
    answer(false);
    EXPECT_EQ(closes, 0);
    // Answering no must leave both the text and the unsaved state as they were.
    EXPECT_EQ(editor->front().text(), u"abc"_s);
    EXPECT_TRUE(editor->isDirty());

    click(u"card-editor-cancel"_s);
    answer(true);
    EXPECT_EQ(closes, 1);
    // The three default cards: the draft was thrown away and not saved on the way out.
    EXPECT_EQ(cardCount(), 3);
}

TEST_F(FlashcardEditorTest, anExistingCardAsksAboutItsChangesAndAClosedAfterSaveNextDoesNotAsk)
{
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"x"_s);
    click(u"card-editor-close"_s);
    EXPECT_EQ(text(u"dialog-title"_s), u"Descartar as mudanças?"_s);
    answer(true);
    EXPECT_EQ(closes, 1);
    // The stored back is untouched, so the discarded text did not reach the library.
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Verso a1"_s);
    delete window;
    window = nullptr;

    closes = 0;
    open();
    write(editor->front(), u"Nova"_s);
    // The save empties the fields, and empty fields are not unsaved text, so the close that
    // follows asks nothing.
    click(u"card-editor-save-next"_s);
    click(u"card-editor-cancel"_s);
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(closes, 1);
}

// --- keys

TEST_F(FlashcardEditorTest, ctrlEnterSavesForAnotherOrClosesAndCtrlSIsNotAKeyOfTheEditor)
{
    open();
    type(u"card-editor-front"_s, u"Pergunta"_s);
    // Ctrl+S must neither save a card nor put a letter into the text.
    key(u"card-editor-front"_s, Qt::Key_S);
    EXPECT_EQ(cardCount(), 3);
    EXPECT_EQ(editor->front().text(), u"Pergunta"_s);
    // For a new card this acts like the button for the next card: it saves, counts and stays open.
    key(u"card-editor-front"_s, Qt::Key_Return);
    EXPECT_EQ(cardCount(), 4);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->created(), 1);
    delete window;
    window = nullptr;

    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Novo verso"_s);
    // For an existing card the same shortcut saves and closes. The Enter of the number pad and an
    // extra Shift are accepted too.
    key(u"card-editor-back"_s, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Novo verso"_s);
}

TEST_F(FlashcardEditorTest, theClozeKeyAnswersOutsideClozeModeAndOnTheOtherSides)
{
    open();
    key(u"card-editor-front"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(takeNotice(), u"Escolha o modo Omissão de palavras para marcar lacunas."_s);
    editor->setMode(CardMode::cloze);
    // The cloze key on a side that cannot hold marks explains itself and moves the focus to the
    // text, where the next try can work.
    key(u"card-editor-hint"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(takeNotice(), u"As lacunas ficam no texto do card."_s);
    EXPECT_TRUE(field(u"card-editor-front"_s)->hasFocus());
    type(u"card-editor-front"_s, u"Uma "_s);
    // Selects "Uma" without the space, so the mark gets number 1 as the first in an empty text.
    editor->front().setSelection({0, 3});
    key(u"card-editor-front"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    // Bold and undo on this side only.
    editor->front().setSelection({0, 3});
    key(u"card-editor-front"_s, Qt::Key_B);
    EXPECT_TRUE(editor->front().document()->styleAt(1).bold);
    // Undo takes back the bold step and leaves the earlier mark step in place.
    key(u"card-editor-front"_s, Qt::Key_Z);
    EXPECT_FALSE(editor->front().document()->styleAt(1).bold);
}

// --- tools

TEST_F(FlashcardEditorTest, aToolAppliesToTheTextItOpenedOnAndRefusesOnceThatTextChanged)
{
    open();
    write(editor->back(), u"um dois"_s);
    editor->setActive(&editor->back());
    editor->back().setSelection({0, 2});
    // Keeps the side, its text and its selection as they are at this moment. A tool with a menu or
    // a dialog needs this, since the caret may move before the user has chosen.
    editor->captureTool();
    // The caret moves meanwhile: the tool still acts on what it was opened on.
    editor->back().setSelection({7, 7});
    // The kept selection, "um", is put back before the tool runs, so character 1 turns bold and
    // character 5, in "dois", does not.
    editor->applyTool([this] { editor->active()->toggle(u"bold"); });
    EXPECT_TRUE(editor->back().document()->styleAt(1).bold);
    EXPECT_FALSE(editor->back().document()->styleAt(5).bold);

    editor->captureTool();
    // The kept offsets no longer fit this text, so the tool is refused and the document must
    // remain the very same object.
    write(editor->back(), u"um dois tres"_s);
    const NoteDocumentRef before = editor->back().document();
    editor->applyTool([this] { editor->active()->toggle(u"italic"); });
    EXPECT_EQ(takeNotice(), u"O card mudou. Abra a ferramenta novamente."_s);
    EXPECT_EQ(editor->back().document(), before);
}

TEST_F(FlashcardEditorTest, theFormulaToolsWaitForAnInputMethodAndTheEraserClearsTheSelectionInOneStep)
{
    open();
    // The composing range from 1 to 2 is what an input method leaves while a character is
    // unfinished. Inserting there would break into its text.
    editor->front().setValue(NoteTextValue{.text = u"ab"_s, .selection = {2, 2}, .composing = {1, 2}});
    editor->captureTool();
    (void)editor->insertMath(NoteMathKind::fraction);
    EXPECT_EQ(takeNotice(), u"Conclua a digitação antes de inserir uma expressão."_s);
    // The refusal comes before the dialog opens, so the user does not fill in a formula that
    // cannot be inserted.
    EXPECT_EQ(find(u"math-dialog"_s), nullptr);
    editor->captureTool();
    (void)editor->insertFormula();
    EXPECT_EQ(takeNotice(), u"Conclua a digitação antes de inserir uma fórmula."_s);

    write(editor->front(), u"negrito"_s);
    editor->front().setSelection({0, 7});
    editor->front().toggle(u"bold");
    ASSERT_TRUE(editor->front().document()->styleAt(3).bold);
    // With a selection present, switching the eraser on clears it at once, as a single undo step.
    editor->toggleEraser();
    EXPECT_TRUE(editor->isErasing());
    EXPECT_FALSE(editor->front().document()->styleAt(3).bold);
    editor->front().undo();
    EXPECT_TRUE(editor->front().document()->styleAt(3).bold);
}

TEST_F(FlashcardEditorTest, aDoubleClickOnAFormulaReopensItAndTheResultReplacesIt)
{
    open();
    write(editor->back(), u"ab"_s);
    editor->back().setSelection(NoteTextSelection::caret(1));
    // A formula takes one character in the text, U+FFFC, so it sits at index 1 between "a" and
    // "b". The first value is what the dialog shows in its upper box.
    editor->back().insertMath(NoteMath{NoteMathKind::superscript, u"e"_s, u"x"_s});
    // The other side is made active, so that the test can see the double click bring the back side
    // forward.
    editor->setActive(&editor->front());
    settleUi();
    ASSERT_EQ(editor->back().text(), u"a\uFFFCb"_s);
    NoteTextField *f = field(u"card-editor-back"_s);
    ASSERT_NE(f, nullptr);
    // The caret places before and after the formula frame it, and the middle between them is a
    // point that is surely on it.
    QTextCursor cursor(f->document());
    cursor.setPosition(1);
    const QRect before = f->cursorRect(cursor);
    cursor.setPosition(2);
    const QRect after = f->cursorRect(cursor);
    // Guards the test itself: if the formula had no width, the click would not land on it.
    ASSERT_GT(after.left(), before.left());
    QTest::mouseDClick(f->viewport(), Qt::LeftButton, {},
                       QPoint((before.left() + after.left()) / 2, before.center().y()));
    settleUi();
    ASSERT_NE(find(u"math-dialog"_s), nullptr);
    EXPECT_EQ(editor->active(), &editor->back());
    auto *top = find<QLineEdit>(u"math-top"_s);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), u"e"_s);
    top->setText(u"z"_s);
    click(u"math-apply"_s);
    EXPECT_EQ(editor->back().text(), u"a\uFFFCb"_s);
    // The lower value "x" is kept while the upper one changes, and the text still has one mark:
    // replaced and not added.
    EXPECT_EQ(editor->back().document()->mathAt(1), (NoteMath{NoteMathKind::superscript, u"z"_s, u"x"_s}));
    // A double click on plain text is the field's own: it opens nothing.
    cursor.setPosition(0);
    QTest::mouseDClick(f->viewport(), Qt::LeftButton, {}, f->cursorRect(cursor).center() + QPoint(2, 0));
    settleUi();
    EXPECT_EQ(find(u"math-dialog"_s), nullptr);
}

TEST_F(FlashcardEditorTest, oneEraserDragOverFormattedWordsIsOneUndoStepAndLeavesACaret)
{
    open();
    write(editor->front(), u"um dois tres"_s);
    editor->front().setSelection({0, 12});
    editor->front().toggle(u"bold");
    // Only a caret is left, because switching the eraser on clears a selection at once and there
    // would be nothing to drag over.
    editor->front().setSelection(NoteTextSelection::caret(12));
    editor->toggleEraser();
    ASSERT_TRUE(editor->front().document()->styleAt(5).bold);
    NoteTextField *f = field(u"card-editor-front"_s);
    ASSERT_NE(f, nullptr);
    QTextCursor cursor(f->document());
    cursor.setPosition(0);
    const QPointF from = f->cursorRect(cursor).center() + QPointF(1, 0);
    cursor.setPosition(12);
    const QPointF to = f->cursorRect(cursor).center() + QPointF(2, 0);
    // Events are built by hand so that a move carries the held left button in its button state,
    // while its own button is Qt::NoButton. The global position goes with them.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, f->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(f->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The stroke begins with the press. Until the release the changes are gathered, which is what
    // makes one undo step of them.
    EXPECT_TRUE(editor->isStroking());
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    settleUi();
    EXPECT_FALSE(editor->isStroking());
    // The first character, one in the middle and the last of the twelve, so the whole length was
    // covered.
    for (const qsizetype at : {0, 5, 11})
        EXPECT_FALSE(editor->front().document()->styleAt(at).bold) << at;
    const NoteTextSelection after = editor->front().selection();
    // A drag would normally leave a selection; after a stroke base and extent must meet where it
    // ended.
    EXPECT_EQ(after.base, after.extent);
    EXPECT_EQ(after.extent, 12);
    // The whole stroke is one step.
    editor->front().undo();
    for (const qsizetype at : {0, 5, 11})
        EXPECT_TRUE(editor->front().document()->styleAt(at).bold) << at;
    // With the eraser off a drag selects and clears nothing.
    editor->toggleEraser();
    // The same drag as before with the eraser off, to show that it was the eraser that cleared the
    // bold.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(editor->isStroking());
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(editor->front().document()->styleAt(5).bold);
}

// --- paste

TEST_F(FlashcardEditorTest, anImagePastedIntoASideIsStoredAndShown)
{
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(10, 4), .width = 10, .height = 4, .name = u"foto.png"_s}};
    open();
    type(u"card-editor-back"_s, u"ab"_s);
    // Shift+Insert is the other paste shortcut; most tests here use Ctrl+V.
    key(u"card-editor-back"_s, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    const QStringList ids = editor->back().document()->imageIds();
    ASSERT_EQ(ids.size(), 1);
    // The image goes in at the caret as one U+FFFC after the typed letters.
    EXPECT_EQ(editor->back().text(), u"ab\uFFFC"_s);
    // The bytes are stored when the paste ends and not with the card, so they can be read before
    // the save.
    EXPECT_FALSE(test::syncWait(images.read(ids.first())).isEmpty());
    write(editor->front(), u"Pergunta"_s);
    click(u"card-editor-save"_s);
    ASSERT_EQ(lastCard()->images().size(), 1);
    // The saved card has the record under the same id as the run in its text, which is how the
    // picture is found again.
    EXPECT_EQ(lastCard()->images().first()->id, ids.first());
    EXPECT_EQ(lastCard()->images().first()->name, u"foto.png"_s);
}

TEST_F(FlashcardEditorTest, aBadOrStalePasteShowsItsMessageAndInsertsNothing)
{
    struct Case {
        const char *name;
        NoteClipboardContent content;
        std::optional<QString> formatError;
        bool fails;
        bool typeMeanwhile;
        QString notice;
    };
    // A paste that brings nothing but U+FFFC is dropped without a notice: the marks mean nothing
    // without their images, and no text is left after them. The last row types into the side while
    // the clipboard read is still waiting.
    const QList<Case> cases{
        {"image without pixels", {}, u"Imagem sem pixels."_s, false, false, u"Imagem sem pixels."_s},
        {"other failure", {}, std::nullopt, true, false, u"Não foi possível colar."_s},
        {"document with images",
         {.image = {},
          .document = NoteDocument::make({NoteRun::ofImage(u"x1"_s)}),
          .imageFragment = {},
          .text = {}},
         std::nullopt,
         false,
         false,
         u"Transferência de texto com imagens ainda não disponível."_s},
        {"only object marks",
         {.image = {}, .document = {}, .imageFragment = {}, .text = u"\uFFFC\uFFFC"_s},
         std::nullopt,
         false,
         false,
         u"<none>"_s},
        {"typed into meanwhile",
         {.image = {}, .document = {}, .imageFragment = {}, .text = u"colado"_s},
         std::nullopt,
         false,
         true,
         u"O card mudou. Cole novamente."_s},
    };
    for (const Case &c : cases) {
        clipboard = c.content;
        clipboardError = c.formatError;
        clipboardFails = c.fails;
        // The wait is needed just for the row that types meanwhile; the others get their answer at
        // once.
        clipboardDelay = c.typeMeanwhile ? 50 : 0;
        open();
        type(u"card-editor-front"_s, u"ab"_s);
        const NoteDocumentRef before = editor->front().document();
        key(u"card-editor-front"_s, Qt::Key_V);
        if (c.typeMeanwhile) {
            type(u"card-editor-front"_s, u"c"_s);
            // Ends the clipboard's wait. The read began with "ab" and now finds "abc", so the
            // paste is refused.
            clock.advance(50);
            settleUi();
        }
        ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); })) << c.name;
        EXPECT_EQ(takeNotice(), c.notice) << c.name;
        EXPECT_EQ(editor->front().text(), c.typeMeanwhile ? u"abc"_s : u"ab"_s) << c.name;
        if (!c.typeMeanwhile) {
            // Where nothing was typed the document must be the same object, which also rules out
            // an empty undo step.
            EXPECT_EQ(editor->front().document(), before) << c.name;
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, anImageStoredAfterTheSideChangedIsNotInserted)
{
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(6, 6), .width = 6, .height = 6, .name = u"a.png"_s}};
    open();
    type(u"card-editor-front"_s, u"ab"_s);
    // The paste reads the clipboard at once and then waits for the image store's workers; "c" is
    // typed before any event runs, so before the store can answer, however quick its workers are.
    NoteTextField *front = field(u"card-editor-front"_s);
    QTest::keyClick(front, Qt::Key_V, Qt::ControlModifier);
    // Shows that the key was taken as a paste and that the result is still to come, which the rest
    // of the test depends on.
    ASSERT_TRUE(editor->isBusy()) << "the paste waits for the store";
    QTest::keyClicks(front, u"c"_s);
    ASSERT_EQ(editor->front().text(), u"abc"_s);
    // The refusal is shown after the store's answer has been handled, not with it. The workers
    // take their time on a loaded machine: the wait ends when the paste does.
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy() && host->current() != nullptr; }, 60'000));
    EXPECT_EQ(editor->front().text(), u"abc"_s);
    EXPECT_TRUE(editor->front().document()->imageIds().isEmpty());
    EXPECT_EQ(takeNotice(), u"O card mudou. Cole novamente."_s);
}

// --- images inside the sides

class SideImageTest : public FlashcardEditorTest {
protected:
    // Card r1: its back is "Veja " and image `id` (`width` by `height` pixels, shown at
    // `displayWidth`), whose bytes are stored.
    void openWithImage(int width, int height, int displayWidth, const QString &id = u"pic"_s)
    {
        NoteImage record = NoteImage::placed(id, u"foto.png"_s, width, height);
        record.displayWidth = displayWidth;
        Flashcard c = *card(u"r1"_s, u"bio"_s);
        c.back = NoteDocument::make({NoteRun(u"Veja "_s), NoteRun::ofImage(id)});
        c.setImages({makeRef<NoteImage>(std::move(record))});
        start(twoDisciplines(), test::library({}, {makeRef<Flashcard>(std::move(c))}));
        // Written after start() and before open(): the image widget reads its bytes from the store
        // as soon as the editor shows it.
        test::syncWait(images.write(id, png(width, height)));
        open(cards->cardById(u"r1"_s));
        findImage(id);
    }
    // Also called again after the image has left the text and come back, since the widget is then
    // a new one and the old pointers no longer hold.
    void findImage(const QString &id)
    {
        image = find<NoteInlineImage>(u"card-image-"_s + id);
        ASSERT_NE(image, nullptr);
        // The picture is read and decoded in the background, in real time.
        ASSERT_TRUE(test::waitFor([&] { return image->isLoaded(); }));
        handle = find(u"card-image-resize-"_s + id);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(handle->parent(), image);
    }
    /** Presses the handle and moves it by `by`; released unless `hold`. */
    void dragHandle(QPoint by, bool hold = false)
    {
        // Positions are relative to the handle, which moves along with the corner while the image
        // changes size.
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + by);
        if (!hold)
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
        settleUi();
    }
    // Reads the card in the library and not the editor's copy, so it changes with a save and not
    // with a drag.
    [[nodiscard]] int storedWidth() const { return cards->cardById(u"r1"_s)->images().first()->displayWidth; }

    NoteInlineImage *image = nullptr;
    QWidget *handle = nullptr;
};

TEST_F(SideImageTest, aCornerDragOrAnArrowResizesTheImageAndTheSaveStoresItsWidth)
{
    openWithImage(800, 400, 500);
    EXPECT_EQ(image->size(), QSize(500, 250));
    EXPECT_EQ(image->failureText(), QString());
    EXPECT_EQ(handle->accessibleName(), u"Redimensionar imagem"_s);

    // The corner follows the pointer along the diagonal; only the end of the drag counts.
    dragHandle({40, 20}, true);
    // 40 right and 20 down lie on the diagonal of 500 by 250, so the image becomes 540 by 270.
    EXPECT_DOUBLE_EQ(image->shownWidth(), 540);
    EXPECT_FALSE(editor->isDirty());
    // The handle has followed the corner, so its own centre is now where the pointer is; releasing
    // there adds nothing to the drag.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
    settleUi();
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(image->size(), QSize(540, 270));
    // One arrow key is a step of 20: 540 becomes 560.
    QTest::keyClick(handle, Qt::Key_Right);
    settleUi();
    EXPECT_DOUBLE_EQ(image->shownWidth(), 560);

    // Escape during a drag puts the image back at its width; nothing is stored.
    handle->setFocus();
    dragHandle({200, 0}, true);
    EXPECT_GT(image->shownWidth(), 560);
    QTest::keyClick(handle, Qt::Key_Escape);
    // The button comes up after Escape has ended the drag, and this late release must not apply
    // the old distance.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(200, 0));
    settleUi();
    EXPECT_DOUBLE_EQ(image->shownWidth(), 560);

    // The record outlives its run in the text: removed and brought back by undo, the image keeps
    // the new width.
    editor->back().setValue(NoteTextValue{.text = u"Veja "_s, .selection = {5, 5}, .composing = {}});
    settleUi();
    EXPECT_EQ(find<NoteInlineImage>(u"card-image-pic"_s), nullptr);
    key(u"card-editor-back"_s, Qt::Key_Z);
    ASSERT_EQ(editor->back().document()->imageIds(), QStringList{u"pic"_s});
    // Undo has built a new image widget, so image and handle are looked up again.
    findImage(u"pic"_s);
    EXPECT_DOUBLE_EQ(image->shownWidth(), 560);

    // The new width is still the editor's own; the library has 500 until the save.
    EXPECT_EQ(storedWidth(), 500);
    click(u"card-editor-save"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(storedWidth(), 560);
    EXPECT_EQ(cards->cardById(u"r1"_s)->back->imageIds(), QStringList{u"pic"_s});
}

TEST_F(SideImageTest, keysTheHandleDoesNotUseLeaveTheTextBehindItAlone)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // All of these would edit the text if they reached it. A key event that a widget does not
    // accept goes on to its parent, so the handle has to take them.
    const QList<Case> cases{
        {"a letter", Qt::Key_X, Qt::NoModifier},          {"a capital", Qt::Key_X, Qt::ShiftModifier},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier}, {"Delete", Qt::Key_Delete, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},       {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    openWithImage(800, 400, 500);
    const QString before = editor->back().text();
    ASSERT_FALSE(before.isEmpty());
    for (const Case &c : cases) {
        // The focus is given back in each round, so that a case does not depend on where the one
        // before left it.
        handle->setFocus();
        ASSERT_TRUE(handle->hasFocus()) << c.name;
        QTest::keyClick(handle, c.key, c.modifiers);
        settleUi();
        EXPECT_EQ(editor->back().text(), before) << c.name;
        EXPECT_EQ(editor->back().document()->imageIds(), QStringList{u"pic"_s}) << c.name;
        EXPECT_FALSE(editor->isDirty()) << c.name;
    }
    // A letter held down repeats without reaching the text either.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u"x"_s, true);
    QApplication::sendEvent(handle, &repeated);
    settleUi();
    EXPECT_EQ(editor->back().text(), before);
    // The arrows still step the width.
    QTest::keyClick(handle, Qt::Key_Right);
    settleUi();
    // From the 500 it was opened with: one step of 20, and nothing was added by the keys before.
    EXPECT_DOUBLE_EQ(image->shownWidth(), 520);
}

TEST_F(SideImageTest, aDragStopsAtTheLimitsOfTheImageAndOfItsField)
{
    struct Case {
        const char *name;
        int width, height, displayWidth;
        QPoint by;
        int stored; ///< 0: the field's room
    };
    // The tall picture, 400 by 1600, may be 640 high, which allows a width of 640 * 400 / 1600 =
    // 160. In the last row 0 means that the limit depends on the layout and is read from the
    // image.
    const QList<Case> cases{
        {"a tall picture stops 640 px high", 400, 1600, 140, {400, 400}, 160},
        {"never under 120", 800, 400, 300, {-600, -600}, 120},
        {"a wide picture stops at the field's room", 1600, 800, 500, {2000, 0}, 0},
    };
    for (const Case &c : cases) {
        // The index in the list makes the id, so each case stores its picture under a name of its
        // own.
        openWithImage(c.width, c.height, c.displayWidth, u"pic-"_s + QString::number(&c - cases.data()));
        dragHandle(c.by);
        const QWidget *room = image->parentWidget();
        if (c.stored == 0) {
            EXPECT_LE(image->maximum(), editor->imageWidth()) << c.name;
            EXPECT_LE(image->width(), room->width()) << c.name;
        }
        // Widths are stored as whole pixels, so a limit with a fraction is rounded before it is
        // compared.
        const int expected = c.stored == 0 ? int(std::lround(image->maximum())) : c.stored;
        EXPECT_DOUBLE_EQ(image->shownWidth(), expected) << c.name;
        click(u"card-editor-save"_s);
        EXPECT_EQ(storedWidth(), expected) << c.name;
        delete window;
        window = nullptr;
    }
}

TEST_F(SideImageTest, anImagePastedIntoANewCardStaysInsideItsFieldAsItGrows)
{
    // A new card leaves less room beside the pins than the editor's image width.
    clipboard = NoteClipboardContent{
        .image =
            ImportedNoteImage{.bytes = png(1600, 800), .width = 1600, .height = 800, .name = u"mapa.png"_s}};
    open();
    write(editor->front(), u"Onde?"_s);
    key(u"card-editor-back"_s, Qt::Key_V);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    const QStringList ids = editor->back().document()->imageIds();
    ASSERT_EQ(ids.size(), 1);
    findImage(ids.first());
    const qreal first = image->shownWidth();
    handle->setFocus();
    // Forty steps of 20 ask for 800 px more, enough to run into the limit and push against it.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(handle, Qt::Key_Right);
    settleUi();
    EXPECT_GT(image->shownWidth(), first);
    EXPECT_DOUBLE_EQ(image->shownWidth(), image->maximum());
    EXPECT_LE(image->geometry().right(), image->parentWidget()->width());
    // The pins take some of the row, so the room is smaller than the width the editor computes
    // from its own size.
    EXPECT_LT(image->maximum(), editor->imageWidth());
    click(u"card-editor-save"_s);
    ASSERT_EQ(lastCard()->images().size(), 1);
    EXPECT_EQ(lastCard()->images().first()->displayWidth, int(std::lround(image->maximum())));
}

// --- image masks

class PictureAreaTest : public FlashcardEditorTest {
protected:
    /** A new card in image mode. */
    void openImageMode()
    {
        open();
        editor->setMode(CardMode::image);
        settleUi();
    }
    // Sends the key to the part that is on screen: the drawing control once there is a picture,
    // the empty area before. Both have to answer the same shortcuts.
    void pressInPictureArea(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QWidget *target = editor->occlusion() && editor->occlusion()->isVisible()
            ? editor->occlusion()
            : find(u"card-occlusion-empty"_s);
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(k), mods);
        settleUi();
    }
    // Needs image mode. It waits until the paste has ended and the picture is there, so the caller
    // can set masks at once. It adds one step to the mask history.
    void takePicture()
    {
        clipboard = NoteClipboardContent{.image = pictureImport()};
        pressInPictureArea(Qt::Key_V);
        ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy() && editor->picture(); }));
        settleUi();
    }
    /** Drags on the drawing control's canvas from one pixel to another. */
    void drawOnCanvas(QPointF from, QPointF to)
    {
        auto *canvas = find(u"card-occlusion-canvas"_s);
        ASSERT_NE(canvas, nullptr);
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        settleUi();
    }
    // The cards of the library that ask for a mask, in library order; other cards are left out.
    [[nodiscard]] QList<FlashcardRef> maskCards() const
    {
        QList<FlashcardRef> out;
        for (const FlashcardRef &c : cards->library()->cards) {
            if (c->mask())
                out.append(c);
        }
        return out;
    }
};

TEST_F(PictureAreaTest, aPastedPictureShowsWithoutMasksAndUndoGoesBackToTheEmptyArea)
{
    openImageMode();
    ASSERT_TRUE(shown(u"card-occlusion-empty"_s));
    // The area takes the focus by itself, so that Ctrl+V works without a click first.
    EXPECT_TRUE(find(u"card-occlusion-empty"_s)->hasFocus());
    EXPECT_EQ(text(u"card-occlusion-pick"_s), u"Escolher imagem"_s);
    EXPECT_FALSE(shown(u"card-editor-front"_s));

    takePicture();
    ASSERT_TRUE(editor->picture());
    EXPECT_EQ(editor->picture()->name, u"celula.png"_s);
    EXPECT_FALSE(test::syncWait(images.read(editor->picture()->id)).isEmpty());
    // A new picture brings no masks; the hint text in place of a count tells the user to draw.
    EXPECT_TRUE(editor->masks().isEmpty());
    EXPECT_TRUE(shown(u"card-occlusion-editor"_s));
    EXPECT_TRUE(editor->occlusion()->hasFocus());
    EXPECT_FALSE(shown(u"card-occlusion-empty"_s));
    EXPECT_EQ(text(u"card-occlusion-count"_s), u"Arraste sobre a imagem para cobrir uma parte."_s);
    EXPECT_FALSE(shown(u"card-occlusion-remove"_s));
    EXPECT_TRUE(shown(u"card-occlusion-replace"_s));
    EXPECT_TRUE(editor->isDirty());

    // Taking a picture is a step in the history too, so undo leads back to the state without one.
    pressInPictureArea(Qt::Key_Z);
    EXPECT_FALSE(editor->picture());
    EXPECT_TRUE(shown(u"card-occlusion-empty"_s));
    EXPECT_FALSE(shown(u"card-occlusion-editor"_s));
}

TEST_F(PictureAreaTest, aPictureThatCannotBeTakenSaysWhyAndChangesNothing)
{
    struct Case {
        const char *name;
        bool paste;
        NoteClipboardContent clipboard;
        std::optional<ImportedNoteImage> picked;
        std::optional<QString> formatError;
        bool fails;
        QString notice;
    };
    // Text and an empty clipboard give the same advice to copy an image. A cancelled choice says
    // nothing, because the user meant it.
    const QList<Case> cases{
        {"text on the clipboard",
         true,
         {.image = {}, .document = {}, .imageFragment = {}, .text = u"x"_s},
         std::nullopt,
         std::nullopt,
         false,
         u"Copie uma imagem para colar aqui."_s},
        {"empty clipboard",
         true,
         {},
         std::nullopt,
         std::nullopt,
         false,
         u"Copie uma imagem para colar aqui."_s},
        {"bad clipboard image",
         true,
         {},
         std::nullopt,
         u"Imagem sem pixels."_s,
         false,
         u"Imagem sem pixels."_s},
        {"clipboard failure", true, {}, std::nullopt, std::nullopt, true, u"Não foi possível colar."_s},
        {"pick cancelled", false, {}, std::nullopt, std::nullopt, false, u"<none>"_s},
        {"bad picked file",
         false,
         {},
         std::nullopt,
         u"Formato de imagem não suportado."_s,
         false,
         u"Formato de imagem não suportado."_s},
        {"pick failure", false, {}, std::nullopt, std::nullopt, true, u"Não foi possível abrir a imagem."_s},
    };
    for (const Case &c : cases) {
        clipboard = c.clipboard;
        // The one error of a row is sent to the clipboard or to the picker, and the other is
        // reset, so nothing is left over from the row before.
        clipboardError = c.paste ? c.formatError : std::nullopt;
        clipboardFails = c.paste && c.fails;
        picked = c.picked;
        pickError = c.paste ? std::nullopt : c.formatError;
        pickFails = !c.paste && c.fails;
        openImageMode();
        if (c.paste)
            pressInPictureArea(Qt::Key_V);
        else
            click(u"card-occlusion-pick"_s);
        ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); })) << c.name;
        EXPECT_EQ(takeNotice(), c.notice) << c.name;
        EXPECT_FALSE(editor->picture()) << c.name;
        // A failed attempt leaves no step behind, or Ctrl+Z would seem to do nothing.
        EXPECT_EQ(editor->maskUndoSteps(), 0) << c.name;
        // The button is usable again, so the user can try another file.
        EXPECT_TRUE(find(u"card-occlusion-pick"_s)->isEnabled()) << c.name;
        delete window;
        window = nullptr;
    }
}

TEST_F(PictureAreaTest, threeDrawnMasksAreCountedAndSaveAsThreeCardsOfOneGroup)
{
    picked = pictureImport(u"mapa.png"_s);
    openImageMode();
    click(u"card-occlusion-pick"_s);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy() && editor->picture(); }));
    settleUi();
    EXPECT_EQ(picks, 1);
    auto *canvas = find(u"card-occlusion-canvas"_s);
    ASSERT_NE(canvas, nullptr);
    // The canvas has the picture's own size here, so canvas pixels and picture pixels are the same
    // in the drags below.
    ASSERT_EQ(canvas->size(), QSize(400, 200));
    drawOnCanvas({20, 20}, {100, 80});
    EXPECT_EQ(text(u"card-occlusion-count"_s), u"1 parte coberta · 1 card"_s);
    EXPECT_TRUE(shown(u"card-occlusion-remove"_s));
    drawOnCanvas({150, 20}, {250, 80});
    drawOnCanvas({300, 100}, {380, 180});
    EXPECT_EQ(text(u"card-occlusion-count"_s), u"3 partes cobertas · 3 cards"_s);
    EXPECT_EQ(editor->masks().size(), 3);
    write(editor->back(), u"Legenda"_s);
    const qsizetype before = cardCount();
    click(u"card-editor-save"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(errorText(), u"<none>"_s);
    // One card per mask is made from the single save.
    ASSERT_EQ(cardCount(), before + 3);
    const QList<FlashcardRef> made = maskCards();
    ASSERT_EQ(made.size(), 3);
    QList<int> asked;
    for (const FlashcardRef &c : made) {
        asked.append(*c->mask());
        // Each card holds all three masks and the common group; the mask it asks for is what sets
        // them apart.
        EXPECT_EQ(c->group(), made.first()->group());
        EXPECT_EQ(c->masks().size(), 3);
        EXPECT_EQ(c->back->plainText(), u"Legenda"_s);
        ASSERT_EQ(c->front->imageIds().size(), 1);
        EXPECT_EQ(c->image(c->front->imageIds().first())->name, u"mapa.png"_s);
    }
    // The cards stand in the order in which the masks were drawn.
    EXPECT_EQ(asked, (QList<int>{1, 2, 3}));
}

TEST_F(PictureAreaTest, aSaveWithoutPictureOrWithOnlyThinMasksIsRefused)
{
    openImageMode();
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Escolha uma imagem."_s);
    takePicture();
    // A change of the masks clears the message.
    EXPECT_EQ(errorText(), u"<none>"_s);
    // Either side under 0.01 of the picture makes a mask too thin: the first is 0.005 wide, the
    // second 0.009 high. Both are ignored, which leaves none.
    editor->setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.005, .height = 0.5},
                      CardMask{.n = 2, .left = 0.5, .top = 0.1, .width = 0.3, .height = 0.009}});
    const qsizetype before = cardCount();
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Cubra ao menos uma parte da imagem: arraste sobre ela."_s);
    EXPECT_TRUE(editor->occlusion()->hasFocus());
    EXPECT_EQ(cardCount(), before);
    EXPECT_EQ(closes, 0);
    // A back over the limit, once a mask is usable.
    editor->setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.01, .height = 0.01}});
    write(editor->back(), QString(FlashcardEditor::kMaxSideLength + 1, u'a'));
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Este card é longo demais."_s);
    // At the limit itself the save goes through; one character more was refused above.
    write(editor->back(), QString(FlashcardEditor::kMaxSideLength, u'a'));
    click(u"card-editor-save"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cardCount(), before + 1);
}

TEST_F(PictureAreaTest, saveAndNextKeepsAPinnedBackAndClearsThePictureForTheNext)
{
    openImageMode();
    takePicture();
    editor->setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.2, .height = 0.2},
                      CardMask{.n = 2, .left = 0.5, .top = 0.5, .width = 0.2, .height = 0.2}});
    // Pinned before the text is written: the pin belongs to the side and not to its present text.
    click(u"card-editor-pin-back"_s);
    write(editor->back(), u"Fica"_s);
    write(editor->hint(), u"Some"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(maskCards().size(), 2);
    EXPECT_EQ(editor->created(), 2);
    EXPECT_EQ(text(u"card-editor-added"_s), u"2 cards criados"_s);
    EXPECT_EQ(editor->back().text(), u"Fica"_s);
    EXPECT_EQ(editor->hint().text(), QString());
    EXPECT_FALSE(editor->picture());
    EXPECT_TRUE(editor->masks().isEmpty());
    // The history goes with the picture, or undo would bring back masks of cards that are already
    // saved.
    EXPECT_EQ(editor->maskUndoSteps(), 0);
    // The pinned text alone does not count as unsaved, although the back is not empty.
    EXPECT_FALSE(editor->isDirty());
    EXPECT_TRUE(shown(u"card-occlusion-empty"_s));
    EXPECT_TRUE(find(u"card-occlusion-empty"_s)->hasFocus());
    // Ctrl+Z has nothing left to undo.
    pressInPictureArea(Qt::Key_Z);
    EXPECT_FALSE(editor->picture());
}

TEST_F(PictureAreaTest, aDragUnderWayWhenThePictureGoesAwayLeavesNothingOnTheNextPicture)
{
    struct Case {
        const char *name;
        bool latePaste; ///< else a save for the next card with Ctrl+Enter
    };
    for (const Case &c :
         {Case{"a paste ends during the drag", true}, Case{"saved for the next card", false}}) {
        openImageMode();
        takePicture();
        editor->setMasks({CardMask{.n = 1, .left = 0.5, .top = 0.5, .width = 0.2, .height = 0.2}});
        auto *canvas = find(u"card-occlusion-canvas"_s);
        ASSERT_NE(canvas, nullptr);
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        };
        clipboard = NoteClipboardContent{.image = pictureImport(u"segunda.png"_s)};
        // Keeps the paste waiting on the fake clock, so that the drag can begin before the second
        // picture arrives.
        clipboardDelay = 50;
        if (c.latePaste)
            pressInPictureArea(Qt::Key_V);
        // The button goes down on the first picture and a mask takes shape.
        send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::LeftButton);
        // Makes sure that a mask is really being drawn; without a draft the rest would prove
        // nothing.
        ASSERT_TRUE(editor->occlusion()->draft()) << c.name;
        const qsizetype undoBefore = editor->maskUndoSteps();
        if (c.latePaste) {
            // The first paste was started before the drag and ends now, with the button still
            // down.
            clock.advance(50);
            ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); })) << c.name;
            settleUi();
            ASSERT_EQ(editor->picture()->name, u"segunda.png"_s) << c.name;
        } else {
            // The save works during the drag and stores the one finished mask, hence one card; the
            // draft is not part of it.
            pressInPictureArea(Qt::Key_Return);
            ASSERT_EQ(editor->created(), 1) << c.name;
            ASSERT_FALSE(editor->picture()) << c.name;
            pressInPictureArea(Qt::Key_V);
            clock.advance(50);
            ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy() && editor->picture(); })) << c.name;
            settleUi();
        }
        EXPECT_FALSE(editor->occlusion()->draft()) << c.name;
        EXPECT_EQ(text(u"card-occlusion-count"_s), u"Arraste sobre a imagem para cobrir uma parte."_s)
            << c.name;
        const qsizetype undoAfterPicture = editor->maskUndoSteps();
        // A late paste adds one step to the existing history. After a save the history was
        // emptied, so the new picture is its first step.
        EXPECT_EQ(undoAfterPicture, c.latePaste ? undoBefore + 1 : 1) << c.name;
        // The button comes up over the new picture: no mask of the old one lands on it.
        send(QEvent::MouseButtonRelease, {120, 90}, Qt::LeftButton, Qt::NoButton);
        // The release is what would normally turn a draft into a mask, so the checks come after
        // it.
        settleUi();
        EXPECT_TRUE(editor->masks().isEmpty()) << c.name;
        EXPECT_EQ(editor->maskUndoSteps(), undoAfterPicture) << c.name;
        delete window;
        window = nullptr;
        clipboardDelay = 0;
    }
}

TEST_F(PictureAreaTest, theUndoHistoryKeepsTheLastHundredChanges)
{
    openImageMode();
    takePicture();
    ASSERT_EQ(editor->maskUndoSteps(), 1);
    // The left edge differs each time, so each call is a real change. With the picture that makes
    // 102 steps, two more than the history keeps.
    for (int i = 0; i < 101; ++i)
        editor->setMasks({CardMask{.n = 1, .left = 0.001 * i, .top = 0, .width = 0.2, .height = 0.2}});
    EXPECT_EQ(editor->maskUndoSteps(), FlashcardEditor::kMaskHistory);
    for (int i = 0; i < 100; ++i)
        editor->undoMasks();
    EXPECT_EQ(editor->maskUndoSteps(), 0);
    // The oldest steps (no picture, then the bare picture) were dropped: the first kept one is
    // the first mask.
    ASSERT_TRUE(editor->picture());
    ASSERT_EQ(editor->masks().size(), 1);
    // The value from the first round of the loop, where i was 0.
    EXPECT_DOUBLE_EQ(editor->masks().first().left, 0.0);
    // With an empty history undo does nothing, so the mask stays.
    editor->undoMasks();
    EXPECT_EQ(editor->masks().size(), 1);
}

TEST_F(PictureAreaTest, removeMaskTakesTheSelectedMaskOrAsksToPickOne)
{
    openImageMode();
    takePicture();
    editor->setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.2, .height = 0.2},
                      CardMask{.n = 2, .left = 0.5, .top = 0.5, .width = 0.2, .height = 0.2}});
    // Masks set by code are not selected, so the button has no target and asks for one.
    click(u"card-occlusion-remove"_s);
    EXPECT_EQ(takeNotice(), u"Clique numa máscara para escolher qual remover."_s);
    EXPECT_EQ(editor->masks().size(), 2);
    // Mask 2 covers x 200 to 280 and y 100 to 140 on the canvas, so the press at 220, 120 falls
    // inside it.
    drawOnCanvas({220, 120}, {260, 150}); // moves mask 2 and selects it
    click(u"card-occlusion-remove"_s);
    ASSERT_EQ(editor->masks().size(), 1);
    EXPECT_EQ(editor->masks().first().n, 1);
    EXPECT_EQ(takeNotice(), u"<none>"_s);
    // The keys of the drawing control and of the picture area: Delete removes, Ctrl+Z puts back.
    drawOnCanvas({60, 30}, {80, 50});
    pressInPictureArea(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(editor->masks().isEmpty());
    pressInPictureArea(Qt::Key_Z);
    EXPECT_EQ(editor->masks().size(), 1);
    // A new mask takes one more than the highest number present.
    drawOnCanvas({300, 20}, {380, 60});
    ASSERT_EQ(editor->masks().size(), 2);
    // Mask 1 is the highest one left, so the new mask is 2: the number of the removed mask is
    // given out again.
    EXPECT_EQ(editor->masks().last().n, 2);
}

TEST_F(PictureAreaTest, anExistingMaskCardKeepsItsPictureAndRefusesLosingEveryMask)
{
    start(twoDisciplines(),
          test::library({}, {maskCard(u"k1"_s, 1), maskCard(u"k2"_s, 2), maskCard(u"k3"_s, 3)}));
    const FlashcardRef opened = cards->cardById(u"k2"_s);
    open(opened);
    EXPECT_EQ(editor->mode(), CardMode::image);
    // One past the highest of the masks 1 to 3 that the card came with.
    EXPECT_EQ(editor->firstMask(), 4);
    ASSERT_TRUE(shown(u"card-occlusion-editor"_s));
    EXPECT_EQ(text(u"card-occlusion-count"_s), u"3 partes cobertas · 3 cards"_s);
    // An existing card keeps its picture, so the button to replace it is not built.
    EXPECT_EQ(find(u"card-occlusion-replace"_s), nullptr);
    clipboard = NoteClipboardContent{.image = pictureImport(u"outra.png"_s)};
    pressInPictureArea(Qt::Key_V);
    // The paste is turned down before the clipboard is read, and not after a read whose result is
    // dropped.
    EXPECT_EQ(clipboardReads, 0);
    EXPECT_EQ(editor->picture()->id, u"pic"_s);

    editor->setMasks({});
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Cubra ao menos uma parte da imagem: arraste sobre ela."_s);
    // The same object as before, so the refused save has not touched the card.
    EXPECT_EQ(cards->cardById(u"k2"_s), opened);
    EXPECT_EQ(closes, 0);
    // Back through undo, with the back changed: the save goes through and keeps the picture.
    pressInPictureArea(Qt::Key_Z);
    // Clearing the masks was one step, so a single undo brings all three back.
    ASSERT_EQ(editor->masks().size(), 3);
    write(editor->back(), u"Núcleo"_s);
    pressInPictureArea(Qt::Key_Return);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"k2"_s)->back->plainText(), u"Núcleo"_s);
    EXPECT_EQ(cards->cardById(u"k2"_s)->front->imageIds(), QStringList{u"pic"_s});
}

// --- a card changed elsewhere

TEST_F(FlashcardEditorTest, aSaveOverACardChangedElsewhereIsRefusedButAReviewInBetweenIsNot)
{
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Meu verso"_s);
    // A review keeps the sides: the save goes through and keeps the schedule.
    cards->answer(cards->cardById(u"a1"_s), CardRating::good);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Meu verso"_s);
    // The schedule from the review survives: the save writes the sides over the present card and
    // not over the one it was opened with.
    EXPECT_TRUE(cards->cardById(u"a1"_s)->memory != nullptr);
    delete window;
    window = nullptr;

    closes = 0;
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Outro verso"_s);
    const FlashcardRef now = cards->cardById(u"a1"_s);
    // Changes the back under the open editor, which is a real conflict, unlike the review above.
    ASSERT_TRUE(cards->editCard(u"a1"_s, now->front, NoteDocument::plain(u"Do painel"_s), now->hint(), {},
                                u"bio"_s, std::nullopt));
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(),
              u"Este card mudou em outro lugar. Feche e abra de novo para não apagar essa mudança."_s);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Do painel"_s);
    EXPECT_EQ(closes, 0);

    (void)cards->deleteCard(u"a1"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Este card foi excluído em outro lugar. Nada foi salvo."_s);
    // The save must not bring the deleted card back either.
    EXPECT_EQ(cards->cardById(u"a1"_s), FlashcardRef{});
}

// --- on the flashcards page

class EditorOnPageTest : public FlashcardEditorTest {
protected:
    /** The flashcards page with the card manager open and card a1 in its side editor. */
    FlashcardsPage *manageA1()
    {
        // Starts from a fresh library on each call, so a loop may save a1 in one round and find it
        // unchanged in the next.
        start();
        makeWindow(1600);
        auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
        window->layout()->addWidget(page);
        window->show();
        settleUi();
        // Disciplines without a study session are hidden until the ghost shows them.
        if (QWidget *ghost = find(u"cards-session-ghost"_s))
            QTest::mouseClick(ghost, Qt::LeftButton);
        settleUi();
        click(u"cards-panel"_s);
        // Choosing the card opens it in the side editor, which the tests then find by its name.
        if (auto *panel = find<CardPanel>(u"card-panel"_s))
            panel->choose(cards->cardById(u"a1"_s));
        settleUi();
        return page;
    }
};

TEST_F(EditorOnPageTest, aReviewRequestRunsTheEditorsCloseFirstAndWaitsWhileItIsRefused)
{
    start();
    makeWindow(1280);
    auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
    window->layout()->addWidget(page);
    window->show();
    settleUi();
    page->edit(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    auto *opened = find<FlashcardEditor>(u"card-editor"_s);
    ASSERT_NE(opened, nullptr);
    write(opened->front(), u"Rascunho"_s);

    // The page may not simply switch to the review: it has to ask the editor to close first, and
    // unsaved text leads to the dialog.
    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    ASSERT_NE(find(u"confirm-cancel"_s), nullptr);
    answer(false);
    EXPECT_TRUE(page->editing().has_value());
    EXPECT_FALSE(page->studying().has_value());
    EXPECT_EQ(opened->front().text(), u"Rascunho"_s);
    // The refused request is kept and not dropped, so that it can be served later.
    EXPECT_TRUE(cards->reviewRequest().has_value());
    // Later changes of the library do not ask again for the same request.
    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    answer(false);
    (void)cards->setNewPerDay(5);
    settleUi();
    // The change of the daily limit makes the controller notify the page. The request was already
    // refused, so no dialog may come up.
    EXPECT_EQ(find(u"confirm-cancel"_s), nullptr);

    // The student closes the editor: the waiting review opens.
    click(u"card-editor-cancel"_s);
    answer(true);
    EXPECT_FALSE(page->editing().has_value());
    ASSERT_TRUE(page->studying().has_value());
    EXPECT_EQ(*page->studying(), (CardScope{u"bio"_s, std::nullopt}));
    // The request is used up when the review opens, or the page would start it again at the next
    // change.
    EXPECT_FALSE(cards->reviewRequest().has_value());
}

TEST_F(EditorOnPageTest, aReviewRequestLetsTheCardManagersSideEditorSaveOrKeepsItsRefusal)
{
    struct Case {
        const char *name;
        bool emptyFront;
        QString back;
        QString error;
    };
    // In the second case the front is emptied, so the save is refused and the page stays in the
    // manager with the request waiting.
    const QList<Case> cases{
        {"saved", false, u"Meu verso"_s, u"<none>"_s},
        {"refused", true, QString(), u"Escreva algo na frente do card."_s},
    };
    for (const Case &c : cases) {
        FlashcardsPage *page = manageA1();
        // A QPointer, because a successful save lets the page move on and delete the editor; it
        // then reads as null and does not dangle.
        const QPointer<FlashcardEditor> side = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(side, nullptr) << c.name;
        const QString backBefore = cards->cardById(u"a1"_s)->back->text();
        write(side->back(), u"Meu verso"_s);
        if (c.emptyFront)
            write(side->front(), QString());

        // The side editor asks nothing here: it saves by itself, and the review starts if that
        // works.
        cards->requestReview(CardScope{u"bio"_s, std::nullopt});
        settleUi();
        EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), c.emptyFront ? backBefore : c.back) << c.name;
        EXPECT_EQ(page->managing(), c.emptyFront) << c.name;
        EXPECT_EQ(page->studying().has_value(), !c.emptyFront) << c.name;
        EXPECT_EQ(cards->reviewRequest().has_value(), c.emptyFront) << c.name;
        EXPECT_EQ(errorText(), c.error) << c.name;
        if (c.emptyFront) {
            ASSERT_FALSE(side.isNull()) << c.name;
            // The refusal leaves the written back in the editor, ready to be completed.
            EXPECT_EQ(side->back().text(), u"Meu verso"_s) << c.name;
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(EditorOnPageTest, discardingTheSideEditorsChangesSavesNothingAndShowsTheCardAgain)
{
    // An empty front could not be saved anyway. Discarding has to work for it as well and must not
    // show the error of a save.
    for (const bool emptyFront : {false, true}) {
        manageA1();
        const QPointer<FlashcardEditor> side = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(side, nullptr) << emptyFront;
        const FlashcardRef before = cards->cardById(u"a1"_s);
        write(side->back(), u"Meu verso"_s);
        if (emptyFront)
            write(side->front(), QString());
        click(u"card-editor-cancel"_s);
        answer(true);
        // Compared by reference: even a save with equal content would give a different object.
        EXPECT_TRUE(cards->cardById(u"a1"_s) == before) << "the card was saved; empty front " << emptyFront;
        EXPECT_EQ(errorText(), u"<none>"_s) << emptyFront;
        // Looked up again because the manager may have put a new editor in place of the discarded
        // one.
        auto *shown = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(shown, nullptr) << emptyFront;
        EXPECT_EQ(shown->back().text(), before->back->text()) << emptyFront;
        EXPECT_EQ(shown->front().text(), before->front->text()) << emptyFront;
        delete window;
        window = nullptr;
    }
}

TEST_F(EditorOnPageTest, anUnchangedEditorGivesWayToAReviewAtOnce)
{
    start();
    makeWindow(1280);
    auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
    window->layout()->addWidget(page);
    window->show();
    settleUi();
    // The editor is open on another discipline than the review asks for; with nothing written that
    // makes no difference.
    page->edit(CardScope{u"his"_s, std::nullopt});
    settleUi();
    ASSERT_NE(find<FlashcardEditor>(u"card-editor"_s), nullptr);
    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    EXPECT_EQ(find(u"confirm-cancel"_s), nullptr);
    EXPECT_FALSE(page->editing().has_value());
    EXPECT_TRUE(page->studying().has_value());
}

} // namespace
