// Renders the sessions page's small pieces (side cards, panel header, subject labels, dashed
// outline, block backgrounds, focus dim, hover reveal, duration input) in the four app themes to
// test-output/sessions-pieces-gallery.png for a person to look at; checks a few pixels.
#include "ui/kit/dashed_outline.h"
#include "ui/kit/duration_step_input.h"
#include "ui/kit/folder_shape.h"
#include "ui/kit/study_panel_header.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/study_subject_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/session_focus_dim.h"
#include "ui/pages/sessions/session_hover_reveal.h"
#include "ui/pages/sessions/session_hover_scope.h"
#include "ui/pages/sessions/session_style.h"

#include "support/fakes/fake_clock.h"
#include "support/render.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Builds one window with a column for each app theme, saves it as a picture and reads a few pixels
// back. galleryColumn fills a canvas that carries its own theme with the pieces, and GalleryBlock
// paints the session decorations straight from sessionDecoration. The test shows the window and
// lets events run before it sends a hover to the first column, then moves a fake clock forward so
// that the revealed control appears without waiting. The picture is taken after that, and the
// pixel checks look at the first column only.
class GalleryCanvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

// A block row painted with its session decoration: the pieces a tile is made of.
class GalleryBlock final : public QWidget {
public:
    // A finished block's colour is dulled once here, for the background; the subject label still
    // gets the colour as passed.
    GalleryBlock(const QString &title, const QColor &color, bool active, bool finished, double progress)
        : _color(finished ? sessionFinishedTint(color) : color)
        , _active(active)
        , _finished(finished)
        , _progress(progress)
    {
        setMinimumHeight(60);
        auto *row = new QHBoxLayout(this);
        // These margins exceed the 4 px inset of the painted decoration, so the labels stay inside
        // its outline.
        row->setContentsMargins(20, 10, 20, 10);
        auto *column = new QVBoxLayout;
        auto *name = new QLabel(title);
        QFont f = name->font();
        f.setPixelSize(14);
        f.setBold(true);
        name->setFont(f);
        QPalette p = name->palette();
        p.setColor(QPalette::WindowText, finished ? sessionFinishedText() : QColor(0xFFECEAF2));
        name->setPalette(p);
        column->addWidget(name);
        column->addWidget(new StudySubjectLabel(title, color));
        row->addLayout(column);
        row->addStretch(1);
        // Finished is tested before active, so a block given both flags would read as concluded.
        auto *time = new QLabel(finished ? u"Concluído"_s : active ? u"12:30"_s : u"25:00"_s);
        time->setPalette(p);
        row->addWidget(time);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Made afresh at each paint from the stored values, so nothing has to be kept in step.
        const auto d = sessionDecoration(_color, _active, {.finished = _finished, .progress = _progress},
                                         QColor::fromRgbF(1, 1, 1, 0.08));
        // The 4 px inset leaves a strip where the border and part of the running glow can show;
        // painting is clipped at the widget's edge.
        d.paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
    }

private:
    // Already tinted when _finished is set.
    QColor _color;
    bool _active;
    bool _finished;
    double _progress;
};

// Returns a label without a parent; the layout or piece it is handed to takes it over. fromRgba
// keeps the alpha byte of the colour, which QColor's own QRgb constructor would ignore.
QLabel *galleryText(const QString &text, int px, QRgb color)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

// Returns a canvas without a parent for the caller to place in a layout. The clock is passed on to
// the dim and the hover scope, so it must outlive the column.
QWidget *galleryColumn(AppTheme theme, test::FakeClock &clock)
{
    auto *canvas = new GalleryCanvas;
    // Set on the canvas rather than on the window, which lets columns of different themes stand
    // side by side.
    setTirTheme(canvas, tirThemeData(BrandTheme::tirven, theme));
    auto *column = new QVBoxLayout(canvas);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // A folder card with its header, subject labels, a dashed drop area and a well.
    auto *folderBody = new QWidget;
    auto *folderColumn = new QVBoxLayout(folderBody);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(12);
    folderColumn->addWidget(
        new StudyPanelHeader({.icon = new TirLineIcon(TirLineGlyph::calendar),
                              .iconKey = u"materials-icon"_s,
                              .title = u"Materiais"_s,
                              .subtitle = galleryText(u"PDFs e imagens por disciplina"_s, 12, 0xFFA9B1C0),
                              .actions = {new TirButton(u"Importar"_s, TirButtonKind::text)}}));
    folderColumn->addWidget(new StudySubjectLabel(u"Química"_s, QColor(0xFF73D2EA)));
    folderColumn->addWidget(
        new StudySubjectLabel(u"Cálculo Avançado e Geometria Analítica Vetorial"_s, QColor(0xFFE77F4D)));
    auto *drop = galleryText(u"Solte arquivos aqui"_s, 12, 0xFFA9B1C0);
    drop->setAlignment(Qt::AlignCenter);
    drop->setMinimumHeight(56);
    folderColumn->addWidget(new DashedOutline(drop));
    folderColumn->addWidget(
        new StudyCardWell(galleryText(u"3 arquivos · 2,4 MB"_s, 12, 0xFFECEAF2), QMargins(0, 4, 0, 0)));
    auto *folder = new StudySideCard(folderBody, {.folder = true});
    // The same object names occur in every column, so a search from the window has several matches
    // and the test relies on getting the first column's.
    folder->setObjectName(u"gallery-folder-card"_s);
    column->addWidget(folder);

    // The block backgrounds: waiting, running half way, finished; the waiting ones dimmed.
    column->addWidget(new SessionFocusDim(
        new GalleryBlock(u"Física"_s, QColor(0xFFB597EE), false, false, 0.2), clock, true));
    // Running at progress 0.5, the wash starts at 0.35 of the width.
    column->addWidget(new GalleryBlock(u"Química"_s, QColor(0xFF73D2EA), true, false, 0.5));
    column->addWidget(new GalleryBlock(u"Biologia"_s, QColor(0xFF7ED6A7), false, true, 1));

    // A duration part and a revealed control, in a plain rounded card.
    auto *durationBody = new QWidget;
    auto *durationRow = new QHBoxLayout(durationBody);
    durationRow->setContentsMargins(0, 0, 0, 0);
    auto *minus = new TirButton(u"−"_s, TirButtonKind::outlined);
    auto *plus = new TirButton(u"+"_s, TirButtonKind::outlined);
    auto *field = new QLineEdit(u"25"_s);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(64);
    durationRow->addWidget(galleryText(u"MINUTOS"_s, 11, 0xFFA9B1C0));
    durationRow->addStretch(1);
    durationRow->addWidget(minus);
    // Both callbacks are empty: the field is here for its look, and stepping it changes nothing.
    durationRow->addWidget(new DurationStepInput(
        field, [] {}, [] {}));
    durationRow->addWidget(plus);
    auto *reveal = new SessionHoverReveal(new TirButton(u"Remover"_s, TirButtonKind::text));
    reveal->setObjectName(u"gallery-reveal"_s);
    durationRow->addWidget(reveal);
    // The scope wraps the whole row, so the reveal is among its descendants and hovering anywhere
    // in the row concerns it.
    auto *scope = new SessionHoverScope(durationBody, clock);
    scope->setObjectName(u"gallery-hover-scope"_s);
    column->addWidget(new StudySideCard(scope, {.radius = 12}));
    // Takes up the spare height, keeping the pieces at their own heights at the top.
    column->addStretch(1);
    return canvas;
}

TEST(SessionsGallery, everyPieceInTheFourThemes)
{
    // Declared before the window so that it is destroyed after it, since the widgets hold on to
    // the clock.
    test::FakeClock clock;
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const AppTheme theme : kAppThemes)
        row->addWidget(galleryColumn(theme, clock));
    // 460 px for each of the four columns.
    window.resize(4 * 460, 760);
    window.show();
    // Lets the show and layout events run, so the pieces have their final geometry before the
    // hover and the picture.
    QApplication::processEvents();
    // Hover the first column's scope so its revealed control shows.
    auto *scope = window.findChild<SessionHoverScope *>(u"gallery-hover-scope"_s);
    ASSERT_NE(scope, nullptr);
    // Sent directly to the scope, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(scope, &enter);
    // Moves the scope's time on by 500 ms without a real wait; the check below wants the reveal
    // fully opaque, not part way.
    clock.advance(500);
    // Searched under the hovered scope, which makes it the reveal of the same column.
    auto *reveal = dynamic_cast<SessionHoverReveal *>(scope->findChild<QWidget *>(u"gallery-reveal"_s));
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->opacity(), 1);

    const QString path = test::saveWidgetPng(window, u"sessions-pieces-gallery"_s);
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The folder card of the first column: its tab is painted, the space right of it shows the canvas.
    auto *folder = window.findChild<QWidget *>(u"gallery-folder-card"_s);
    ASSERT_NE(folder, nullptr);
    // The picture covers the whole window, so positions inside the card are shifted by its origin.
    // They are used directly as pixel positions, which takes one image pixel per widget pixel.
    const QPoint origin = folder->mapTo(&window, QPoint(0, 0));
    const qreal tab = TirFolderBorder::tabEnd(QRectF(folder->rect()), 1);
    // 10 px from the card's right edge and 8 px below its top: beside the tab, where the folder
    // outline leaves the canvas bare.
    const QColor canvas = image.pixelColor(origin + QPoint(folder->width() - 10, 8));
    // Half way along the tab and 30 px down, inside the card's fill.
    const QColor tabFill = image.pixelColor(origin + QPoint(int(tab) / 2, 30));
    EXPECT_NE(canvas, tabFill);
    // The point (5, 5) lies in the column's 20 px margin, so it is plain canvas to compare with.
    EXPECT_EQ(canvas, image.pixelColor(5, 5));
}

} // namespace
} // namespace tirven
