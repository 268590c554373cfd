/*
 * Checks that makeKitField gives four kinds of Qt input the same look and that the look survives
 * reparenting, a theme change and focus. The expected colours come from kLook; look() reads a
 * field's palette and a few grabbed pixels into a Seen, and expectKitLook compares the two. One
 * test takes each field through the same journey, letting pending events run before each
 * comparison so that restyling and focus changes have arrived.
 */
#include "ui/kit/kit_field.h"
#include "ui/kit/tir_theme.h"

#include "support/render.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Background, border, accent and popup differ from one another by 24 or more in some channel, so
// similar() cannot take one for another. Keep that distance when changing a colour.
const KitFieldLook kLook{
    .background = QColor(0x20, 0x30, 0x40),
    .text = QColor(0xF0, 0xE0, 0xD0),
    .border = QColor(0x90, 0x90, 0x90),
    .accent = QColor(0x00, 0xC0, 0x60),
    .selectedText = QColor(0x10, 0x10, 0x10),
    .popup = QColor(0x50, 0x20, 0x20),
    .radius = 8,
    .padding = {12, 10, 12, 10},
};

// Each channel may be off by at most 23, which leaves room for blended pixels: 144 against 130
// passes, 144 against 120 does not.
bool similar(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

// What the field shows: its palette and, on screen, the fill inside and the colour of its left
// border halfway down.
struct Seen {
    QColor base, text, highlight, fill, edge;
};

Seen look(QWidget &field)
{
    // Column 0 is the border and column 6 falls inside the padding, whose smallest side is 10, so
    // no text is hit. Halfway down, row 60 of 120, stays clear of the corners' radius of 8.
    const QImage image = field.grab().toImage();
    const int middle = image.height() / 2;
    return {field.palette().color(QPalette::Base), field.palette().color(QPalette::Text),
            field.palette().color(QPalette::Highlight), image.pixelColor(6, middle),
            image.pixelColor(0, middle)};
}

void expectKitLook(QWidget &field, const QColor &edge)
{
    // Palette colours must match exactly, while the pixels get similar()'s tolerance. The edge is
    // passed in because focus changes it.
    const Seen seen = look(field);
    EXPECT_EQ(seen.base, kLook.background);
    EXPECT_EQ(seen.text, kLook.text);
    EXPECT_EQ(seen.highlight, kLook.accent);
    EXPECT_TRUE(similar(seen.fill, kLook.background)) << seen.fill.name().toStdString();
    EXPECT_TRUE(similar(seen.edge, edge))
        << seen.edge.name().toStdString() << " for " << edge.name().toStdString();
}

// A field keeps the kit look wherever it goes: into a subtree whose container has a style sheet
// (as a page does when it moves into a scroll view), back out of it, and through a theme change.
TEST(KitField, keepsItsColoursAndFrameAcrossMovesAndThemes)
{
    const struct {
        const char *name;
        std::function<QWidget *()> make;
    } fields[] = {
        {"line edit", [] { return new QLineEdit(u"texto"_s); }},
        {"time edit", [] { return new QTimeEdit(QTime(9, 30)); }},
        {"combo box",
         [] {
             auto *combo = new QComboBox;
             combo->addItems({u"Química"_s, u"Física"_s});
             return combo;
         }},
        {"text area", [] { return new QPlainTextEdit(u"linha"_s); }},
    };
    for (const auto &made : fields) {
        SCOPED_TRACE(made.name);
        // A fresh window for each kind keeps theme, style sheet and focus from carrying over; it
        // also deletes the field, which stays its descendant.
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::black));
        auto *plain = new QWidget(&window);
        plain->setGeometry(0, 0, 300, 200);
        auto *scroll = new QScrollArea(&window);
        scroll->setGeometry(0, 200, 300, 200);
        // The selector matches none of the fields, yet Qt brings the whole subtree under style
        // sheet handling, which is what a field moved inside has to withstand.
        scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
        auto *inside = new QWidget;
        scroll->setWidget(inside);
        scroll->setWidgetResizable(true);
        window.resize(300, 400);
        window.show();

        QWidget *field = made.make();
        field->setParent(plain);
        makeKitField(field, kLook);
        field->setGeometry(10, 10, 240, 120);
        field->show();
        QApplication::processEvents();
        expectKitLook(*field, kLook.border);
        // Only the combo box has a popup list, with a palette of its own; for the other kinds the
        // cast gives null.
        if (auto *combo = qobject_cast<QComboBox *>(field)) {
            EXPECT_EQ(combo->view()->palette().color(QPalette::Base), kLook.popup);
        }

        for (QWidget *to : {inside, plain}) {
            // setParent hides the widget and moves it to the new parent's origin, hence the
            // geometry and show() again after each move.
            field->setParent(to);
            field->setGeometry(10, 10, 240, 120);
            field->show();
            QApplication::processEvents();
            expectKitLook(*field, kLook.border);
        }
        // The theme goes from black to white but the expected colours stay, since kLook is fixed
        // and not taken from the theme.
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white));
        QApplication::processEvents();
        expectKitLook(*field, kLook.border);

        // The accent border shows while the field has the focus, and goes with it.
        window.activateWindow();
        field->setFocus();
        QApplication::processEvents();
        // A widget has the focus only in an active window; without it the accent check below would
        // say nothing about the field, so the test stops here.
        ASSERT_TRUE(field->hasFocus());
        expectKitLook(*field, kLook.accent);
        field->clearFocus();
        QApplication::processEvents();
        expectKitLook(*field, kLook.border);
    }
}

} // namespace
