/*
 * Builds and drives the notes page: an index of notebooks, a strip of page tabs, a block editor
 * with its toolbar and find bar, and a search across the notes of all disciplines. StudyController
 * owns the selection and the stored pages; State keeps a copy of the selected ids, the editing
 * controller and the widgets. Typing goes from the editing controller to the study, and the
 * study's listeners come back through sync, which loads a document only when it differs from the
 * one being edited, and then through the refresh methods. Work that waits (dialogs, clipboard,
 * files) first records the page, the revisions and often the selection, and compares them again
 * after each wait before it changes anything. Its lambdas and coroutines hold the shared alive
 * flag, which the destructor clears before the widgets go.
 */
#include "ui/pages/notes/notes_page.h"

#include "application/editor/note_editing_controller.h"
#include "application/editor/note_pens.h"
#include "application/notes/note_export.h"
#include "application/notes/note_export_files.h"
#include "application/study/note_windows_controller.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "domain/disciplines/discipline_order.h"
#include "domain/notes/note_search.h"
#include "platform/notes/note_image_import.h"
#include "ui/editor/note_blocks_editor.h"
#include "ui/editor/note_dialog_pieces.h"
#include "ui/editor/note_find_bar.h"
#include "ui/editor/note_format_toolbar.h"
#include "ui/editor/note_formula_dialog.h"
#include "ui/editor/note_inline_image.h"
#include "ui/editor/note_math_dialog.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/system_file_open_picker.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/panel.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/suspended_divider.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_spinner.h"
#include "ui/kit/widget_colors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// How long a notice stays up, in milliseconds. The double-press limit below is in microseconds,
// because it is compared with the clock's elapsedUs.
constexpr qint64 kNoticeMs = 4'000;
// The search waits this long after a change of the query, so fast typing does not fold and scan
// the notes at each letter.
constexpr qint64 kSearchPauseMs = 180;
constexpr qint64 kDoublePressUs = 300'000;
// The cap on rows built, not on hits counted: 42 hits give 30 rows and a count of 42. The hint
// made in buildSearch spells out the number 30 in its text, so the two have to change together.
constexpr int kSearchRows = 30;
// A result row's height at text scale 1; the list shows at most 0.3 of the window's height,
// between these bounds.
constexpr int kSearchRowHeight = 76;
constexpr int kSearchListMin = 120;
constexpr int kSearchListMax = 240;

// The page tab strip: tabs 2 px apart, then 32 px buttons; the all-pages menu's width bounds.
constexpr int kTabGap = 2;
// The side of the strip's square buttons and also the room fitTabs reserves for the all-pages
// button, so a change here moves both the drawing and the overflow arithmetic.
constexpr int kStripButton = 32;
constexpr int kStripHeight = 36;
constexpr int kAllPagesMinWidth = 220;
constexpr int kAllPagesMaxWidth = 320;
constexpr int kAllPagesMaxHeight = 420;
// The line under the strip, in the chosen tab's colour.
constexpr int kStripLine = 2;

// Indexed by a page's position in its notebook modulo 11, so the twelfth page takes the first
// colour again and a page that moves changes colour. The tabs, the line under them and the
// all-pages menu each compute the index with a literal 11; a longer or shorter table needs all
// three changed.
constexpr std::array<quint32, 11> kTabColors{0xFF7B1FA2, 0xFF5E3AA0, 0xFF2A7230, 0xFFB0287F,
                                             0xFF55701C, 0xFF5F6068, 0xFFA52A2A, 0xFF2F3F6B,
                                             0xFF736410, 0xFF4A6B5F, 0xFF0D6050};

QString pageMoved()
{
    return u"A página mudou. Abra a ação novamente."_s;
}
QString exportMoved()
{
    return u"A página mudou. Exporte novamente a página desejada."_s;
}
QString pasteMoved()
{
    return u"A página mudou. Cole ou insira novamente na página desejada."_s;
}
// Thrown as the text of a StateError by insertContent, so the user reads it after the words that
// say the paste or the image insertion was not possible. The messages above go to a notice
// directly.
QString editMoved()
{
    return u"A edição mudou. Cole novamente no local desejado."_s;
}

QLabel *makeLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // Names, titles and notes are shown as the student wrote them: a text that starts like markup
    // is not drawn as markup. A label that does hold markup says so itself.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, color);
    return label;
}

// The key becomes the object name. Pass a name when the text is only a mark such as "+" or "⋯": it
// is then both the accessible name and the tooltip. Without one the text itself is the accessible
// name and no tooltip is set.
TirButton *makeButton(const QString &text, TirButtonKind kind, const QString &key, const QString &name = {})
{
    auto *button = new TirButton(text, kind);
    button->setObjectName(key);
    button->setAccessibleName(name.isEmpty() ? text : name);
    if (!name.isEmpty())
        button->setToolTip(name);
    return button;
}

// A button standing on the wallpaper: the neutral face laid over the theme's panel tone (read at
// each paint), so its label reads over any picture as the buttons on the notebook's panel do.
void wallpaperFace(TirButton *button)
{
    TirButtonStyle face = tirNeutralButtonStyle();
    // The neutral background function is copied into the capture before the member is replaced, so
    // the new function calls the former one and not itself. The tone is asked for at paint time,
    // which lets a theme change show without dressing the button again.
    face.background = [button, veil = face.background](TirStates s) {
        return TirColors::over(veil(s), surfaces(button).panel());
    };
    button->setButtonStyle(face);
}

// A row or tab may be the sender of the click that asked for the rebuild: it goes once the
// event has run, hidden and unnamed meanwhile so that nothing finds it.
void clearLayout(QLayout *layout)
{
    // Taking items from the front until none is left empties the layout at once, while the widgets
    // themselves live until the event loop comes round. Items without a widget, such as the
    // closing stretch, are just deleted. Callers may therefore fill the same layout again straight
    // away.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setObjectName(QString());
            // A page tab sits inside its context-menu holder, so clearing only the outer widget's
            // name would leave the old tab to be found beside the new one of the same name.
            for (QWidget *child : w->findChildren<QWidget *>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
}

/** A row of the notebook index: a dot in the discipline's colour, the name and the preview. */
class NotebookRow final : public QAbstractButton {
public:
    // The selected look is fixed at construction. Choosing another discipline does not repaint an
    // existing row: the chosen id is part of the key in refreshIndex, and the new key makes the
    // rows again.
    NotebookRow(const Discipline &discipline, const QString &preview, bool selected,
                QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , _color(QColor::fromRgba(discipline.color))
        , _selected(selected)
    {
        setObjectName(u"notebook-"_s + discipline.id);
        setAccessibleName(discipline.name);
        setToolTip(discipline.name);
        setCheckable(false);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(27, 8, 10, 8);
        column->setSpacing(2);
        _name =
            makeLabel(discipline.name, 14, selected ? 600 : 500, QColor::fromRgba(TirColors::lightInk), this);
        _name->setWordWrap(true);
        // Room for two wrapped lines of the name and 2 px more. The row is 64 px high whatever the
        // name's length, so a longer name is clipped and cannot push the preview out.
        _name->setMaximumHeight(QFontMetrics(_name->font()).lineSpacing() * 2 + 2);
        _preview = makeLabel(QString(), 12, 400, QColor::fromRgba(TirColors::muted), this);
        _preview->setObjectName(u"notebook-preview-"_s + discipline.id);
        // The preview is cut to the row's width: its text must not hold the row wider than that.
        _preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setPreview(preview);
        column->addWidget(_name);
        column->addWidget(_preview);
        setFixedHeight(64);
    }
    [[nodiscard]] const QString &preview() const { return _full; }
    void setPreview(const QString &preview)
    {
        // The uncut text is kept because the label holds only what fits. resizeEvent cuts it anew
        // for the new width, and refreshIndex compares against it to see whether the preview
        // changed; comparing with the label's text would report a change wherever an ellipsis
        // stands.
        _full = preview;
        // The 37 px are the column's left and right margins, 27 and 10: a row 240 wide leaves 203
        // for the preview. The floor of 40 keeps a usable width while the row has not been laid
        // out, when its own width means nothing yet.
        _preview->setText(
            QFontMetrics(_preview->font()).elidedText(preview, Qt::ElideRight, std::max(40, width() - 37)));
    }
    [[nodiscard]] bool selected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // White at alpha 26 marks the selected row and at alpha 14 the hovered or focused one.
        // Selection wins when both hold.
        if (_selected || underMouse() || hasFocus())
            p.fillRect(rect(), QColor(255, 255, 255, _selected ? 26 : 14));
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawEllipse(QRectF(12, 15, 7, 7));
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgba(TirColors::lightInk), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // The constructor cut the preview before the row had its real width, so the cut is made
        // again here each time the width settles.
        setPreview(_full);
    }

private:
    QColor _color;
    bool _selected;
    QLabel *_name;
    QLabel *_preview;
    QString _full;
};

/** A result of the search across notes: the page title over the discipline's name and the page's
 *  text, each on one line cut with an ellipsis. Its size is fixed, so a list of them is laid out
 *  without measuring any text. */
class SearchResultRow final : public QAbstractButton {
public:
    static constexpr int kLineGap = 4;
    static constexpr int kIconSide = 18;
    static constexpr int kTextLeft = 12 + kIconSide + 10;

    // The height comes from the caller already multiplied by the text scale, and fitSearchList
    // multiplies the row count by that same value. A row that chose its own height would leave the
    // list showing a part of a row or an empty band.
    SearchResultRow(const QString &title, const QString &detail, int height, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , _detail(detail)
        , _titleFont(TirFonts::text(14, 600))
        , _detailFont(TirFonts::text(12, 400))
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(detail);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // The width hint is 0 together with an Ignored horizontal policy, so a long title cannot widen
    // the list and the layout stretches the row to the room there is. The height is the fixed one
    // set by the constructor.
    [[nodiscard]] QSize sizeHint() const override { return {0, height()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (underMouse() || hasFocus())
            p.fillRect(rect(), QColor(255, 255, 255, 14));
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgba(TirColors::lightInk), 1));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        // The title and its detail stay together, centred in the row, so each detail reads as
        // its own title's and not the next one's.
        const int titleHeight = QFontMetrics(_titleFont).height();
        const int detailHeight = QFontMetrics(_detailFont).height();
        // Half of what the two lines and their gap leave free. With a row of 76 and fonts 20 and
        // 16 high, (76 - 20 - 4 - 16) / 2 = 18 above the title and 18 below the detail. Fonts too
        // tall for the row start at 0 instead of above it.
        const int top = std::max(0, (height() - titleHeight - kLineGap - detailHeight) / 2);
        // The page's icon before the lines.
        p.save();
        p.translate(QPointF(12, (height() - kIconSide) / 2.0));
        TirLineIcon::paint(p, kIconSide, TirLineGlyph::article, QColor::fromRgba(TirColors::muted));
        p.restore();
        // Cuts and draws one line inside its box. It captures by reference, which holds because it
        // is called only within this paint.
        const auto line = [&](const QString &text, const QFont &font, quint32 color, int y, int lineHeight) {
            const QRect box(kTextLeft, y, width() - kTextLeft - 12, lineHeight);
            p.setFont(font);
            p.setPen(QColor::fromRgba(color));
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
        };
        line(text(), _titleFont, TirColors::lightInk, top, titleHeight);
        line(_detail, _detailFont, TirColors::muted, top + titleHeight + kLineGap, detailHeight);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter opens the hit, as on the kit's buttons.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            // A held Enter repeats, and repeats go to the base class: one press opens one result
            // even though the click takes the list down.
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QString _detail;
    QFont _titleFont;
    QFont _detailFont;
};

/** A page tab: the title on the tab's colour, rounded on top, darker unless selected or hovered. */
class PageTab final : public QAbstractButton {
public:
    // The colour is handed in because it depends on the page's position, which the page itself
    // does not know. The extent is the natural width from tabExtent; layoutTabs may narrow the tab
    // afterwards. Selection changes weight and fill but not the width, since tabExtent measures in
    // bold for both.
    PageTab(const NotePage &page, quint32 color, bool selected, int extent, qreal textScale,
            QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , _color(QColor::fromRgba(color))
        , _selected(selected)
    {
        setObjectName(u"note-tab-"_s + page.id);
        setAccessibleName(page.title);
        setToolTip(page.title);
        setText(page.title);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(TirFonts::text(14 * textScale, selected ? 700 : 500));
        setFixedSize(extent, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = _color;
        if (!_selected && !underMouse()) {
            // The tab colour darkened by black at alpha 0x38.
            const qreal k = 1.0 - 0x38 / 255.0;
            fill = QColor::fromRgbF(fill.redF() * k, fill.greenF() * k, fill.blueF() * k);
        }
        QPainterPath path;
        // The shape reaches one pixel below the widget. The 2 px focus outline along its foot then
        // falls wholly outside, so a focused tab stays open towards the line under the strip.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 1);
        path.moveTo(r.bottomLeft());
        path.lineTo(r.left(), r.top() + 8);
        path.quadTo(r.topLeft(), QPointF(r.left() + 8, r.top()));
        path.lineTo(r.right() - 8, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 8));
        path.lineTo(r.bottomRight());
        path.closeSubpath();
        p.fillPath(path, fill);
        if (hasFocus())
            p.strokePath(path, QPen(QColor::fromRgba(TirColors::lightInk), 2));
        p.setPen(QColor::fromRgba(TirColors::lightInk));
        // The text keeps 10 px on each side. The widest tab, 220, gives its title 200 px, and a
        // title beyond that ends in an ellipsis while the tooltip holds it whole.
        p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 20));
    }

private:
    QColor _color;
    bool _selected;
};

/** The strip's horizontal list of tabs: as wide as the strip gives it, up to the width asked. */
class TabList final : public QScrollArea {
public:
    explicit TabList(QWidget *parent = nullptr)
        : QScrollArea(parent)
    {
        setObjectName(u"note-page-tabs-list"_s);
        setAccessibleName(u"Páginas"_s);
        // The tabs take the focus; the list would hold it without showing it.
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(kStripHeight);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }
    // The wanted width serves as both the size hint and the maximum, so the list neither grows
    // into free room nor asks for more than its tabs need. layoutTabs calls this at each resize of
    // the strip; returning early on an equal width spares a new layout pass.
    void setWanted(int width)
    {
        if (width == _wanted)
            return;
        _wanted = width;
        setMaximumWidth(width);
        // The hint is a plain member, so the enclosing layout has to be told that it changed.
        updateGeometry();
    }
    [[nodiscard]] QSize sizeHint() const override { return {_wanted, kStripHeight}; }
    // A minimum of 0 lets the list give way first when the strip is tight; the buttons beside it
    // are of fixed size or keep their own hints.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, kStripHeight}; }

private:
    int _wanted = 0;
};

/** The line under the tab strip: the chosen tab's colour, nothing when no tab is chosen. */
class StripLine final : public QWidget {
public:
    explicit StripLine(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(u"note-page-tabs-line"_s);
        setFixedHeight(kStripLine);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor &color)
    {
        if (color == _color)
            return;
        _color = color;
        update();
    }
    [[nodiscard]] QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The transparent default stands for a strip without a chosen tab, and then nothing is
        // painted.
        if (_color.alpha() > 0)
            QPainter(this).fillRect(rect(), _color);
    }

private:
    QColor _color = Qt::transparent;
};

/** A 12 px square with rounded corners in a tab's colour: the all-pages menu's mark. */
QIcon tabSwatch(quint32 color, qreal ratio)
{
    // The pixmap has physical pixels while the painter works in logical ones. At a ratio of 2 it
    // is 24 by 24 with its ratio set to 2, and the drawing below still uses a 12 by 12 square, so
    // the mark is sharp without a second set of coordinates.
    QPixmap pixmap(QSize(12, 12) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color));
    p.drawRoundedRect(QRectF(0, 0, 12, 12), 4, 4);
    return QIcon(pixmap);
}

/** A destination of the page transfer: a radio mark, filled in the accent once chosen, and the
 *  discipline's name. */
class TransferRow final : public QAbstractButton {
public:
    TransferRow(const Discipline &discipline, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(u"note-transfer-"_s + discipline.id);
        setAccessibleName(discipline.name);
        setToolTip(discipline.name);
        setText(discipline.name);
        setCheckable(true);
        // Exclusivity works among buttons with the same parent, so the rows of one dialog must
        // share one: transferPage puts them all in a single body widget.
        setAutoExclusive(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(TirFonts::text(14, 500));
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {240, std::max(44, QFontMetrics(font()).height() + 16)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TirThemeRef theme = tirThemeOf(this);
        // The accent is used when the theme carries brand colours; otherwise the mark falls back
        // to the light ink and stays visible.
        const QColor accent =
            theme && theme->brandColors ? theme->brandColors->accent : QColor::fromRgba(TirColors::lightInk);
        const QColor ink = QColor::fromRgba(TirColors::lightInk);
        if (isChecked() || underMouse())
            p.fillRect(rect(), QColor(255, 255, 255, isChecked() ? 26 : 12));
        // A 20 px mark starting at x 8 and centred in height. The ring is inset by 1 so its 2 px
        // pen stays inside, the dot by 5, which makes it 10 px across. The text starts at 40, 12
        // px after the mark.
        const QRectF mark(8, (height() - 20) / 2.0, 20, 20);
        if (isChecked()) {
            p.setPen(QPen(accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(mark.adjusted(5, 5, -5, -5));
        } else {
            p.setPen(QPen(QColor::fromRgba(0xFFA9B1C0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        if (hasFocus()) {
            p.setPen(QPen(ink, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
        p.setPen(ink);
        const QRect textRect = rect().adjusted(40, 0, -8, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
};

// The panel of the search's results: the theme's panel tone inside a border line, so the count
// and the rows read the same over any wallpaper. Painted from the theme at each paint.
class SearchResultsPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppSurfaces tones = surfaces(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tones.border(), 1));
        p.setBrush(tones.panel());
        // The half-pixel inset puts the 1 px pen on whole pixels, so the border is a crisp line
        // and is not cut off by the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The global search beside or under the page title: a button while closed; open, the query field
// and its results ask for the whole search width, so the field does not shrink to its own small
// hint (its slot right-aligns it and gives it only its size hint).
class NotesSearchBox final : public QWidget {
public:
    static constexpr int kOpenWidth = 380;

    NotesSearchBox() { setMaximumWidth(kOpenWidth); }

    // The field is not owned here: it is a child through the box's layout. The box needs it only
    // to tell open from closed.
    void setField(QWidget *field) { _field = field; }

    [[nodiscard]] QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        // Asks isHidden and not isVisible: a field that was shown inside a page not yet on screen
        // counts as open, so the hint is right before the first show. A natural hint of 200
        // becomes 380 when open and stays 200 when closed.
        if (_field && !_field->isHidden())
            hint.setWidth(std::max(hint.width(), kOpenWidth));
        return hint;
    }

private:
    QWidget *_field = nullptr;
};

} // namespace

// The page's state: the fields every group of operations reads and writes.
struct NotesPage::State {
    // The page owns this object through a unique pointer, so the back pointer holds for as long as
    // the state does. It is also the parent and the connection context for what the state makes.
    NotesPage *q;
    NotesPageArgs args;
    Clock &clock;
    // A guarded pointer: it reads as null once the controller is destroyed, which is why the
    // methods take it into a local and test that first.
    QPointer<StudyController> study;

    // The text being edited, with its selection and its search. The editor and the toolbar refer
    // to it, so the page's destructor deletes them before this member goes.
    std::unique_ptr<NoteEditingController> text;
    NoteEditorFocus editorFocus;
    // The selection the page last followed, copied from the controller by build and sync. It may
    // lag behind the controller until sync runs, and several methods compare the two for that
    // reason. Without a page id the editor takes no typing.
    std::optional<QString> disciplineId;
    std::optional<QString> pageId;
    // The image records last seen, compared in notesChanged so that ordinary typing does not build
    // the images over the text again.
    QList<NoteImageRef> pageImages;
    NotePens pens;
    // True while insertContent runs. It admits one paste, drop or image at a time and also
    // disables the menu entry that moves the page to another discipline.
    bool busy = false;
    bool copyingText = false;
    // True from the choice of a format until the file is written or given up. The refresh methods
    // disable the page's menus and the floating-window button meanwhile.
    bool exporting = false;
    bool findOpen = false;
    QString findQuery;
    // Grows with each opening of the find bar and ends its object name, so a new bar on the same
    // page is told apart from the one it replaces.
    int findGeneration = 0;
    bool showSuspended = false;
    bool wide = true;

    struct MenuTarget {
        std::optional<QString> disciplineId;
        NotePageRef page;
        qint64 revision = 0;
    };
    // Taken when a page menu opens and consumed by its choice. It lets onPageMenu refuse a choice
    // if the page or its data changed while the menu was up.
    std::optional<MenuTarget> pageMenuTarget;

    // What a tool's dialog acts on, taken when it opens.
    struct ToolTarget {
        // The range under input-method composition at that moment. A composition that begins, ends
        // or moves before the tool is applied makes the target stale.
        NoteTextRange composing;
        std::optional<QString> disciplineId;
        NoteDocumentRef document;
        // The editing controller's own revision, which counts changes to the text, next to the
        // study's data revision below. Both must still match, because a change can show in one and
        // not in the other.
        quint64 edits = 0;
        QPointer<StudyController> study;
        std::optional<QString> pageId;
        qint64 revision = 0;
        NoteTextSelection selection;
    };
    // Holds at most one target. Those who use it take it out with std::exchange, so one capture
    // cannot be applied twice.
    std::optional<ToolTarget> toolTarget;

    ListenerId studyListener = 0;
    ListenerId noteListener = 0;
    ListenerId saveListener = 0;

    // Widgets
    QVBoxLayout *root = nullptr;
    QWidget *headingRow = nullptr;
    QBoxLayout *headingLayout = nullptr;
    PageHeading *heading = nullptr;
    QWidget *searchSlot = nullptr;
    // Empty until the first arrangement, so that the first call of arrangeHeading applies a
    // direction whichever it is.
    std::optional<bool> headingBeside;
    QWidget *search = nullptr;
    EmptyState *empty = nullptr;
    Panel *workspace = nullptr;
    QWidget *index = nullptr;
    QVBoxLayout *indexRows = nullptr;
    TirGhostToggle *ghost = nullptr;
    QLabel *indexEmpty = nullptr;
    QWidget *narrowBar = nullptr;
    QComboBox *disciplineBox = nullptr;
    QComboBox *pageBox = nullptr;
    TirButton *optionsButton = nullptr;
    // Exists only with the narrow toolbar and is made again with each one, hence the guarded
    // pointer and the null test in setBusy.
    QPointer<TirButton> imageButton;
    QWidget *titleRow = nullptr;
    QLabel *disciplineTitle = nullptr;
    QWidget *tabsStrip = nullptr;
    TabList *tabsList = nullptr;
    StripLine *stripLine = nullptr;
    QHBoxLayout *tabsInner = nullptr;
    TirIconButton *allPages = nullptr;
    TirButton *tabsOptions = nullptr;
    // Stays null when the page was given no note-windows controller. layoutTabs counts one button
    // less in that case.
    TirIconButton *floatButton = nullptr;
    // The shown tabs and their widths (at most 220, their title's natural width), the titles'
    // measured widths, the strip width last laid out and the discipline the strip shows.
    QList<QPointer<PageTab>> tabs;
    // Runs parallel to the tabs: the same index is the same page. Both are cleared and filled
    // together in refreshTabs.
    QList<int> tabExtents;
    // Keyed by title and kept between rebuilds of the strip, so a rename or a change of selection
    // measures only titles not met before. The widths hold for the page's own text scale.
    QHash<QString, int> titleWidths;
    int stripWidth = -1;
    std::optional<QString> tabsDiscipline;
    QVBoxLayout *sheet = nullptr;
    QWidget *toolbarHolder = nullptr;
    QPointer<NoteFormatToolbar> toolbar;
    QPointer<NoteFindBar> findBar;
    QVBoxLayout *findHolder = nullptr;
    NoteBlocksEditor *editor = nullptr;
    QLabel *saveLine = nullptr;
    QLabel *exportLine = nullptr;
    QLabel *readOnlyHint = nullptr;

    // The index and tabs are rebuilt only when what they show changed.
    QStringList shownIndex;
    // Every value that a tab shows goes into this key. Something new drawn on a tab must be added
    // to it in refreshTabs, or the strip will keep the old look.
    QStringList shownTabs;
    QHash<QString, NotebookRow *> rows;
    // Each notebook's preview with the pages it was made from: every keystroke in the editor
    // stores a new page, and only that notebook's preview is made again.
    struct Preview {
        Notebook pages;
        QString text;
    };
    // Keeps page references alive for the notebooks it covers, so refreshIndex drops entries whose
    // notebook is no longer listed.
    QHash<QString, Preview> previews;

    // Tab double press.
    std::optional<QString> lastPress;
    qint64 lastPressUs = 0;

    // Global search.
    QLineEdit *searchField = nullptr;
    TirButton *searchToggle = nullptr;
    TirButton *searchClose = nullptr;
    QWidget *searchPanel = nullptr;
    QLabel *searchCount = nullptr;
    QVBoxLayout *searchRows = nullptr;
    QScrollArea *searchList = nullptr;
    QLabel *searchMore = nullptr;
    QString searchQuery;
    // The look each field was last dressed in; empty means not dressed yet. dressField compares it
    // with the current one and does nothing when they agree.
    std::optional<KitFieldLook> searchFieldLook;
    std::optional<KitFieldLook> disciplineBoxLook;
    std::optional<KitFieldLook> pageBoxLook;
    Timer searchPause;
    // The folded text each page is searched in, kept while the search is open and made again
    // only for a page (or discipline name) that changed since.
    struct SearchText {
        QString disciplineName;
        NotePageRef page;
        QString plain;
        QString folded;
    };
    // Keyed by discipline id, a slash and page id. It has an entry for each page searched, hit or
    // not, which is what lets resultsOutdated notice a deleted page by the count alone.
    QHash<QString, SearchText> searchTexts;

    // Copied into lambdas and coroutines, so the flag outlives the page. After a wait it is tested
    // before anything is read through this: once it is false, the members are gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The arguments are moved into their member first, and the clock and the study are then read
    // from that member. This relies on the order of declaration above, which sets the order of
    // initialisation.
    State(NotesPage *page, NotesPageArgs a)
        : q(page)
        , args(std::move(a))
        , clock(args.clock ? *args.clock : systemClock())
        , study(args.study)
    {
    }

    // --- lifecycle
    void build();
    void sync();
    void notesChanged();
    void studyChanged();
    /** Whether a page or discipline name the shown results came from changed since. */
    [[nodiscard]] bool resultsOutdated() const;
    void refreshChrome();
    void arrange();
    void rebuildToolbar();
    // For code that runs after a wait and already knows the state exists. Code that may outlive it
    // tests its own copy of the flag first, as openFloating does.
    [[nodiscard]] bool shown() const { return *alive && study; }

    // --- layout pieces
    QWidget *buildSearch();
    QWidget *buildIndex();
    void refreshIndex();
    QString previewOf(const QString &disciplineId, const Notebook &pages);
    void refreshTabs();
    void buildTabs();
    void layoutTabs();
    void revealTab(int attempts = 3);
    bool tabsWheel(QWheelEvent *event);
    void openAllPages();
    void refreshNarrow();
    void refreshSaveLine();
    void setFindOpen(bool open, const QString &query = {});

    // --- pages group
    void select(const QString &disciplineId, const std::optional<QString> &pageId = std::nullopt);
    void addPage();
    QList<SessionMenuEntry> pageMenuItems() const;
    void capturePageMenu();
    void onPageMenu(const QString &value);
    QList<SessionMenuEntry> tabMenu(const QString &pageId);
    void tabPressed(const QString &pageId);
    void openPageMenu(QWidget *anchor);
    [[nodiscard]] bool pageActionMatches(const std::optional<QString> &disciplineId, const NotePageRef &page,
                                         qint64 revision) const;
    [[nodiscard]] bool pageActionCurrent(const std::optional<QString> &disciplineId, const NotePageRef &page,
                                         qint64 revision) const;
    QCoro::Task<> renamePage();
    QCoro::Task<> openFloating();
    QCoro::Task<> removePage();
    QCoro::Task<> transferPage();
    QCoro::Task<> exportPage();
    void notice(const QString &message) const;

    // --- images and math in the text
    QWidget *imageWidget(const QString &id, qreal available, QWidget *existing);
    /** The page is the one on show and no dialog lies over it. */
    [[nodiscard]] bool onShow() const;
    void captureToolTarget();
    void applyToolTarget(const std::function<void()> &action);
    QCoro::Task<> customMath(NoteMathKind kind, std::optional<NoteMath> initial);
    QCoro::Task<> formulas();
    void editMath(qsizetype offset, const NoteMath &math);
    bool mathClick(QWidget *viewport, QMouseEvent *event);

    // --- clipboard group
    using ContentReader = std::function<QCoro::Task<NoteClipboardContent>()>;
    QCoro::Task<> insertContent(ContentReader reader, bool paste,
                                std::optional<NoteTextSelection> insertion = std::nullopt,
                                std::function<bool()> additionalCurrent = {});
    QCoro::Task<> addImage();
    QCoro::Task<> dropImage(QStringList paths, QPoint globalPoint);
    void setBusy(bool on);
    QCoro::Task<> paste(bool plain);
    QCoro::Task<> copySelection(bool cut);
    bool pageKey(QKeyEvent *event);

    // --- search
    void searchChanged();
    void closeSearch(bool returnFocus);
    void refreshResults();
    void fitSearchList();
    /** Gives the keyboard to the row of `key` when it is listed, else to the first row. */
    void restoreRowFocus(const QString &key);
    void arrangeHeading();
    void dressField(QWidget *field, std::optional<KitFieldLook> &shown);
    void dressFields();
};

// --- static helpers -----------------------------------------------------------------------------

bool NotesPage::isWide(qreal width, qreal textScale)
{
    // Both conditions have to hold: a page of ample width at text scale 1.5 still gets the narrow
    // workspace. A scale of exactly 1.3 counts as wide.
    return width >= kWideWidth && textScale <= 1.3;
}

QString NotesPage::newPageTitle(const QStringList &titles)
{
    // Starts from the number the new page would have by count and goes up past names in use. With
    // "Página 1" and "Página 3" there are two titles, so it tries 3, finds it taken and returns
    // "Página 4". A gap lower down, here 2, is not filled.
    qsizetype n = titles.size() + 1;
    while (titles.contains(u"Página "_s + QString::number(n)))
        ++n;
    return u"Página "_s + QString::number(n);
}

int NotesPage::tabExtent(const QString &title, qreal textScale)
{
    // Measured bold, selected or not, so that choosing a tab moves none of the others.
    const qreal measured = QFontMetricsF(TirFonts::text(14 * textScale, 700)).horizontalAdvance(title);
    // PageTab keeps 20 px for padding, so 26 leaves 6 px to spare and a title at its natural width
    // is not cut. A title 30 px long gives 56, raised to 72; one of 250 gives 276, lowered to 220.
    const int natural = int(std::ceil(measured)) + 26;
    return std::clamp(natural, 72, 220);
}

// Returns the list's width and whether the tabs overflow. Three tabs of 100 with a gap of 2 need
// 304. With 80 px of buttons in a strip of 400, 384 fits and the list gets 304. In a strip of 350
// it overflows, the all-pages button takes 32 more, and the list gets 350 - 80 - 32 = 238.
NotesPage::TabFit NotesPage::fitTabs(const QList<int> &extents, int gap, int maxWidth, int buttonsWidth)
{
    // Summed in 64 bits, so a long run of tabs cannot overflow before the result is clamped back
    // to an int.
    qint64 total = 0;
    for (const int extent : extents)
        total += extent;
    if (!extents.isEmpty())
        total += qint64(gap) * (extents.size() - 1);
    const bool overflows = total + buttonsWidth > maxWidth;
    // The all-pages button is shown only on overflow, so its width is taken off only then. The
    // test for overflow leaves it out, or tabs that just fit would be made to scroll by a button
    // they do not need.
    const int room = maxWidth - buttonsWidth - (overflows ? kStripButton : 0);
    // In a very narrow strip the room can fall below zero. It is raised to 0 first, because
    // std::clamp requires its lower bound not to exceed the upper one.
    return {int(std::clamp<qint64>(total, 0, std::max(room, 0))), overflows};
}

// Moves the offset as little as will bring the tab into view. With three tabs of 100, a gap of 2
// and a viewport of 150, the third spans 204 to 304: from offset 0 it needs 154. The second,
// starting at 102, seen from offset 250 needs 102. A tab already in view leaves the offset alone.
int NotesPage::revealTab(const QList<int> &extents, int gap, qsizetype index, int offset, int viewportWidth,
                         int maxOffset)
{
    const int limit = std::max(maxOffset, 0);
    // An index outside the list asks for no tab; the current offset is only brought within its
    // limits.
    if (index < 0 || index >= extents.size())
        return std::clamp(offset, 0, limit);
    qint64 left = 0;
    for (qsizetype i = 0; i < index; ++i)
        left += extents.at(i) + gap;
    const qint64 right = left + extents.at(index);
    qint64 target = offset;
    if (left < offset)
        target = left;
    else if (right > qint64(offset) + viewportWidth)
        target = right - viewportWidth;
    return int(std::clamp<qint64>(target, 0, limit));
}

// Walks the pages in order and answers from the first that has something to show: the first line
// of its text, else a note that it holds an image. An earlier page with just an image therefore
// wins over a later one with text, and a notebook with neither gets the fixed sentence.
QString NotesPage::notebookPreview(const Notebook &pages)
{
    for (const NotePageRef &page : pages) {
        QString plain = page->document->plainText();
        // Leading blanks, empty lines included, are dropped before the line break is looked for;
        // otherwise a page that starts with an empty line would give an empty preview.
        qsizetype lead = 0;
        while (lead < plain.size() && plain.at(lead).isSpace())
            ++lead;
        plain = plain.mid(lead);
        if (!plain.isEmpty()) {
            if (const qsizetype br = plain.indexOf(u'\n'); br >= 0)
                plain.truncate(br);
            if (plain.size() > 140) {
                qsizetype cut = 140;
                // The limit counts UTF-16 units. When the 140th is the first half of a surrogate
                // pair, the cut moves back to 139, so that an emoji is left out whole and not
                // split into an invalid half.
                if (plain.at(cut - 1).isHighSurrogate())
                    --cut;
                plain.truncate(cut);
            }
            return plain;
        }
        if (!page->images.isEmpty())
            return u"Página com imagem"_s;
    }
    return u"Sem anotações gravadas"_s;
}

// --- construction -------------------------------------------------------------------------------

NotesPage::NotesPage(NotesPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>(this, std::move(args)))
{
    setObjectName(u"notes-page"_s);
    _state->build();
    // Installed on the application because the keys and clicks that matter arrive at the editor's
    // inner widgets, not at the page. It follows build, since eventFilter reads the widgets that
    // build creates.
    qApp->installEventFilter(this);
}

// The order matters. The event filter goes first and the flag is cleared, so neither events nor
// waiting work find a page half taken down. The listeners are removed before the flush, so a save
// status that changes during that write does not reach labels about to be destroyed.
NotesPage::~NotesPage()
{
    qApp->removeEventFilter(this);
    State &s = *_state;
    *s.alive = false;
    s.searchPause.cancel();
    if (StudyController *c = s.study) {
        c->removeListener(s.studyListener);
        c->noteChanges().removeListener(s.noteListener);
        c->saveStatus().removeListener(s.saveListener);
        // Leaving the page writes what was typed on it.
        (void)c->flush();
    }
    // The editor and toolbar hold the controller; they go before it.
    delete s.toolbar;
    delete s.findBar;
    delete s.editor;
    s.editor = nullptr;
}

// Runs once, from the constructor. The selection and the editing controller come first because the
// editor and toolbar are built on them; the listeners come after the widgets their callbacks
// refresh. refreshChrome then fills in the content and arrange picks the wide or narrow form.
void NotesPage::State::build()
{
    StudyController *c = study;
    if (c) {
        disciplineId = c->selectedDisciplineId();
        if (NotePageRef page = c->selectedNotePage()) {
            pageId = page->id;
            pageImages = page->images;
        }
    }
    NotePageRef page = c ? c->selectedNotePage() : NotePageRef{};
    // The callback stores the document under the ids the page follows at that moment, not under
    // ids fixed here. sync therefore changes the ids before it loads another document.
    text = std::make_unique<NoteEditingController>(
        page ? page->document : NoteDocument::plain({}), [this](const NoteDocumentRef &document) {
            // Stored only while a page is followed: without one the editor is read-only.
            if (study && disciplineId && pageId)
                study->setNoteDocument(*disciplineId, *pageId, document);
        });
    pens.setInk(0xFFEAC759);
    pens.setMark(0xFF5E4D16);

    root = new QVBoxLayout(q);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The title and the search: side by side on a wide page, the search under the title on a
    // narrow one (arrangeHeading).
    headingRow = new QWidget;
    headingRow->setObjectName(u"notes-heading"_s);
    // The row keeps its own height; what is left goes to the workspace, or under the empty state.
    headingRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    headingLayout = new QBoxLayout(QBoxLayout::LeftToRight, headingRow);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    heading = new PageHeading(u"Anotações Gerais"_s, QString(), nullptr, 16);
    heading->setTextScale(args.textScale);
    // The title and the search slot both have stretch 1, so side by side they take half the row
    // each.
    headingLayout->addWidget(heading, 1, Qt::AlignTop);
    searchSlot = new QWidget;
    auto *slotLayout = new QHBoxLayout(searchSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(buildSearch(), 0, Qt::AlignRight | Qt::AlignTop);
    headingLayout->addWidget(searchSlot, 1);
    arrangeHeading();
    root->addWidget(headingRow);

    empty = new EmptyState(u"Um lugar para suas ideias"_s,
                           u"Primeiro, adicione uma disciplina na tela de sessões."_s);
    empty->setObjectName(u"notes-empty"_s);
    root->addWidget(empty);

    auto *panelBody = new QWidget;
    auto *workRow = new QHBoxLayout(panelBody);
    workRow->setContentsMargins(0, 0, 0, 0);
    workRow->setSpacing(0);
    index = buildIndex();
    workRow->addWidget(index);

    auto *sheetBox = new QWidget;
    sheetBox->setObjectName(u"notes-sheet"_s);
    sheet = new QVBoxLayout(sheetBox);
    sheet->setContentsMargins(16, 12, 16, 12);
    sheet->setSpacing(0);

    // Narrow: discipline and page drop-downs with the page buttons.
    narrowBar = new QWidget;
    auto *narrowColumn = new QVBoxLayout(narrowBar);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(16);
    disciplineBox = new QComboBox;
    disciplineBox->setObjectName(u"note-discipline"_s);
    disciplineBox->setAccessibleName(u"Disciplina"_s);
    disciplineBox->setToolTip(u"Disciplina"_s);
    narrowColumn->addWidget(disciplineBox);
    auto *pageRow = new QHBoxLayout;
    pageRow->setSpacing(8);
    pageBox = new QComboBox;
    pageBox->setObjectName(u"note-page"_s);
    pageBox->setAccessibleName(u"Página"_s);
    pageBox->setToolTip(u"Página"_s);
    pageRow->addWidget(pageBox, 1);
    TirButton *add = makeButton(u"+"_s, TirButtonKind::outlined, u"note-new-page"_s, u"Nova página"_s);
    QObject::connect(add, &QAbstractButton::clicked, q, [this] { addPage(); });
    pageRow->addWidget(add);
    optionsButton =
        makeButton(u"⋯"_s, TirButtonKind::outlined, u"note-page-options"_s, u"Opções da página"_s);
    QObject::connect(optionsButton, &QAbstractButton::clicked, q, [this] { openPageMenu(optionsButton); });
    pageRow->addWidget(optionsButton);
    narrowColumn->addLayout(pageRow);
    // Listens to activated, which Qt emits for the user's choice and not for changes made by code,
    // so refilling the boxes in refreshNarrow does not select anything.
    QObject::connect(disciplineBox, &QComboBox::activated, q, [this](int i) {
        const QString id = disciplineBox->itemData(i).toString();
        // Choosing what is already chosen does nothing: it would write pending edits and refresh
        // the page for no change.
        if (!id.isEmpty() && id != disciplineId)
            select(id);
    });
    QObject::connect(pageBox, &QComboBox::activated, q, [this](int i) {
        const QString id = pageBox->itemData(i).toString();
        if (disciplineId && !id.isEmpty() && id != pageId)
            select(*disciplineId, id);
    });
    sheet->addWidget(narrowBar);

    // Wide: the discipline's title, then the page tabs.
    titleRow = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    disciplineTitle = makeLabel(QString(), 16, 600, QColor::fromRgba(TirColors::lightInk));
    disciplineTitle->setObjectName(u"note-discipline-title"_s);
    // This label holds markup for its coloured dot, unlike the others made by makeLabel. The
    // discipline's name must be escaped wherever the text is set, as refreshChrome does.
    disciplineTitle->setTextFormat(Qt::RichText);
    titleLayout->addWidget(disciplineTitle, 1);
    sheet->addWidget(titleRow);
    sheet->addSpacing(8);
    buildTabs();
    sheet->addWidget(tabsStrip);
    sheet->addSpacing(12);

    toolbarHolder = new QWidget;
    auto *toolbarLayout = new QVBoxLayout(toolbarHolder);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    sheet->addWidget(toolbarHolder);
    // An empty place between the toolbar and the text. setFindOpen puts the find bar here, so
    // opening it moves the text down and covers nothing.
    findHolder = new QVBoxLayout;
    sheet->addLayout(findHolder);
    sheet->addSpacing(8);

    readOnlyHint = makeLabel(u"Escolha ou crie uma página para escrever."_s, 12, 400,
                             QColor::fromRgba(TirColors::muted));
    readOnlyHint->setObjectName(u"note-read-only"_s);
    sheet->addWidget(readOnlyHint);

    NoteBlocksEditorOptions options;
    options.font = TirFonts::text(16);
    // The text font stays first; the two others supply symbols it has no glyph for, such as those
    // in formulas.
    options.font.setFamilies({options.font.family(), u"Segoe UI Symbol"_s, u"DejaVu Sans"_s});
    options.minLines = 14;
    options.hintText = u"O que você aprendeu hoje?"_s;
    // Covers the state at construction only. Later changes between having a page and having none
    // go through setEnabled in sync and refreshChrome.
    options.readOnly = !pageId.has_value();
    options.contextMenu = [this](NoteTextField &field) -> QMenu * {
        auto alive = this->alive;
        QMenu *menu = noteBlocksMenu(
            field, *text,
            [this, alive] {
                if (*alive)
                    editorFocus.requestFocus();
            },
            [this, alive] {
                if (*alive)
                    (void)paste(false);
            });
        // Decided when the menu opens: the entry is missing while another insertion runs or when
        // there is no page to take the image.
        if (!busy && pageId) {
            QAction *insert = menu->addAction(u"Inserir imagem…"_s);
            insert->setObjectName(u"note-insert-image"_s);
            QObject::connect(insert, &QAction::triggered, q, [this, alive] {
                if (*alive)
                    (void)addImage();
            });
        }
        return menu;
    };
    editor = new NoteBlocksEditor(*text, editorFocus, options);
    // The editor asks for the widget of an image by its id. imageWidget looks the record up in the
    // selected page at each call, so the editor keeps no records itself.
    editor->setImageWidget([this](const QString &id, qreal available, QWidget *existing) {
        return imageWidget(id, available, existing);
    });
    editor->setFileDrop([this](const QStringList &paths, const QPoint &at) { (void)dropImage(paths, at); });
    editor->setAccessibleName(u"Anotação"_s);
    sheet->addWidget(editor, 1);
    sheet->addSpacing(16);
    saveLine = makeLabel(QString(), 12, 400, QColor::fromRgba(TirColors::muted));
    saveLine->setObjectName(u"note-save-status"_s);
    sheet->addWidget(saveLine);
    exportLine =
        makeLabel(u"Preparando a cópia desta página…"_s, 12, 400, QColor::fromRgba(TirColors::muted));
    exportLine->setObjectName(u"note-exporting"_s);
    exportLine->hide();
    sheet->addSpacing(8);
    sheet->addWidget(exportLine);
    workRow->addWidget(sheetBox, 1);

    workspace = new Panel(panelBody, 0, PanelVariant::notebook);
    workspace->setObjectName(u"notes-workspace"_s);
    root->addWidget(workspace, 1);
    // Takes the room the workspace leaves while it is hidden (refreshChrome).
    root->addStretch(0);

    // The toolbar is first built in its wide form, as wide starts out true. arrange, at the end,
    // replaces it when the page turns out narrow.
    rebuildToolbar();
    if (c) {
        studyListener = c->addListener([this] { studyChanged(); });
        noteListener = c->noteChanges().addListener([this] { notesChanged(); });
        saveListener = c->saveStatus().addListener([this] { refreshSaveLine(); });
    }
    refreshChrome();
    arrange();
}

void NotesPage::State::rebuildToolbar()
{
    // Deleting a guarded pointer that is null is harmless, so the first call needs no special
    // case. Afterwards the pointer reads as null until the new toolbar is assigned.
    delete toolbar;
    NoteFormatToolbar::Args t;
    t.controller = text.get();
    t.pens = &pens;
    t.dense = wide;
    t.textScale = args.textScale;
    // Giving the keyboard back goes through the editor's focus object, so the toolbar needs no
    // pointer to the editor.
    t.onReturnFocus = [this] { editorFocus.requestFocus(); };
    // A menu's choice lands on the selection it was opened for, and only while that page and
    // document still stand.
    t.onCaptureTarget = [this] { captureToolTarget(); };
    t.onReleaseTarget = [this] { toolTarget.reset(); };
    t.onToggleScript = [this](const NoteScript &script) {
        // A result means that some character has no such form, and it holds that character. U+FFFC
        // is the placeholder an image or expression has in the text; it has no readable form, so
        // it gets a sentence of its own, while a character such as "Q" is quoted in the message.
        if (const std::optional<QString> problem = text->toggleScript(script)) {
            const QString label = script.label().toLower();
            notice(*problem == QString(QChar(0xFFFC))
                       ? QString(u"Imagens e expressões não viram "_s + label + u"."_s)
                       : QString(u"“"_s + *problem + u"” não tem forma de "_s + label + u"."_s));
        }
        editorFocus.requestFocus();
    };
    t.applyToTarget = [this](const std::function<void()> &action) { applyToolTarget(action); };
    t.onFraction = [this] {
        // The target is taken before customMath starts, which removes it from the state at once.
        // Without this capture customMath would find none and return.
        captureToolTarget();
        (void)customMath(NoteMathKind::fraction, std::nullopt);
    };
    t.onFormulas = [this] {
        captureToolTarget();
        (void)formulas();
    };
    // The narrow toolbar carries the image button; in both forms the text's context menu offers
    // the same action.
    if (!wide) {
        imageButton = makeButton(u"🖼"_s, TirButtonKind::outlined, u"note-add-image"_s,
                                 u"Adicionar imagem PNG/JPEG/WEBP estático"_s);
        // The toolbar may be rebuilt by a resize while an insertion is still running, so the new
        // button takes the present state and not simply enabled.
        imageButton->setEnabled(!busy);
        QObject::connect(imageButton, &QAbstractButton::clicked, q, [this] { (void)addImage(); });
        t.extraTools = {imageButton};
    }
    toolbar = new NoteFormatToolbar(std::move(t));
    toolbarHolder->layout()->addWidget(toolbar);
}

// --- following the controller ------------------------------------------------------------------

void NotesPage::State::sync()
{
    // Brings the editor in line with the controller's selection: it closes the find bar, copies
    // the ids and loads the document. It may be called as often as wanted, and returns early when
    // nothing differs.
    StudyController *c = study;
    if (!c)
        return;
    const NotePageRef page = c->selectedNotePage();
    // Taken before the early return below, so a change in the page's images alone is recorded too.
    pageImages = page ? page->images : QList<NoteImageRef>{};
    const std::optional<QString> nextPage = page ? std::optional(page->id) : std::nullopt;
    // The document is compared as well as the ids. After typing, the stored page holds the very
    // document the editor has, so the early return leaves the editor alone. When the page's text
    // was changed from elsewhere, the documents differ and the new one is loaded.
    if (disciplineId == c->selectedDisciplineId() && pageId == nextPage && page
        && text->document() == page->document)
        return;
    const bool hadPage = pageId.has_value();
    // The find bar's matches belong to the text being left, so it closes while that text is still
    // loaded.
    setFindOpen(false);
    // Both ids change before the load, so a document stored from here on goes to the page it
    // belongs to.
    disciplineId = c->selectedDisciplineId();
    pageId = nextPage;
    text->load(page ? page->document : NoteDocument::plain({}));
    // Images of the same id on another page are other records.
    editor->refreshImageWidgets();
    if (hadPage != pageId.has_value()) {
        // A discipline without a page shows its editor read-only: nothing typed there would be
        // stored, so nothing may be typed.
        editor->setEnabled(pageId.has_value());
    }
}

// Called for changes to notes, typing included, so it does the least it can: images only when
// their list changed, a load only when the document is not the one being edited, and in the index
// just the previews that differ.
void NotesPage::State::notesChanged()
{
    StudyController *c = study;
    if (!c)
        return;
    const NotePageRef page = c->selectedNotePage();
    const QList<NoteImageRef> images = page ? page->images : QList<NoteImageRef>{};
    if (images != pageImages) {
        // A record came or changed (a new width): the images over the text are built again.
        pageImages = images;
        editor->refreshImageWidgets();
    }
    // Without a page sync is still called, so that an editor showing a page that is gone is
    // emptied and disabled.
    if (!page || text->document() != page->document)
        sync();
    refreshIndex();
    if (searchPanel && searchPanel->isVisible())
        refreshResults();
}

void NotesPage::State::studyChanged()
{
    // Comes first because refreshChrome reads the ids that sync copies; the other way round it
    // would draw the former selection.
    sync();
    refreshChrome();
    // A page added, renamed, moved or deleted, or a discipline renamed, while the results show:
    // they are made again, so no row stands for a page that is gone or shows a former title.
    if (searchPanel && searchPanel->isVisible() && resultsOutdated())
        refreshResults();
}

// Compares the pages as they are now with those the results were made from. It finds a new or
// edited page, a renamed page, as renaming makes a new record, and a renamed discipline; the count
// at the end finds deletions.
bool NotesPage::State::resultsOutdated() const
{
    StudyController *c = study;
    // Answers yes without a controller, so refreshResults runs and hides the panel.
    if (!c)
        return true;
    const StudyState &state = *c->state();
    qsizetype pages = 0;
    for (const DisciplineRef &d : state.disciplines()) {
        for (const NotePageRef &p : state.notebooks().value(d->id)) {
            ++pages;
            const auto known = searchTexts.constFind(d->id + u'/' + p->id);
            if (known == searchTexts.cend() || known->page != p || known->disciplineName != d->name)
                return true;
        }
    }
    // A deleted page leaves no mismatch in the loop: with five known and one gone, the other four
    // all agree. Only 4 against 5 tells.
    return pages != searchTexts.size();
}

// Draws everything around the text from the copied selection: title, index, tabs, boxes and
// status. It switches between the empty state and the workspace, and with no discipline it stops
// after that, because the rest has nothing to show.
void NotesPage::State::refreshChrome()
{
    StudyController *c = study;
    // The id alone is not enough: a discipline removed since may still be named by it, so it is
    // looked up in the state too.
    const bool any = c && disciplineId.has_value() && c->state()->discipline(*disciplineId);
    empty->setVisible(!any);
    workspace->setVisible(any);
    // Addresses the stretch that build adds last, so nothing may be added to the root layout after
    // it. With the workspace hidden it takes the free height and holds the empty state up under
    // the title.
    root->setStretch(root->count() - 1, any ? 0 : 1);
    // Over the empty state the title keeps a wider gap than over the notebook.
    heading->setGap(any ? 16 : 24);
    search->setVisible(any);
    searchSlot->setVisible(any);
    // Needed after the slot was shown or hidden, since the heading's minimum height depends on
    // that.
    arrangeHeading();
    if (!any)
        return;
    // The name is escaped because this label reads markup: a discipline called "A<B" must show as
    // written. The dot takes the discipline's colour, the text the label's own.
    if (DisciplineRef d = c->state()->discipline(*disciplineId))
        disciplineTitle->setText(u"<span style=\"color:%1\">●</span>&nbsp;&nbsp;%2"_s.arg(
            QColor::fromRgba(d->color).name(), d->name.toHtmlEscaped()));
    setTextColor(disciplineTitle, QColor::fromRgba(TirColors::lightInk));
    editor->setEnabled(pageId.has_value());
    readOnlyHint->setVisible(!pageId.has_value());
    // These compare with what they last showed or simply refill, so calling them together after
    // any change costs little when nothing moved.
    refreshIndex();
    refreshTabs();
    refreshNarrow();
    refreshSaveLine();
    exportLine->setVisible(exporting);
    optionsButton->setEnabled(!exporting);
}

void NotesPage::State::arrangeHeading()
{
    // The text scale leaves this row alone: only the workspace turns narrow for large text.
    const bool beside = q->width() >= kWideWidth;
    // Beside: half the row each, at least 64 high; the title alone (no discipline, no search)
    // keeps only its own height and gap.
    headingRow->setMinimumHeight(beside && !searchSlot->isHidden() ? 64 : 0);
    // The minimum height above is set before this test, because it also depends on whether the
    // search slot is hidden, which can change while the direction stays the same.
    if (headingBeside == beside)
        return;
    headingBeside = beside;
    headingLayout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Under: the title's own gap above the search, and a little room between the search and
    // the notebook.
    headingLayout->setSpacing(beside ? 16 : 0);
    searchSlot->layout()->setContentsMargins(0, 0, 0, beside ? 0 : 12);
}

// Chooses between index with tabs and the two drop-downs, from the page's width and text scale. It
// runs at each resize, so the costly part, a new toolbar, is kept for the moment the form changes.
void NotesPage::State::arrange()
{
    arrangeHeading();
    const bool nextWide = isWide(q->width(), args.textScale);
    const bool changed = nextWide != wide;
    wide = nextWide;
    index->setVisible(wide);
    titleRow->setVisible(wide);
    tabsStrip->setVisible(wide);
    narrowBar->setVisible(!wide);
    // The boxes are dressed only once they are to be shown, when the page can read the theme it
    // stands in.
    if (!wide) {
        dressField(disciplineBox, disciplineBoxLook);
        dressField(pageBox, pageBoxLook);
    }
    // The toolbar's dense form and its image button are settled when it is built, so a change of
    // form needs a new one. Within the same form the old one stays.
    if (changed)
        rebuildToolbar();
    // The results' height is a share of the window's, so it follows a resize.
    if (searchPanel && searchPanel->isVisible())
        fitSearchList();
}

void NotesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new theme reaches the page as a new palette.
    if (event->type() == QEvent::PaletteChange && _state && _state->searchField)
        _state->dressFields();
}

void NotesPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _state->arrange();
}

// --- index, tabs, drop-downs, status ------------------------------------------------------------

QWidget *NotesPage::State::buildIndex()
{
    auto *box = new QWidget;
    box->setObjectName(u"notes-index"_s);
    box->setFixedWidth(kIndexWidth);
    box->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(12, 0, 8, 0);
    head->addWidget(makeLabel(u"DISCIPLINAS"_s, 11, 700, QColor::fromRgba(TirColors::muted)), 1);
    // The toggle's value is the opposite of showSuspended: true while the disciplines without a
    // session are hidden. Pressing it empties the remembered key, which forces the list to be made
    // again.
    ghost = new TirGhostToggle(true, u"Mostrar disciplinas sem sessão"_s, [this] {
        showSuspended = !showSuspended;
        shownIndex.clear();
        refreshIndex();
    });
    ghost->setObjectName(u"notes-session-ghost"_s);
    ghost->setAccessibleName(u"Mostrar disciplinas sem sessão"_s);
    head->addWidget(ghost);
    column->addLayout(head);
    indexEmpty =
        makeLabel(u"Nenhuma disciplina nas sessões. Use o fantasminha para mostrar as disciplinas salvas."_s,
                  12, 400, QColor::fromRgba(TirColors::muted));
    indexEmpty->setWordWrap(true);
    indexEmpty->setContentsMargins(12, 0, 12, 0);
    column->addWidget(indexEmpty);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"notes-index-list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThinScrollBar(scroll->verticalScrollBar());
    // The rows take the focus; the list would hold it without showing it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    indexRows = new QVBoxLayout(list);
    indexRows->setContentsMargins(0, 0, 0, 0);
    indexRows->setSpacing(0);
    scroll->setWidget(list);
    // The scroll area turns its content's background on: the index stands on the panel instead.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return box;
}

// Has a slow way and a quick one. When the disciplines, their order or the selection changed, the
// rows are made again; otherwise only previews that differ are set, which is what happens while
// the user types. Scroll position and focus then survive the typing.
void NotesPage::State::refreshIndex()
{
    StudyController *c = study;
    if (!c || !indexRows)
        return;
    const StudyState &state = *c->state();
    const DisciplineGroups groups =
        groupDisciplines(state.disciplines(), sessionDisciplineIds(state), showSuspended, disciplineId);
    // The key lists all that makes rows differ, except the previews. The bar between the two
    // groups matters: without it, a discipline that moves from the end of one group to the start
    // of the next would leave the key the same.
    QStringList key{disciplineId.value_or(QString()), showSuspended ? u"1"_s : u"0"_s};
    for (const DisciplineRef &d : groups.primary)
        key << d->id << d->name << QString::number(d->color);
    key << u"|"_s;
    for (const DisciplineRef &d : groups.others)
        key << d->id << d->name << QString::number(d->color);
    if (key != shownIndex) {
        shownIndex = key;
        // The raw row pointers are dropped before the widgets are given up for deletion, so the
        // map does not hold rows on their way out.
        rows.clear();
        clearLayout(indexRows);
        const auto addRow = [this, &state](const DisciplineRef &d) {
            auto *row =
                new NotebookRow(*d, previewOf(d->id, state.notebooks().value(d->id)), d->id == disciplineId);
            // The id is captured by value, since choosing a discipline rebuilds the list and this
            // row goes with it.
            QObject::connect(row, &QAbstractButton::clicked, q, [this, id = d->id] { select(id); });
            rows.insert(d->id, row);
            indexRows->addWidget(row);
        };
        for (const DisciplineRef &d : groups.primary)
            addRow(d);
        if (!groups.others.isEmpty())
            indexRows->addWidget(new SuspendedDivider(u"notes-suspended"_s));
        for (const DisciplineRef &d : groups.others)
            addRow(d);
        indexRows->addStretch(1);
        ghost->setValue(!showSuspended);
        ghost->setToolTip(showSuspended ? u"Esconder disciplinas sem sessão"_s
                                        : u"Mostrar disciplinas sem sessão"_s);
        ghost->setAccessibleName(ghost->toolTip());
        indexEmpty->setVisible(groups.primary.isEmpty() && groups.others.isEmpty());
        // Notebooks no longer listed keep no pages alive here.
        for (auto it = previews.begin(); it != previews.end();)
            it = rows.contains(it.key()) ? std::next(it) : previews.erase(it);
        return;
    }
    // The listed rows are right, so only their texts are checked. previewOf answers from its store
    // for notebooks whose pages are the same records.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QString preview = previewOf(it.key(), state.notebooks().value(it.key()));
        if (preview != it.value()->preview())
            it.value()->setPreview(preview);
    }
}

QString NotesPage::State::previewOf(const QString &id, const Notebook &pages)
{
    // Pages are immutable records: the same records in the same order give the same preview.
    const auto same = [](const Notebook &a, const Notebook &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const NotePageRef &x, const NotePageRef &y) { return x == y; });
    };
    // Comparing references is enough and costs no reading of text. When one page is edited its
    // record is replaced, so its notebook fails the test and is read again while the others keep
    // their stored text.
    if (const auto it = previews.constFind(id); it != previews.cend() && same(it->pages, pages))
        return it->text;
    QString text = notebookPreview(pages);
    previews.insert(id, Preview{pages, text});
    return text;
}

// Makes the strip once: the scrolling list, the add, all-pages and options buttons, a stretch, and
// the floating-window button when there are note windows. The tabs themselves come from
// refreshTabs and the widths from layoutTabs.
void NotesPage::State::buildTabs()
{
    tabsStrip = new QWidget;
    tabsStrip->setObjectName(u"note-page-tabs"_s);
    tabsStrip->setAccessibleName(u"Páginas"_s);
    tabsStrip->setFixedHeight(kStripHeight + kStripLine);
    auto *column = new QVBoxLayout(tabsStrip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *rowBox = new QWidget;
    rowBox->setFixedHeight(kStripHeight);
    column->addWidget(rowBox);
    stripLine = new StripLine;
    column->addWidget(stripLine);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabsList = new TabList;
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    tabsInner = new QHBoxLayout(holder);
    tabsInner->setContentsMargins(0, 0, 0, 0);
    tabsInner->setSpacing(kTabGap);
    tabsList->setWidget(holder);
    row->addWidget(tabsList, 0, Qt::AlignBottom);
    TirButton *add = makeButton(u"+"_s, TirButtonKind::text, u"note-add-page"_s, u"Nova página"_s);
    add->setFixedSize(kStripButton, kStripButton);
    QObject::connect(add, &QAbstractButton::clicked, q, [this] { addPage(); });
    row->addWidget(add);
    allPages = new TirIconButton(new TirLineIcon(TirLineGlyph::dropDown));
    allPages->setObjectName(u"note-page-tabs-all"_s);
    allPages->setAccessibleName(u"Todas as páginas"_s);
    allPages->setToolTip(u"Todas as páginas"_s);
    allPages->setFixedSize(kStripButton, kStripButton);
    allPages->hide();
    QObject::connect(allPages, &QAbstractButton::clicked, q, [this] { openAllPages(); });
    row->addWidget(allPages);
    tabsOptions = makeButton(u"⋯"_s, TirButtonKind::text, u"note-page-tabs-options"_s, u"Opções da página"_s);
    // Only the height is fixed. The width is left to the button's own hint, which layoutTabs reads
    // when it adds up the buttons.
    tabsOptions->setFixedHeight(kStripButton);
    QObject::connect(tabsOptions, &QAbstractButton::clicked, q, [this] { openPageMenu(tabsOptions); });
    row->addWidget(tabsOptions);
    row->addStretch(1);
    if (args.noteWindows) {
        floatButton = new TirIconButton(new TirLineIcon(TirLineGlyph::floatingNote));
        floatButton->setObjectName(u"note-float-open"_s);
        floatButton->setAccessibleName(u"Abrir em janela flutuante"_s);
        floatButton->setToolTip(u"Abrir em janela flutuante"_s);
        floatButton->setFixedSize(kStripButton, kStripButton);
        QObject::connect(floatButton, &QAbstractButton::clicked, q, [this] { (void)openFloating(); });
        row->addWidget(floatButton);
    }
    // Its width decides how many tabs show; a wheel turn over the tabs scrolls them sideways.
    tabsStrip->installEventFilter(q);
    tabsList->viewport()->installEventFilter(q);
}

// Rebuilds the tabs when the discipline, the chosen page, an export or a title changed. The
// buttons and the coloured line are set before that test, as they cost nothing to set again.
void NotesPage::State::refreshTabs()
{
    StudyController *c = study;
    if (!c || !disciplineId)
        return;
    const Notebook pages = c->state()->notebooks().value(*disciplineId);
    QStringList key{*disciplineId, pageId.value_or(QString()), exporting ? u"x"_s : QString()};
    for (const NotePageRef &p : pages)
        key << p->id << p->title;
    tabsOptions->setEnabled(!exporting);
    if (floatButton)
        floatButton->setEnabled(!exporting);
    const auto chosen = std::find_if(pages.cbegin(), pages.cend(),
                                     [this](const NotePageRef &p) { return pageId && p->id == *pageId; });
    // Takes the colour of the chosen tab by the same rule as the tabs: the page at index 12 gives
    // 12 % 11 = 1, the second colour. With no chosen page the line turns transparent.
    stripLine->setColor(chosen == pages.cend()
                            ? QColor(Qt::transparent)
                            : QColor::fromRgba(kTabColors[size_t((chosen - pages.cbegin()) % 11)]));
    if (key == shownTabs)
        return;
    shownTabs = key;
    if (tabsDiscipline != disciplineId) {
        // Another discipline starts a fresh strip: from its first tab, no press remembered.
        tabsDiscipline = disciplineId;
        tabsList->horizontalScrollBar()->setValue(0);
        lastPress.reset();
    }
    clearLayout(tabsInner);
    tabs.clear();
    tabExtents.clear();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const NotePageRef &p = pages.at(i);
        // Measuring text is the dear part of building a tab, so a width once found for a title is
        // used again. Two pages with the same title share it.
        auto width = titleWidths.constFind(p->title);
        if (width == titleWidths.cend())
            width = titleWidths.insert(p->title, tabExtent(p->title, args.textScale));
        tabExtents.append(*width);
        auto *tab = new PageTab(*p, kTabColors[size_t(i % 11)], p->id == pageId, *width, args.textScale);
        // Captures the id by value: the press may select another page, which rebuilds the strip
        // and gives up this very tab.
        QObject::connect(tab, &QAbstractButton::clicked, q, [this, id = p->id] { tabPressed(id); });
        // The holder wraps the tab and is what goes into the layout. Its entries are asked for
        // when the menu opens, and tabMenu selects the page then. The enabled flag is fixed here,
        // which is why an export is part of the key.
        auto *menu =
            new SessionContextMenu(tab,
                                   SessionContextMenuArgs{
                                       .entries = [this, id = p->id] { return tabMenu(id); },
                                       .onSelected = [this](const QString &value) { onPageMenu(value); },
                                       .enabled = !exporting,
                                       .label = u"Opções da página"_s,
                                       .clock = &clock,
                                   });
        menu->setObjectName(u"note-tab-menu-holder-"_s + p->id);
        tabsInner->addWidget(menu, 0, Qt::AlignBottom);
        tabs.append(tab);
    }
    tabsInner->addStretch(1);
    layoutTabs();
    // Needed beside layoutTabs, which reveals the chosen tab only when the strip's width changed.
    // Here the tabs changed while the width may be the same.
    revealTab();
}

// Shares the strip's width between the tabs and the buttons. It runs at each resize of the strip
// and after each rebuild of the tabs.
void NotesPage::State::layoutTabs()
{
    const int width = tabsStrip->width();
    const bool widthChanged = width != stripWidth;
    stripWidth = width;
    // The options button is as wide as its mark asks.
    const int buttons = kStripButton * (floatButton ? 2 : 1) + tabsOptions->sizeHint().width();
    const TabFit fit = fitTabs(tabExtents, kTabGap, width, buttons);
    allPages->setVisible(fit.overflows);
    tabsList->setWanted(fit.listWidth);
    // No tab is wider than the list itself.
    int content = 0;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // In a strip so narrow that the list is smaller than one tab, the tab shrinks to the list,
        // so its title is cut with an ellipsis instead of running out of view.
        const int w = std::min(tabExtents.at(i), fit.listWidth);
        if (tabs.at(i))
            tabs.at(i)->setFixedWidth(w);
        content += w + (i > 0 ? kTabGap : 0);
    }
    // The scroll area fits its content to the viewport, so without a minimum the tabs would be
    // squeezed or clipped instead of scrolling. Two tabs of 100 give 202 with their gap.
    tabsList->widget()->setMinimumWidth(content);
    // Only a new width calls for a scroll here. Otherwise each refresh would pull back a strip the
    // user had scrolled by hand.
    if (widthChanged)
        revealTab();
}

void NotesPage::State::revealTab(int attempts)
{
    // After the layout has run, so that the list has its new width and length.
    QMetaObject::invokeMethod(
        q,
        [this, alive = alive, attempts] {
            // The flag is read from the lambda's own copy first; the widgets after it belong to
            // the state.
            if (!*alive || !tabsList->isVisible())
                return;
            // Looks the tab up by its object name, the one thing here that ties a tab to its page.
            // Old tabs cannot match: their names were cleared and they left the list.
            const auto at = std::find_if(tabs.cbegin(), tabs.cend(), [this](const QPointer<PageTab> &t) {
                return t && t->objectName() == u"note-tab-"_s + pageId.value_or(QString());
            });
            if (!pageId || at == tabs.cend())
                return;
            // Uses the widths the tabs really have now, since layoutTabs may have made some
            // narrower than their natural extent.
            QList<int> shown;
            for (const QPointer<PageTab> &t : std::as_const(tabs))
                shown.append(t ? t->width() : 0);
            QScrollBar *bar = tabsList->horizontalScrollBar();
            const qsizetype index = at - tabs.cbegin();
            const int viewport = tabsList->viewport()->width();
            // Asked with no upper limit, so the answer is where the tab belongs even if the list
            // has not grown yet. Were it cut to the present maximum, the test below could not tell
            // that a retry is needed.
            const int wanted = NotesPage::revealTab(shown, kTabGap, index, bar->value(), viewport,
                                                    std::numeric_limits<int>::max());
            bar->setValue(std::clamp(wanted, 0, bar->maximum()));
            // The list may reach its new length a frame or two later.
            if (wanted > bar->maximum() && attempts > 0)
                revealTab(attempts - 1);
        },
        Qt::QueuedConnection);
}

// Returns true in both cases, so the scroll area does not handle the turn by itself. Whether the
// event is accepted or ignored decides if an enclosing widget gets it.
bool NotesPage::State::tabsWheel(QWheelEvent *event)
{
    QScrollBar *bar = tabsList->horizontalScrollBar();
    if (bar->maximum() <= 0) {
        // Tabs that all fit leave the turn to whatever encloses them.
        event->ignore();
        return true;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint steps = event->angleDelta();
    // Turning the wheel down (or right) moves on to later tabs, a notch at a time.
    const int delta = !pixels.isNull() ? -(pixels.x() + pixels.y()) : -(steps.x() + steps.y()) / 2;
    bar->setValue(std::clamp(bar->value() + delta, 0, bar->maximum()));
    event->accept();
    return true;
}

// Lists all pages of the discipline, for strips too narrow to show their tabs. It reads the pages
// at the moment of opening, so it does not depend on which tabs are built.
void NotesPage::State::openAllPages()
{
    StudyController *c = study;
    if (!c || !disciplineId)
        return;
    const QString discipline = *disciplineId;
    const Notebook pages = c->state()->notebooks().value(discipline);
    auto *menu = new TirMenu(q);
    menu->setObjectName(u"note-page-tabs-menu"_s);
    menu->setAccessibleName(u"Todas as páginas"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kAllPagesMinWidth);
    menu->setMaximumWidth(kAllPagesMaxWidth);
    // Many pages scroll inside the menu.
    menu->setMaximumHeight(kAllPagesMaxHeight);
    // The title gives way to the mark, its square and the padding.
    const int titleRoom = kAllPagesMaxWidth - 2 * TirMenu::kHorizontalPadding - 24 - 20;
    const QFontMetrics metrics(menu->font());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const NotePageRef &p = pages.at(i);
        // The same position and modulus as the tab, so a page keeps its colour in both places. The
        // mark is drawn for the page's present pixel ratio.
        QAction *action = menu->addAction(tabSwatch(kTabColors[size_t(i % 11)], q->devicePixelRatioF()),
                                          metrics.elidedText(p->title, Qt::ElideRight, titleRoom));
        action->setObjectName(u"note-tab-menu-"_s + p->id);
        action->setToolTip(p->title);
        action->setCheckable(true);
        action->setChecked(p->id == pageId);
        QObject::connect(action, &QAction::triggered, q, [this, discipline, id = p->id] {
            // Only while the strip still shows that discipline.
            if (disciplineId == discipline)
                select(discipline, id);
        });
    }
    menu->popupUnder(allPages);
}

void NotesPage::State::refreshNarrow()
{
    StudyController *c = study;
    if (!c)
        return;
    // Emptying and refilling a box changes its current index several times; the blockers keep
    // those steps from being signalled until the function ends.
    const QSignalBlocker blockD(disciplineBox);
    const QSignalBlocker blockP(pageBox);
    disciplineBox->clear();
    for (const DisciplineRef &d : c->state()->disciplines())
        disciplineBox->addItem(d->name, d->id);
    // An id that is not in the box gives -1, which leaves it with no entry chosen. The page box
    // below does the same for a discipline without a page.
    disciplineBox->setCurrentIndex(disciplineBox->findData(disciplineId.value_or(QString())));
    pageBox->clear();
    if (disciplineId) {
        for (const NotePageRef &p : c->state()->notebooks().value(*disciplineId))
            pageBox->addItem(p->title, p->id);
    }
    // Comes after the box is filled, as the index refers to the entries just added.
    pageBox->setCurrentIndex(pageBox->findData(pageId.value_or(QString())));
}

void NotesPage::State::refreshSaveLine()
{
    StudyController *c = study;
    if (!c || !saveLine)
        return;
    switch (c->saveStatus().value()) {
    case StateSaveStatus::saved:
        saveLine->setText(u"Salvo neste dispositivo"_s);
        break;
    case StateSaveStatus::pending:
        saveLine->setText(u"Alterações em memória · salvando em instantes…"_s);
        break;
    case StateSaveStatus::saving:
        saveLine->setText(u"Salvando neste dispositivo…"_s);
        break;
    case StateSaveStatus::failed:
        saveLine->setText(u"Falha ao salvar · faça um backup antes de fechar"_s);
        break;
    }
    const bool failed = c->saveStatus().value() == StateSaveStatus::failed;
    // The colour is set at each call, so the line returns to its muted tone after a failure has
    // passed.
    setTextColor(saveLine, QColor::fromRgba(failed ? 0xFFEE8383 : TirColors::muted));
    saveLine->setAccessibleName(saveLine->text());
}

// Closes whatever bar there is and, if asked, opens a new one. Opening again therefore replaces
// the query, as when Ctrl+F is pressed with another selection. Closing clears the search in the
// text too, so no matches stay marked.
void NotesPage::State::setFindOpen(bool open, const QString &query)
{
    if (findBar) {
        delete findBar;
        findBar = nullptr;
    }
    findOpen = open;
    if (!open) {
        text->clearSearch();
        return;
    }
    ++findGeneration;
    findQuery = query;
    // The search is started before the bar exists, so the bar begins with the same query and finds
    // it already run.
    text->search(query);
    NoteFindBar::Args a;
    a.controller = text.get();
    a.clock = &clock;
    a.initialQuery = query;
    a.onLocate = [this] { editor->showOffset(text->selection().extent); };
    // The request comes from inside the bar, and setFindOpen deletes the bar at once. The call is
    // queued for that reason; made directly, the bar would be destroyed in the middle of its own
    // event.
    a.onClose = [this, alive = alive] {
        if (!*alive)
            return;
        // The bar is deleted after its own event has run.
        QMetaObject::invokeMethod(
            q,
            [this] {
                setFindOpen(false);
                editorFocus.requestFocus();
            },
            Qt::QueuedConnection);
    };
    findBar = new NoteFindBar(std::move(a));
    findBar->setObjectName(u"find-"_s + disciplineId.value_or(QString()) + u"-"_s + pageId.value_or(QString())
                           + u"-"_s + QString::number(findGeneration));
    findHolder->addWidget(findBar);
    // Opened from a selection or a search result, the bar takes the text straight to a match.
    // Opened empty, it leaves the caret and the scroll position as they are.
    if (!query.isEmpty()) {
        text->selectSearchMatch(0);
        editor->showOffset(text->selection().extent);
    }
}

// --- pages group --------------------------------------------------------------------------------

void NotesPage::State::notice(const QString &message) const
{
    // Without a notice host around the page the message is dropped, so nothing that must happen
    // may depend on it having been seen.
    if (TirNoticeHost *host = TirNoticeHost::of(q))
        host->showNotice(message, {}, {}, kNoticeMs);
}

void NotesPage::State::select(const QString &discipline, const std::optional<QString> &page)
{
    StudyController *c = study;
    if (!c)
        return;
    // The editor gives up the keyboard while it still shows the page being left, so that further
    // keys do not land in the middle of the change.
    if (QWidget *focus = QApplication::focusWidget(); focus && editor->isAncestorOf(focus))
        focus->clearFocus();
    // The edits of the page being left are written now, not after the typing pause.
    (void)c->flush();
    // The discipline comes first, since a page is chosen inside the selected one. Without a page
    // id the controller's own choice stands, and sync reads back whichever page that is.
    c->selectDiscipline(discipline);
    if (page)
        c->selectNotePage(*page);
    // The controller's listener may already have done this. A second call then finds the ids and
    // the document equal and returns early.
    sync();
    refreshChrome();
}

void NotesPage::State::addPage()
{
    StudyController *c = study;
    // A composition in progress belongs to the present page and would be cut off by a change of
    // page, so the request is ignored until it ends.
    if (!c || !disciplineId || text->isComposing())
        return;
    QStringList titles;
    for (const NotePageRef &p : c->state()->notebooks().value(*disciplineId))
        titles << p->title;
    // The title is worked out from the titles of this discipline alone, so each notebook numbers
    // its pages by itself.
    c->addNotePage(newPageTitle(titles));
    sync();
    refreshChrome();
    editorFocus.requestFocus();
}

// The silent test for work that waited. Pages are immutable records, so comparing the reference
// also notices an edit of the same page, while the data revision notices changes elsewhere in the
// data.
bool NotesPage::State::pageActionMatches(const std::optional<QString> &discipline, const NotePageRef &page,
                                         qint64 revision) const
{
    StudyController *c = study;
    return c && revision == c->dataRevision() && discipline == c->selectedDisciplineId()
        && page == c->selectedNotePage();
}

// The same test for actions that the user is waiting on: a mismatch is reported, while a missing
// controller ends it without a word.
bool NotesPage::State::pageActionCurrent(const std::optional<QString> &discipline, const NotePageRef &page,
                                         qint64 revision) const
{
    if (!shown())
        return false;
    if (pageActionMatches(discipline, page, revision))
        return true;
    notice(pageMoved());
    return false;
}

// Used by both the tab's context menu and the options button. The values are matched as strings in
// onPageMenu, so an entry added here needs its branch there.
QList<SessionMenuEntry> NotesPage::State::pageMenuItems() const
{
    StudyController *c = study;
    const Notebook pages = c && disciplineId ? c->state()->notebooks().value(*disciplineId) : Notebook{};
    // The position is -1 without a page, which disables both moves. With three pages, index 0
    // allows only the move after, index 2 only the move before, and index 1 both.
    const qsizetype at = pageId ? notePageIndex(pages, *pageId) : -1;
    return {
        {.value = u"find"_s, .label = u"Localizar nesta página · Ctrl+F"_s, .key = u"note-find"_s},
        {.value = u"float"_s, .label = u"Abrir em janela flutuante"_s, .key = u"note-float"_s},
        {.divider = true},
        {.value = u"rename"_s, .label = u"Renomear página"_s, .key = u"note-page-rename"_s},
        {.value = u"duplicate"_s, .label = u"Criar cópia da página"_s, .key = u"note-page-duplicate"_s},
        {.value = u"before"_s,
         .label = u"Mover página para antes"_s,
         .enabled = at > 0,
         .key = u"note-page-before"_s},
        {.value = u"after"_s,
         .label = u"Mover página para depois"_s,
         .enabled = at >= 0 && at < pages.size() - 1,
         .key = u"note-page-after"_s},
        {.value = u"transfer"_s,
         .label = u"Mover para outra disciplina…"_s,
         .enabled = !busy && c && c->state()->disciplines().size() > 1,
         .key = u"note-page-transfer"_s},
        {.value = u"delete"_s,
         .label = u"Excluir página"_s,
         .enabled = pages.size() > 1,
         .key = u"note-page-delete"_s},
        {.divider = true},
        {.value = u"export"_s, .label = u"Exportar página…"_s, .key = u"note-page-export"_s},
    };
}

void NotesPage::State::capturePageMenu()
{
    StudyController *c = study;
    if (!c)
        return;
    pageMenuTarget = MenuTarget{c->selectedDisciplineId(), c->selectedNotePage(), c->dataRevision()};
}

QList<SessionMenuEntry> NotesPage::State::tabMenu(const QString &page)
{
    // The actions apply to the controller's selected page, so a menu opened on another tab selects
    // that tab first. This rebuilds the strip, the holder asking for these entries included; it
    // survives the call because clearLayout defers the deletion.
    if (disciplineId && page != pageId)
        select(*disciplineId, page);
    // Taken after the selection, or the target would be the former page and each choice would be
    // refused.
    capturePageMenu();
    return pageMenuItems();
}

void NotesPage::State::openPageMenu(QWidget *anchor)
{
    if (exporting)
        return;
    capturePageMenu();
    auto *menu = new TirMenu(q);
    menu->setObjectName(u"note-page-menu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const SessionMenuEntry &entry : pageMenuItems()) {
        if (entry.divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.label);
        action->setObjectName(entry.key);
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, q, [this, value = entry.value] { onPageMenu(value); });
    }
    QObject::connect(menu, &QMenu::aboutToHide, q, [this, alive = alive] {
        // A choice runs after the menu hides; a dismissal leaves nothing captured.
        QMetaObject::invokeMethod(
            q,
            [this, alive] {
                if (*alive)
                    pageMenuTarget.reset();
            },
            Qt::QueuedConnection);
    });
    menu->popupUnder(anchor);
}

void NotesPage::State::onPageMenu(const QString &value)
{
    if (!pageMenuTarget)
        return;
    // The target is copied and cleared before anything else, so a choice uses it once. The check
    // below then compares it with the present selection and reports a page that has moved on.
    const MenuTarget target = *pageMenuTarget;
    pageMenuTarget.reset();
    if (!pageActionCurrent(target.disciplineId, target.page, target.revision))
        return;
    StudyController *c = study;
    if (value == u"find") {
        // A selection becomes the query, and without one the bar opens empty. It is read before
        // setFindOpen changes anything in the text.
        const NoteTextSelection sel = text->selection();
        setFindOpen(true,
                    sel.isValid() && !sel.isCollapsed()
                        ? text->document()->plainTextRange(sel.start(), sel.end())
                        : QString());
    } else if (value == u"float") {
        (void)openFloating();
    } else if (value == u"rename") {
        (void)renamePage();
    } else if (value == u"delete") {
        (void)removePage();
    } else if (value == u"transfer") {
        (void)transferPage();
    } else if (value == u"export") {
        (void)exportPage();
    } else if (value == u"duplicate" || value == u"before" || value == u"after") {
        if (value == u"duplicate")
            c->duplicateNotePage(target.page->id);
        else
            c->moveNotePage(target.page->id, value == u"before" ? -1 : 1);
        sync();
        refreshChrome();
        editorFocus.requestFocus();
    }
}

void NotesPage::State::tabPressed(const QString &page)
{
    // Decides a double press by page and time, not by the widget's own double click: the first
    // press may rebuild the strip, so the second lands on another widget that stands for the same
    // page.
    const qint64 now = clock.elapsedUs();
    const bool twice = lastPress == page && now - lastPressUs <= kDoublePressUs;
    // Forgetting the page after a pair stops a third quick press from counting as a second pair.
    // Presses at 0, 250 and 400 ms rename once, and the third starts anew.
    lastPress = twice ? std::nullopt : std::optional(page);
    lastPressUs = now;
    if (disciplineId)
        select(*disciplineId, page);
    // The page must really be the selected one by now, since the rename acts on the controller's
    // selection.
    if (twice && page == pageId && !exporting) {
        capturePageMenu();
        (void)renamePage();
    }
}

QCoro::Task<> NotesPage::State::openFloating()
{
    const QPointer<NoteWindowsController> windows = args.noteWindows;
    if (!windows || !disciplineId || !pageId)
        co_return;
    const std::shared_ptr<bool> living = alive;
    // The ids are passed before the wait. The page may show something else when the window is
    // open, and the only thing left to do then is report a refusal.
    QCoro::Task<NoteWindowOpening> opening = windows->open(*disciplineId, *pageId);
    const NoteWindowOpening opened = co_await std::move(opening);
    // The local copy is tested first, because shown reads members of a state that may be gone.
    if (!*living || !shown())
        co_return;
    if (opened == NoteWindowOpening::limitReached)
        notice(u"Feche uma nota flutuante para abrir outra (máximo de 5)."_s);
    else if (opened == NoteWindowOpening::failed)
        notice(u"Não foi possível abrir a janela flutuante."_s);
}

QCoro::Task<> NotesPage::State::renamePage()
{
    StudyController *c = study;
    if (!c)
        co_return;
    // What the rename acts on is fixed before the dialog opens. After it closes, page, discipline
    // and revision must still match, or the title would go to another page.
    const NotePageRef page = c->selectedNotePage();
    const std::optional<QString> discipline = c->selectedDisciplineId();
    const qint64 revision = c->dataRevision();
    if (!page)
        co_return;
    // Made out here so that the builder can fill and place it. The builder holds it by reference,
    // which is good because the coroutine's locals last until the dialog has been answered.
    auto field = new QLineEdit(page->title);
    const TirDialogRoute::Builder build = [&field](TirDialogRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(makeLabel(u"Título da página"_s, 12, 500, QColor::fromRgba(TirColors::muted)));
        field->setParent(content);
        field->setObjectName(u"note-page-title"_s);
        field->setAccessibleName(u"Título da página"_s);
        field->setMaxLength(120);
        field->setFont(TirFonts::text(14));
        makeKitField(field, kitFieldLook(&route));
        column->addWidget(field);
        const auto save = [&route, field] {
            // A title of blanks does not close the dialog: Enter and the save button just do
            // nothing. The text is passed on as typed; only the test trims it.
            if (!field->text().trimmed().isEmpty())
                route.pop(field->text());
        };
        QObject::connect(field, &QLineEdit::returnPressed, &route, save);
        TirButton *cancel = makeButton(u"Cancelar"_s, TirButtonKind::text, u"note-page-title-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        TirButton *ok = makeButton(u"Salvar"_s, TirButtonKind::filled, u"note-page-title-save"_s);
        QObject::connect(ok, &QAbstractButton::clicked, &route, save);
        route.setInitialFocus(field);
        return new TirAlertDialog(u"Renomear página"_s, content, {cancel, ok}, false, 360);
    };
    const auto alive = this->alive;
    QCoro::Task<QVariant> showing = showTirDialog(build, q);
    const QVariant result = co_await std::move(showing);
    // Cancelling closes the route without a value, so the result is no string and the rename ends
    // here.
    if (!*alive || result.typeId() != QMetaType::QString)
        co_return;
    if (!pageActionCurrent(discipline, page, revision))
        co_return;
    // Goes through the guarded member, which pageActionCurrent has just found alive, and not
    // through the pointer taken before the wait.
    study->renameNotePage(page->id, result.toString());
    sync();
    refreshChrome();
}

QCoro::Task<> NotesPage::State::removePage()
{
    StudyController *c = study;
    if (!c)
        co_return;
    const NotePageRef page = c->selectedNotePage();
    const std::optional<QString> discipline = c->selectedDisciplineId();
    const qint64 revision = c->dataRevision();
    if (!page)
        co_return;
    const auto alive = this->alive;
    QCoro::Task<bool> asking = confirmAction(
        q, u"Excluir esta página?"_s,
        u"“"_s + page->title
            + u"”, seu texto e suas imagens serão removidos da lista de páginas. As outras páginas serão mantidas. Faça um backup nas configurações se quiser guardar uma cópia."_s,
        u"Excluir"_s);
    const bool yes = co_await std::move(asking);
    // The flag is tested before the rest, since the later tests read members. The answer comes
    // before the comparison, so declining brings up no notice about a page that moved.
    if (!*alive || !yes || !pageActionCurrent(discipline, page, revision))
        co_return;
    study->removeNotePage(page->id);
    sync();
    refreshChrome();
}

QCoro::Task<> NotesPage::State::transferPage()
{
    StudyController *c = study;
    if (!c)
        co_return;
    // The discipline record is kept as well as its id: a rename during the dialog replaces the
    // record, and the comparison before the move sees that.
    const DisciplineRef discipline = c->selectedDiscipline();
    const NotePageRef page = c->selectedNotePage();
    if (!discipline || !page)
        co_return;
    const std::optional<QString> disciplineIdAtStart = c->selectedDisciplineId();
    const qint64 revision = c->dataRevision();
    QList<DisciplineRef> destinations;
    for (const DisciplineRef &d : c->state()->disciplines())
        if (d != discipline)
            destinations.append(d);
    if (destinations.isEmpty())
        co_return;
    // A floating window of the page may hold edits not yet saved; the move would retire the
    // window (its page left its discipline) and those edits would be answered "gone".
    const QPointer<NoteWindowsController> windows = args.noteWindows;
    // Asked twice, before the dialog and after it, because a floating window can be opened while
    // the dialog is up.
    const auto floatingOpen = [&windows, &page, &disciplineIdAtStart] {
        return windows && disciplineIdAtStart && windows->showsPage(*disciplineIdAtStart, page->id);
    };
    if (floatingOpen()) {
        notice(u"Feche a janela flutuante desta página antes de movê-la."_s);
        co_return;
    }

    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *list = new QScrollArea;
        list->setObjectName(u"note-transfer-destinations"_s);
        list->setAccessibleName(u"Disciplinas de destino"_s);
        list->setWidgetResizable(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const QScreen *screen = q->screen();
        const int screenHeight = screen ? screen->availableGeometry().height() : 720;
        // 55 % of the free screen height within 140 and 360: a height of 400 gives 220, while 720
        // gives 396, cut to 360. Without a screen, 720 is assumed.
        list->setFixedHeight(std::clamp(int(screenHeight * 0.55), 140, 360));
        auto *body = new QWidget;
        body->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 8, 0);
        column->setSpacing(4);
        QLabel *head = makeLabel(u"“"_s + page->title + u"” · "_s + discipline->name, 14, 600,
                                 QColor::fromRgba(TirColors::lightInk));
        head->setWordWrap(true);
        column->addWidget(head);
        column->addSpacing(12);
        column->addWidget(
            makeLabel(u"Escolha a disciplina de destino:"_s, 13, 500, QColor::fromRgba(TirColors::lightInk)));
        TirButton *move = makeButton(u"Mover"_s, TirButtonKind::filled, u"note-transfer-confirm"_s);
        move->setEnabled(false);
        // Shared by the rows and the confirm button, whose lambdas outlive this builder. An empty
        // value means no choice yet, and the button stays disabled until a row is chosen.
        auto chosen = std::make_shared<QString>();
        for (const DisciplineRef &d : destinations) {
            auto *row = new TransferRow(*d);
            QObject::connect(row, &QAbstractButton::toggled, move, [move, chosen, id = d->id](bool on) {
                // Choosing another row signals twice, off for the old one and on for the new.
                // Ignoring the off keeps the order of the two from clearing the new choice.
                if (!on)
                    return;
                *chosen = id;
                move->setEnabled(true);
            });
            column->addWidget(row);
        }
        for (
            const QString &note :
            {u"A página sairá desta disciplina e será aberta no destino, com texto, formatação e imagens. Nenhuma página existente será substituída. Se for a única da origem, ficará uma página vazia no lugar."_s,
             u"Essa mudança não faz parte do Ctrl+Z. Você pode mover a página de volta pelo mesmo menu."_s}) {
            QLabel *label = makeLabel(note, 12, 400, QColor::fromRgba(TirColors::muted));
            label->setWordWrap(true);
            column->addSpacing(8);
            column->addWidget(label);
        }
        column->addStretch(1);
        list->setWidget(body);
        list->viewport()->setAutoFillBackground(false);
        TirButton *cancel = makeButton(u"Cancelar"_s, TirButtonKind::text, u"note-transfer-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        QObject::connect(move, &QAbstractButton::clicked, &route, [&route, chosen] {
            if (!chosen->isEmpty())
                route.pop(*chosen);
        });
        return new TirAlertDialog(u"Mover página"_s, list, {cancel, move}, false, 400);
    };
    const auto alive = this->alive;
    QCoro::Task<QVariant> showing = showTirDialog(build, q);
    const QVariant result = co_await std::move(showing);
    if (!*alive || result.typeId() != QMetaType::QString || !shown())
        co_return;
    // The dialog returns an id; the record is found again in the list that was shown, not in the
    // present state. That way a destination changed meanwhile is noticed and not silently taken in
    // its new form.
    DisciplineRef destination;
    for (const DisciplineRef &d : destinations)
        if (d->id == result.toString())
            destination = d;
    if (!destination || !pageActionCurrent(disciplineIdAtStart, page, revision))
        co_return;
    if (floatingOpen()) {
        notice(u"Feche a janela flutuante desta página antes de movê-la."_s);
        co_return;
    }
    // The destination is the discipline as the dialog listed it: one renamed or removed since is
    // no longer in the state, and the controller refuses the move.
    if (study->selectedDiscipline() == discipline
        && study->transferNotePage(destination, revision, page, *disciplineIdAtStart)) {
        // A successful move opens the page in its new discipline, so the view follows the
        // controller's selection as after any other change.
        sync();
        refreshChrome();
        editorFocus.requestFocus();
        co_return;
    }
    notice(u"A disciplina mudou. Abra a ação novamente."_s);
}

// Runs from the choice of format through preparing and saving the file. The page is held as an
// immutable record, so the export has one consistent content, and the checks between the steps
// stop it once that record is no longer the page on show.
QCoro::Task<> NotesPage::State::exportPage()
{
    StudyController *c = study;
    if (exporting || !c)
        co_return;
    const DisciplineRef discipline = c->selectedDiscipline();
    const NotePageRef page = c->selectedNotePage();
    if (!discipline || !page)
        co_return;
    const std::optional<QString> disciplineIdAtStart = c->selectedDisciplineId();
    const qint64 revision = c->dataRevision();
    const auto alive = this->alive;
    // Unlike pageActionCurrent it raises no notice, because it is also asked in the middle of the
    // save. The flag comes first so that a destroyed page answers false without its members being
    // read.
    const auto current = [this, alive, discipline, disciplineIdAtStart, page, revision] {
        return *alive && pageActionMatches(disciplineIdAtStart, page, revision) && study
            && study->selectedDiscipline() == discipline;
    };
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(makeLabel(u"“"_s + page->title + u"” · "_s + discipline->name, 14, 500,
                                    QColor::fromRgba(TirColors::lightInk)));
        column->addWidget(makeLabel(u"Somente esta página. Cópia de leitura, não um backup restaurável."_s,
                                    12, 400, QColor::fromRgba(TirColors::muted)));
        // Both choices close the dialog with a number, 0 for the formatted page and 1 for plain
        // text, which is turned into a format after the wait. Cancel gives no number and so ends
        // the export.
        const auto choice = [&route, column](const QString &title, const QString &detail, const QString &key,
                                             int value) {
            TirButton *button = makeButton(title, TirButtonKind::outlined, key, title + u". "_s + detail);
            button->setToolTip(detail);
            QObject::connect(button, &QAbstractButton::clicked, &route,
                             [&route, value] { route.pop(value); });
            column->addWidget(button);
            column->addWidget(makeLabel(detail, 12, 400, QColor::fromRgba(TirColors::muted)));
        };
        choice(u"Página formatada (.html)"_s,
               u"Texto, cores e imagens. Abre no navegador, inclusive offline."_s, u"note-export-html"_s, 0);
        choice(u"Texto simples (.txt)"_s, u"Somente texto, sem formatação nem imagens."_s,
               u"note-export-text"_s, 1);
        TirButton *cancel = makeButton(u"Cancelar"_s, TirButtonKind::text, u"note-export-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        return new TirAlertDialog(u"Exportar página"_s, content, {cancel}, false, 420);
    };
    QCoro::Task<QVariant> showing = showTirDialog(build, q);
    const QVariant chosen = co_await std::move(showing);
    if (!*alive || chosen.typeId() != QMetaType::Int)
        co_return;
    if (!current()) {
        notice(exportMoved());
        co_return;
    }
    const NoteExportFormat format = chosen.toInt() == 0 ? NoteExportFormat::html : NoteExportFormat::text;
    // Set before the long part and shown at once: the progress line appears, and the menus and the
    // floating-window button are disabled until the flag is cleared.
    exporting = true;
    refreshChrome();
    std::optional<QString> message;
    try {
        FileNoteImageStore store = c->imageStore() ? *c->imageStore() : FileNoteImageStore(QString());
        QCoro::Task<NoteExportFile> preparing = prepareNoteExport(discipline->name, format, store, page);
        const NoteExportFile file = co_await std::move(preparing);
        // Leaves by exception so that one handler deals with a stale page, whether it is found
        // here or while the file is being saved.
        if (!current())
            throw StaleNoteExport();
        const FileSelectorNoteExportFiles files(args.saveFile ? args.saveFile : systemFileSavePicker(q));
        // The question about replacing a file may come after the page is gone, so the dialog's
        // parent is a guarded pointer and the check before it is made anew.
        const QPointer<NotesPage> page(q);
        QCoro::Task<bool> saving = files.save(
            file,
            [current, page](QString path) -> QCoro::Task<bool> {
                if (!current())
                    throw StaleNoteExport();
                QCoro::Task<bool> asking = confirmAction(
                    page, u"Substituir este arquivo?"_s,
                    u"Já existe um arquivo neste destino:\n"_s + path
                        + u"\n\nSomente esse arquivo será substituído. A anotação dentro do app não será alterada."_s,
                    u"Substituir"_s);
                co_return co_await std::move(asking);
            },
            current);
        const bool saved = co_await std::move(saving);
        // When the file was not saved and nothing failed, for instance because the user gave up,
        // no message is shown.
        if (saved)
            message = u"Página exportada em ."_s + extensionOf(file.format)
                + u". Sua anotação no app foi mantida."_s;
    } catch (const StaleNoteExport &) {
        message = exportMoved();
    } catch (...) {
        message = u"Não foi possível exportar esta página.\n"_s + failureText(std::current_exception());
    }
    // Both handlers and the normal way meet here. If the page still exists the flag has to be
    // cleared in each case, or its menus would stay disabled.
    if (!*alive)
        co_return;
    exporting = false;
    refreshChrome();
    if (message)
        notice(*message);
}

// --- clipboard group ----------------------------------------------------------------------------

// --- images and math in the text -------------------------------------------------------------

QWidget *NotesPage::State::imageWidget(const QString &id, qreal available, QWidget *existing)
{
    StudyController *c = study;
    const NotePageRef page = c ? c->selectedNotePage() : NotePageRef{};
    NoteImageRef record;
    if (page && disciplineId && page->id == pageId) {
        for (const NoteImageRef &image : page->images) {
            if (image->id == id) {
                record = image;
                break;
            }
        }
    }
    if (!record) {
        // A label that is already there says the same thing and is kept. An inline image whose
        // record is gone is not reused, so a new label takes its place.
        if (auto *label = qobject_cast<QLabel *>(existing))
            return label;
        QLabel *label = makeLabel(u"[Imagem indisponível]"_s, 14, 400, QColor::fromRgba(TirColors::muted));
        label->setObjectName(u"note-image-"_s + id);
        label->adjustSize();
        return label;
    }
    // The image keeps its pixel size whatever the text scale: the offered width is scaled back.
    const qreal width = available / std::max<qreal>(args.textScale, 0.1);
    if (auto *shown = qobject_cast<NoteInlineImage *>(existing)) {
        // Passes the present discipline, page and record even to a reused widget, since it may
        // have been built for another page or a former width.
        shown->rebuild(*disciplineId, page->id, record, width);
        return shown;
    }
    return new NoteInlineImage(*c, *disciplineId, page->id, record, width);
}

// Asked before work that waited writes to the text: an insertion must not land in a page that is
// hidden or lies under a dialog. A dialog that is closing no longer counts, so what its own answer
// starts is not refused.
bool NotesPage::State::onShow() const
{
    if (!*alive || !q->isVisible())
        return false;
    if (QWidget *host = overlayHostOf(q)) {
        for (TirDialogRoute *route : host->findChildren<TirDialogRoute *>(Qt::FindDirectChildrenOnly)) {
            if (!route->isClosing())
                return false;
        }
    }
    return true;
}

// Records the text, the page and the selection as they are when a tool opens. The dialog or menu
// takes the focus, and by the time it answers the text may have changed.
void NotesPage::State::captureToolTarget()
{
    StudyController *c = study;
    toolTarget = ToolTarget{.composing = text->value().composing,
                            .disciplineId = disciplineId,
                            .document = text->document(),
                            .edits = text->revision(),
                            .study = c,
                            .pageId = pageId,
                            .revision = c ? c->dataRevision() : 0,
                            .selection = text->selection()};
}

void NotesPage::State::applyToolTarget(const std::function<void()> &action)
{
    // Taken out before any test, so a target is used up even when it turns out stale.
    const std::optional<ToolTarget> target = std::exchange(toolTarget, std::nullopt);
    if (!*alive)
        return;
    StudyController *c = study;
    const NotePageRef page = c ? c->selectedNotePage() : NotePageRef{};
    // All parts must match: the same controller and data revision, the same discipline and page,
    // and in the text the same revision, composition and document. One difference could put the
    // insertion at an offset that now means another place.
    const bool current = target && c && target->study == c && c->dataRevision() == target->revision
        && target->disciplineId == c->selectedDisciplineId() && page && target->pageId == page->id
        && text->revision() == target->edits && text->value().composing == target->composing
        && text->document() == target->document;
    if (!current) {
        notice(u"A página mudou. Abra a ferramenta novamente."_s);
        return;
    }
    // A text that never had the caret has no valid selection; the insertion then goes to its end.
    text->setSelection(target->selection.isValid() ? target->selection
                                                   : NoteTextSelection::caret(text->value().text.size()));
    action();
    editorFocus.requestFocus();
}

// Asks for a fraction or another expression and inserts it at the recorded place. With an initial
// value it edits one: editMath selects the old expression first, so the new one goes in over that
// selection.
QCoro::Task<> NotesPage::State::customMath(NoteMathKind kind, std::optional<NoteMath> initial)
{
    // The target is moved into the coroutine because the toolbar may release the shared one while
    // the dialog is open. It is put back just before it is applied, which then makes the full
    // comparison.
    const std::optional<ToolTarget> target = std::exchange(toolTarget, std::nullopt);
    if (!*alive || !target)
        co_return;
    // An unfinished composition would still change the text under the dialog, so the user is asked
    // to end it first.
    if (!target->composing.isEmpty()) {
        notice(u"Conclua a digitação antes de inserir uma expressão."_s);
        co_return;
    }
    const auto alive = this->alive;
    QCoro::Task<std::optional<NoteMath>> asking = showNoteMathDialog(q, kind, std::move(initial));
    const std::optional<NoteMath> math = co_await std::move(asking);
    if (!*alive || !math)
        co_return;
    toolTarget = target;
    const NoteMath chosen = *math;
    applyToolTarget([this, chosen] { text->insertMath(chosen); });
}

QCoro::Task<> NotesPage::State::formulas()
{
    const std::optional<ToolTarget> target = std::exchange(toolTarget, std::nullopt);
    if (!*alive || !target)
        co_return;
    if (!target->composing.isEmpty()) {
        notice(u"Conclua a digitação antes de inserir uma fórmula."_s);
        co_return;
    }
    const auto alive = this->alive;
    QCoro::Task<std::optional<NoteFormula>> asking = showNoteFormulaDialog(q);
    const std::optional<NoteFormula> formula = co_await std::move(asking);
    if (!*alive || !formula)
        co_return;
    toolTarget = target;
    const NoteFormula chosen = *formula;
    // The document is made inside the action, after the selection has been restored, so the
    // formula takes the style of the place where it lands.
    applyToolTarget([this, chosen] { text->insertDocument(*chosen.document(text->currentStyle())); });
}

// The offset comes from a click or a key, so the expression is looked up again and must be the
// same one. An offset that no longer points to it does nothing.
void NotesPage::State::editMath(qsizetype offset, const NoteMath &math)
{
    if (text->document()->mathAt(offset) != math)
        return;
    if (!onShow() || text->isComposing())
        return;
    // An expression takes one character in the text, so a range of one covers it whole. The target
    // captured next records this selection.
    text->setSelection(NoteTextSelection::range(offset, offset + 1));
    captureToolTarget();
    (void)customMath(math.kind, math);
}

// Finds the expression under a double click and opens it for editing. It returns false for
// everything else, so a double click on ordinary text keeps its usual meaning.
bool NotesPage::State::mathClick(QWidget *viewport, QMouseEvent *event)
{
    auto *field = qobject_cast<NoteTextField *>(viewport->parentWidget());
    if (!field || !editor->isAncestorOf(field) || event->button() != Qt::LeftButton)
        return false;
    const QPoint global = viewport->mapToGlobal(event->position().toPoint());
    const std::optional<NoteBlocksEditor::BlockHit> hit = editor->blockAt(global);
    // The block hit must belong to the field that got the event, because its start is added to an
    // offset counted in that field.
    if (!hit || hit->field != field)
        return false;
    const QPoint local = field->mapFromGlobal(global);
    const qsizetype at = field->offsetAt(local);
    // The nearest caret lies before or after the object under the pointer.
    const qsizetype offset = hit->start + (local.x() >= field->caretRectAt(at).left() ? at : at - 1);
    const std::optional<NoteMath> math = offset >= 0 ? text->document()->mathAt(offset) : std::nullopt;
    if (!math)
        return false;
    editMath(offset, *math);
    return true;
}

// --- clipboard group ----------------------------------------------------------------------------

void NotesPage::State::setBusy(bool on)
{
    busy = on;
    if (imageButton) {
        imageButton->setEnabled(!on);
        // By its key: the spinner has no meta-object of its own, so a search by its type would
        // take any child widget of the button.
        if (auto *ring = imageButton->findChild<QWidget *>(u"note-add-image-busy"_s)) {
            // The spinner is made at the first use and then shown or hidden, so repeated
            // insertions do not pile up children on the button.
            ring->setVisible(on);
        } else if (on) {
            auto *spinner = new TirSpinner(imageButton);
            spinner->setObjectName(u"note-add-image-busy"_s);
            spinner->setGeometry(imageButton->rect().adjusted(6, 6, -6, -6));
            spinner->show();
        }
        imageButton->setText(on ? QString() : u"🖼"_s);
    }
}

// The one way into the text for pastes, dropped files and picked images. The reader fetches the
// content, and it is inserted only if page and text are as they were before the reading. The flag
// set here is cleared on each way out that leaves the page alive.
QCoro::Task<> NotesPage::State::insertContent(ContentReader reader, bool paste,
                                              std::optional<NoteTextSelection> insertion,
                                              std::function<bool()> additionalCurrent)
{
    StudyController *c = study;
    if (busy || !c || !disciplineId || !pageId)
        co_return;
    const NotePageRef page = c->selectedNotePage();
    // The copied ids, the controller's selection and the text must agree at the start; while they
    // do not, a sync is still due and the insertion would be tied to the wrong page.
    if (!page || page->id != *pageId || c->selectedDisciplineId() != disciplineId
        || page->document != text->document())
        co_return;
    // A drop names its own place, otherwise the selection is used, and without a valid one the end
    // of the text.
    const NoteTextSelection at = insertion ? *insertion
        : text->selection().isValid()      ? text->selection()
                                           : NoteTextSelection::caret(text->value().text.size());
    // Kept apart from the place of insertion: for a drop the two differ, and the later test asks
    // whether the user's own selection has moved.
    const NoteTextSelection selection = text->selection();
    const NoteDocumentRef document = text->document();
    const qint64 revision = c->dataRevision();
    const quint64 edits = text->revision();
    const NoteTextRange composing = text->value().composing;
    const QString discipline = *disciplineId;
    const QString pageOf = page->id;
    const auto alive = this->alive;
    // Asks whether this is still the same page with the same content. The test after it asks
    // whether the user has typed, moved the caret or opened a dialog. They are separate because
    // their failures are reported in different words.
    const auto baseCurrent = [this, alive, c, revision, discipline, page, document, additionalCurrent] {
        return *alive && study == c && c->dataRevision() == revision
            && c->selectedDisciplineId() == discipline && c->selectedNotePage() == page
            && text->document() == document && (!additionalCurrent || additionalCurrent());
    };
    const auto editCurrent = [this, alive, edits, selection, composing] {
        return *alive && text->revision() == edits && text->selection() == selection
            && text->value().composing == composing && !text->isComposing() && onShow();
    };
    const QString verb = paste ? u"colar"_s : u"inserir a imagem"_s;
    setBusy(true);
    std::optional<QString> failure;
    try {
        // The reader is a parameter of this coroutine, so it and what its lambda captured stay
        // alive while the reading is suspended.
        QCoro::Task<NoteClipboardContent> reading = reader();
        const NoteClipboardContent content = co_await std::move(reading);
        if (!*alive)
            co_return;
        if (!baseCurrent()) {
            setBusy(false);
            notice(pasteMoved());
            co_return;
        }
        // When nothing was read, the test of the edit is skipped, so the user is told that there
        // was nothing to paste and not that the edit changed.
        const bool hasSomething = content.document || content.imageFragment || content.image
            || (content.text && !content.text->isEmpty());
        if (hasSomething && !editCurrent())
            throw StateError(editMoved());
        // The first kind present wins: plain text, then formatted text, then text with images,
        // then a single image.
        if (content.text && !content.text->isEmpty()) {
            QString inserted = *content.text;
            // U+FFFC stands for an image or expression in a note's text. Taken from foreign text
            // it would be a placeholder with nothing behind it, so it is removed.
            inserted.remove(QChar(0xFFFC));
            text->setSelection(at);
            text->insertSymbol(inserted);
        } else if (content.document) {
            // Ids alone do not bring the images along. Text with images has to come as a fragment,
            // which carries their records and bytes.
            if (!content.document->imageIds().isEmpty())
                throw StateError(u"Transferência de texto com imagens ainda não disponível."_s);
            text->setSelection(at);
            text->insertDocument(*content.document);
        } else if (content.imageFragment) {
            // The controller stores the images first and then calls back to place the text. The
            // last argument lets it ask again, before placing, whether page and edit still match.
            QCoro::Task<bool> pasting = c->pasteNoteImageFragment(
                discipline, pageOf, *content.imageFragment, document,
                [this, at](const NoteDocumentRef &runs, const QList<NoteImageRef> &records) {
                    // The ids of the records stored just now go with the text, so the insertion
                    // knows which images belong to this page.
                    QSet<QString> ids;
                    for (const NoteImageRef &record : records)
                        ids.insert(record->id);
                    text->setSelection(at);
                    text->insertDocument(*runs, ids);
                },
                [baseCurrent, editCurrent] { return baseCurrent() && editCurrent(); });
            const bool placed = co_await std::move(pasting);
            if (!*alive)
                co_return;
            if (!placed)
                throw StateError(editMoved());
        } else if (content.image) {
            QCoro::Task<bool> adding = c->addNoteImage(
                discipline, pageOf, *content.image, document,
                [this, at](const NoteImageRef &record) {
                    text->setSelection(at);
                    text->insertImage(record->id);
                },
                [baseCurrent, editCurrent] { return baseCurrent() && editCurrent(); });
            const bool placed = co_await std::move(adding);
            if (!*alive)
                co_return;
            // An image that was not placed has two causes. On the same page the edit has moved,
            // and the error says so; on another page a notice says that no other note was touched.
            if (!placed && baseCurrent())
                throw StateError(editMoved());
            if (!placed) {
                // This way out returns early and passes by the common end, so the flag is cleared
                // here. Otherwise no further paste or image would be accepted.
                setBusy(false);
                notice(u"A página mudou. Nenhuma outra anotação foi alterada."_s);
                co_return;
            }
        } else if (paste) {
            notice(
                u"Não há imagem ou texto para colar. Copie uma imagem PNG/JPEG/WEBP estático, uma captura ou texto."_s);
        }
        editorFocus.requestFocus();
    } catch (...) {
        // Kept for after the handler: the message needs the page to be alive, and that is tested
        // first.
        failure = failureText(std::current_exception());
    }
    if (!*alive)
        co_return;
    if (failure)
        notice(u"Não foi possível "_s + verb + u". "_s + *failure);
    setBusy(false);
}

QCoro::Task<> NotesPage::State::paste(bool plain)
{
    // Readers given in the arguments come first; without them the clipboard is read through the
    // messenger. Both give the same kind of content, so insertContent does not tell them apart.
    ContentReader reader = plain ? args.readPlainClipboard : args.readClipboard;
    if (!reader) {
        const NoteClipboardAccess access{.messenger = args.messenger};
        reader = plain ? ContentReader([access] { return readPlainNoteClipboard(access); })
                       : ContentReader([access] { return readNoteClipboard(access); });
    }
    // Named, not temporaries of the co_await: g++ 12 destroys those twice.
    QCoro::Task<> inserting = insertContent(std::move(reader), true);
    co_await std::move(inserting);
}

QCoro::Task<> NotesPage::State::addImage()
{
    FileOpenPicker pick = args.openFile ? args.openFile : systemFileOpenPicker(q);
    ContentReader reader = [pick]() -> QCoro::Task<NoteClipboardContent> {
        std::optional<ImportedNoteImage> image = co_await pickNoteImage(pick);
        // A cancelled picker gives no image. The content is then empty, and as this is no paste,
        // insertContent shows no message and just returns the keyboard to the text.
        co_return NoteClipboardContent{.image = std::move(image)};
    };
    QCoro::Task<> inserting = insertContent(std::move(reader), false);
    co_await std::move(inserting);
}

QCoro::Task<> NotesPage::State::dropImage(QStringList paths, QPoint globalPoint)
{
    if (busy)
        co_return;
    if (text->isComposing()) {
        notice(u"Conclua a digitação antes de soltar a imagem."_s);
        co_return;
    }
    const std::optional<NoteBlocksEditor::BlockHit> hit = editor->blockAt(globalPoint);
    if (!hit || !hit->field)
        co_return;
    // A field out of step with the controller would put the image somewhere else.
    const QString shown = hit->field->fieldText();
    // The block's offsets count only if its text is the same stretch of the whole text: a block
    // starting at 20 with 8 characters must equal characters 20 to 27. When it does not, the drop
    // is ignored.
    const QString &whole = text->value().text;
    if (hit->start + shown.size() > whole.size() || whole.mid(hit->start, shown.size()) != shown)
        co_return;
    // The drop point is turned into the field's own coordinates, then into an offset in the block,
    // and the block's start makes it one in the whole text.
    const qsizetype offset = hit->start + hit->field->offsetAt(hit->field->mapFromGlobal(globalPoint));
    const NoteTextRange composing = text->value().composing;
    const NoteClipboardAccess access{.messenger = args.messenger};
    ContentReader reader = [access, paths]() -> QCoro::Task<NoteClipboardContent> {
        ImportedNoteImage image = co_await readNoteImagePaths(access, paths);
        co_return NoteClipboardContent{.image = std::move(image)};
    };
    // Asked in addition to the usual tests while the files are read: the page must stay on show
    // and no composition may start or change.
    std::function<bool()> still = [this, composing] {
        return onShow() && text->value().composing == composing;
    };
    QCoro::Task<> inserting =
        insertContent(std::move(reader), false, NoteTextSelection::caret(offset), std::move(still));
    co_await std::move(inserting);
}

// Copies or cuts the selection, with its images where it has any. The selected runs are taken at
// once, so what reaches the clipboard is what was selected when the key was pressed. For a cut,
// the text is removed last, after the clipboard was written.
QCoro::Task<> NotesPage::State::copySelection(bool cut)
{
    StudyController *c = study;
    const NoteTextSelection sel = text->selection();
    if (copyingText || !c || !sel.isValid() || sel.isCollapsed())
        co_return;
    if (text->isComposing()) {
        notice(u"Conclua a digitação antes de copiar ou recortar a seleção."_s);
        co_return;
    }
    const NoteDocumentRef document = text->document();
    const QList<NoteRun> runs = document->slice(sel.start(), sel.end());
    const NotePageRef page = c->selectedNotePage();
    const qint64 revision = c->dataRevision();
    const quint64 edits = text->revision();
    const NoteTextRange composing = text->value().composing;
    FileNoteImageStore *store = c->imageStore();
    const auto alive = this->alive;
    // Compares everything the copy rests on, down to the image store and the exact selection. It
    // is asked after each wait, as a cut that went on with a moved selection would delete other
    // text.
    const auto current = [this, alive, c, page, document, sel, edits, revision, composing, store] {
        return *alive && study == c && c->dataRevision() == revision && c->selectedNotePage() == page
            && text->document() == document && text->selection() == sel && text->revision() == edits
            && text->value().composing == composing && c->imageStore() == store && onShow();
    };
    copyingText = true;
    const NoteDocumentRef copied = NoteDocument::make(runs);
    const QStringList imageIds = copied->imageIds();
    std::optional<QString> failure;
    bool stale = false;
    try {
        std::optional<NoteSelectionCopy> prepared;
        if (!imageIds.isEmpty()) {
            // The images travel with the text: their records and bytes, checked as they are read.
            if (!page || QSet<QString>(imageIds.begin(), imageIds.end()).size() > 10)
                throw StateError(u"Copie até 10 imagens de uma vez."_s);
            if (!store)
                throw StateError(u"Imagem indisponível."_s);
            NoteImageFragment fragment{.runs = copied};
            qint64 total = 0;
            // Goes through the page's records, not the ids in the text, so an image that occurs
            // twice is read and stored once.
            for (const NoteImageRef &record : page->images) {
                if (!imageIds.contains(record->id))
                    continue;
                QCoro::Task<QByteArray> reading = store->read(record->id);
                QByteArray bytes = co_await std::move(reading);
                // A stale state leaves the loop through a flag and not an exception: the copy is
                // then dropped without a message.
                if (!current()) {
                    stale = true;
                    break;
                }
                total += bytes.size();
                // The sum is tested after each image, so reading stops at the one that passes 8
                // MiB: 5 MiB followed by 4 MiB is refused at the second.
                if (total > 8'388'608)
                    throw StateError(u"As imagens copiadas excedem 8 MiB no conjunto."_s);
                QCoro::Task<> verifying = verifyNoteImage(bytes, record->width, record->height);
                co_await std::move(verifying);
                if (!current()) {
                    stale = true;
                    break;
                }
                // Record and bytes are added together, after the check against the recorded width
                // and height, so the two lists keep the same order and length.
                fragment.images.append(record);
                fragment.files.append(NoteImageFile{.id = record->id, .bytes = std::move(bytes)});
            }
            if (!stale) {
                QCoro::Task<NoteClipboardPayload> preparing =
                    prepareNoteImageSelectionCopy(std::move(fragment));
                NoteClipboardPayload payload = co_await std::move(preparing);
                prepared = NoteSelectionCopy{.payload = std::move(payload)};
            }
        } else {
            QCoro::Task<NoteSelectionCopy> preparing = prepareNoteSelectionCopy(copied);
            NoteSelectionCopy copy = co_await std::move(preparing);
            prepared = std::move(copy);
        }
        const NoteSelectionCopy copy = prepared.value_or(NoteSelectionCopy{});
        // The last test before the clipboard is touched: preparing the payload waited too, and a
        // stale copy must not replace what the user has there.
        if (stale || !current()) {
            stale = true;
        } else if (!imageIds.isEmpty()) {
            // A writer given in the arguments comes first, then the messenger. With neither, the
            // images cannot travel, and the user is told instead of getting a copy without them.
            if (args.writeImagesFragment) {
                QCoro::Task<> writing = args.writeImagesFragment(copy.payload);
                co_await std::move(writing);
            } else if (args.messenger) {
                QCoro::Task<> writing =
                    writeNoteImagesFragment(NoteClipboardAccess{.messenger = args.messenger}, copy.payload);
                co_await std::move(writing);
            } else {
                throw StateError(u"A área de transferência formatada não está disponível."_s);
            }
        } else if (copy.plainOnly) {
            QGuiApplication::clipboard()->setText(copy.payload.text);
        } else if (args.writeFragment) {
            QCoro::Task<> writing = args.writeFragment(copy.payload);
            co_await std::move(writing);
        } else if (args.messenger) {
            QCoro::Task<> writing =
                writeNoteFragment(NoteClipboardAccess{.messenger = args.messenger}, copy.payload);
            co_await std::move(writing);
        } else {
            throw StateError(u"A área de transferência formatada não está disponível."_s);
        }
        // Only reached when the write did not throw, so a failed cut keeps the text. A selection
        // from 5 to 9 removes 4 characters and leaves the caret at 5, with no composition.
        if (!stale && cut && current()) {
            NoteTextValue value = text->value();
            value.text.remove(sel.start(), sel.end() - sel.start());
            value.selection = NoteTextSelection::caret(sel.start());
            value.composing = {};
            text->setValue(value);
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!*alive)
        co_return;
    // A failure is told only if the same page and selection are still there; about something the
    // user has already left, the message would just confuse.
    if (failure && current())
        notice(u"Não foi possível "_s + (cut ? u"recortar"_s : u"copiar"_s) + u" a seleção. "_s + *failure);
    // Comes after both the normal way and the handler, so a failed copy does not block the next
    // one.
    copyingText = false;
}

bool NotesPage::State::pageKey(QKeyEvent *event)
{
    // A held key must not paste or toggle again and again, so repeats go on to the editor. F3 is
    // the exception: holding it walks through the matches.
    if (event->isAutoRepeat() && event->key() != Qt::Key_F3)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const int key = event->key();
    const NoteTextSelection sel = text->selection();
    // Copy, cut and the query for the find bar need a selection that is not empty. Without one,
    // Ctrl+C and Ctrl+X are not taken here and go on to the editor.
    const bool copyApplies = sel.isValid() && !sel.isCollapsed();
    if (key == Qt::Key_Delete && shift && !ctrl && !alt && copyApplies) {
        (void)copySelection(true);
        return true;
    }
    if (key == Qt::Key_Insert && shift) {
        (void)paste(false);
        return true;
    }
    // Taken only while the find bar is open, so Escape keeps its other uses at other times.
    if (key == Qt::Key_Escape && findOpen) {
        setFindOpen(false);
        editorFocus.requestFocus();
        return true;
    }
    if (key == Qt::Key_F3 && findOpen) {
        text->selectSearchMatch(shift ? -1 : 1);
        editor->showOffset(text->selection().extent);
        return true;
    }
    // Enter with exactly one character selected opens it if it is an expression. Otherwise the key
    // goes on and makes a line break as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ctrl && !shift && !alt && sel.isValid()
        && sel.end() - sel.start() == 1) {
        if (const std::optional<NoteMath> math = text->document()->mathAt(sel.start())) {
            editMath(sel.start(), *math);
            return true;
        }
    }
    if (!ctrl)
        return false;
    // Ctrl+Insert copies like Ctrl+C; Shift+Insert was handled above, as a paste.
    if ((key == Qt::Key_C || key == Qt::Key_Insert || key == Qt::Key_X) && copyApplies) {
        (void)copySelection(key == Qt::Key_X);
        return true;
    }
    // With Shift held the paste is plain, without formatting; otherwise the richest content on the
    // clipboard is read.
    if (key == Qt::Key_V) {
        (void)paste(shift);
        return true;
    }
    if (key == Qt::Key_F) {
        setFindOpen(true, copyApplies ? text->document()->plainTextRange(sel.start(), sel.end()) : QString());
        return true;
    }
    if (key == Qt::Key_B || key == Qt::Key_I || key == Qt::Key_U) {
        text->toggle(key == Qt::Key_B ? u"bold" : key == Qt::Key_I ? u"italic" : u"underline");
        return true;
    }
    return false;
}

// Sees the events of the whole application, so each branch first narrows down to its own widgets.
// Returning true ends the event; the rest goes on as if the page were not there.
bool NotesPage::eventFilter(QObject *watched, QEvent *event)
{
    State &s = *_state;
    // Does not end the event: the strip still has to lay out its own children after the tabs have
    // their widths.
    if (watched == s.tabsStrip && event->type() == QEvent::Resize)
        s.layoutTabs();
    if (s.tabsList && watched == s.tabsList->viewport() && event->type() == QEvent::Wheel)
        return s.tabsWheel(static_cast<QWheelEvent *>(event));
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && s.editor
        && s.pageId) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Page keys count only inside the editor's text fields. Keys typed in the search field,
        // the find bar or a dialog pass by.
        if (qobject_cast<QTextEdit *>(widget) && s.editor->isAncestorOf(widget)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // The page's keys win over shortcuts; the key press then comes here.
                return false;
            }
            if (s.pageKey(key))
                return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && s.editor && s.pageId) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && s.editor->isAncestorOf(widget)
            && s.mathClick(widget, static_cast<QMouseEvent *>(event)))
            return true;
    }
    // Escape closes the search from its field, its close button or a result row.
    if (event->type() == QEvent::KeyPress && s.searchField
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *target = qobject_cast<QWidget *>(watched);
        if (target
            && (target == s.searchField || target == s.searchClose || s.searchPanel->isAncestorOf(target))) {
            // Matched by the widget that has the event, so an Escape in the editor does not close
            // the search. The keyboard goes back to the text because the widget that had it is
            // hidden.
            s.closeSearch(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- global search ------------------------------------------------------------------------------

QWidget *NotesPage::State::buildSearch()
{
    auto *box = new NotesSearchBox;
    search = box;
    search->setObjectName(u"notes-search-box"_s);
    auto *column = new QVBoxLayout(search);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    // Closed, the button keeps to the right; open, the field takes the whole row.
    row->addStretch(0);
    searchToggle = makeButton(u"Pesquisar"_s, TirButtonKind::outlined, u"notes-search-toggle"_s,
                              u"Pesquisar em todas as anotações"_s);
    searchToggle->setLeadingIcon(new NoteSearchIcon);
    wallpaperFace(searchToggle);
    QObject::connect(searchToggle, &QAbstractButton::clicked, q, [this] {
        // The field has to be shown before it takes the focus, since a hidden widget cannot hold
        // it. It is dressed first, so it appears in the theme's tones from the start.
        searchToggle->hide();
        dressField(searchField, searchFieldLook);
        searchField->show();
        searchClose->show();
        searchField->setFocus();
    });
    row->addWidget(searchToggle);
    searchField = new QLineEdit;
    searchField->setObjectName(u"notes-search"_s);
    searchField->setAccessibleName(u"Buscar anotações"_s);
    searchField->setPlaceholderText(u"Buscar anotações…"_s);
    searchField->setFont(TirFonts::text(14));
    addNoteSearchIcon(searchField);
    searchField->hide();
    // Lets the box widen its size hint once the field is shown; the slot gives it no more than
    // that hint.
    box->setField(searchField);
    QObject::connect(searchField, &QLineEdit::textChanged, q, [this] { searchChanged(); });
    row->addWidget(searchField, 1);
    searchClose = makeButton(u"×"_s, TirButtonKind::outlined, u"notes-search-close"_s, u"Fechar pesquisa"_s);
    wallpaperFace(searchClose);
    searchClose->hide();
    QObject::connect(searchClose, &QAbstractButton::clicked, q, [this] { closeSearch(true); });
    row->addWidget(searchClose);
    column->addLayout(row);
    searchPanel = new SearchResultsPanel;
    searchPanel->setObjectName(u"notes-search-results"_s);
    searchPanel->setAccessibleName(u"Resultados da pesquisa"_s);
    auto *panel = new QVBoxLayout(searchPanel);
    panel->setContentsMargins(8, 8, 8, 8);
    searchCount = makeLabel(QString(), 12, 400, QColor::fromRgba(TirColors::muted));
    searchCount->setObjectName(u"notes-search-count"_s);
    panel->addWidget(searchCount);
    searchList = new QScrollArea;
    searchList->setObjectName(u"notes-search-list"_s);
    searchList->setWidgetResizable(true);
    searchList->setFrameShape(QFrame::NoFrame);
    searchList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchList->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(searchList->verticalScrollBar());
    // The rows take the focus, one by one; the list itself would hold it without showing it.
    searchList->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QWidget;
    searchRows = new QVBoxLayout(rows);
    searchRows->setContentsMargins(0, 0, 0, 0);
    searchRows->setSpacing(0);
    searchList->setWidget(rows);
    // The scroll area turns its content's background on: the rows stand on the panel instead.
    rows->setAutoFillBackground(false);
    panel->addWidget(searchList);
    searchMore = makeLabel(u"Mostrando as primeiras 30 páginas. Refine a busca."_s, 12, 400,
                           QColor::fromRgba(TirColors::muted));
    searchMore->setObjectName(u"notes-search-more"_s);
    panel->addWidget(searchMore);
    searchPanel->hide();
    column->addWidget(searchPanel);
    return search;
}

// The page's fields take the tones of the theme they stand in: made while the page is not yet in
// the window they would keep the default tones, and the theme may change later. The query field
// is dressed again each time it opens, every field when the page's palette changes.
void NotesPage::State::dressField(QWidget *field, std::optional<KitFieldLook> &shown)
{
    const KitFieldLook look = kitFieldLook(q);
    // Dressing makes a new style for the field, so it is skipped when the four colours are what it
    // already wears.
    if (shown && shown->background == look.background && shown->text == look.text
        && shown->border == look.border && shown->accent == look.accent)
        return;
    // Read before the new style replaces it. A field not dressed before has just the style it was
    // given by default, which is not to be deleted.
    QStyle *former = shown ? field->style() : nullptr;
    makeKitField(field, look);
    // The field's former style is its own and no longer used.
    if (former && former->parent() == field)
        former->deleteLater();
    shown = look;
}

void NotesPage::State::dressFields()
{
    dressField(searchField, searchFieldLook);
    dressField(disciplineBox, disciplineBoxLook);
    dressField(pageBox, pageBoxLook);
}

// Each change asks for a search with the text as it was typed, to run after the pause. The refresh
// is put off, not the typing, so the field itself never lags.
void NotesPage::State::searchChanged()
{
    const QString typed = searchField->text();
    searchPause = clock.singleShot(kSearchPauseMs, [this, typed, alive = alive] {
        // A pause can end after the page is gone or the search was closed; both leave nothing to
        // show results in.
        if (!*alive || !searchField->isVisible())
            return;
        searchQuery = typed;
        // A new query starts at the top of its list. refreshResults does not do this itself,
        // because it also runs for changes to notes while the user is reading further down.
        searchList->verticalScrollBar()->setValue(0);
        refreshResults();
    });
}

// Returns the search to its closed form and drops what it kept. It may be called from a result
// row's own click, which works because the rows are deleted later and not at once.
void NotesPage::State::closeSearch(bool returnFocus)
{
    searchField->clearFocus();
    searchField->clear();
    // Must follow the clearing of the field: that is itself a change of text and starts a new
    // pause, which is the one to cancel.
    searchPause.cancel();
    searchQuery.clear();
    searchField->hide();
    searchClose->hide();
    searchToggle->show();
    searchPanel->hide();
    clearLayout(searchRows);
    // The folded texts hold page records, so they are kept only while the search is open. The next
    // search makes them again.
    searchTexts.clear();
    if (returnFocus)
        editorFocus.requestFocus();
}

void NotesPage::State::refreshResults()
{
    StudyController *c = study;
    // The query goes through the same normalising as the page texts, so the two compare alike.
    const QString query = normalizeNoteSearch(searchQuery);
    // A row holding the keyboard goes with the others, and hiding it would hand the focus to a
    // later widget: the query holds it meanwhile, and gives it back to the same page's row, else
    // to the first row (restoreRowFocus).
    QWidget *focused = QApplication::focusWidget();
    const bool rowFocused = focused && searchPanel->isAncestorOf(focused);
    const QString focusedKey = rowFocused ? focused->objectName() : QString();
    // The field is still visible here, so it can take the focus. If the new query or data leaves
    // no row, the keyboard simply stays in it.
    if (rowFocused)
        searchField->setFocus(Qt::OtherFocusReason);
    clearLayout(searchRows);
    if (!c || query.isEmpty()) {
        searchPanel->hide();
        return;
    }
    const StudyState &state = *c->state();
    // The same formula as in fitSearchList: at text scale 1.25 a row is 95 px high. The list's
    // height is a multiple of it when all rows fit.
    const int rowHeight = int(std::lround(kSearchRowHeight * args.textScale));
    int count = 0;
    // Built anew at each run and then put in place of the old one, so pages that are gone drop out
    // by not being copied.
    QHash<QString, SearchText> texts;
    texts.reserve(searchTexts.size());
    // Tab goes from the close button through the rows, made long after the rest of the page.
    QWidget *previous = searchClose;
    for (const DisciplineRef &d : state.disciplines()) {
        for (const NotePageRef &p : state.notebooks().value(d->id)) {
            const QString key = d->id + u'/' + p->id;
            SearchText text = searchTexts.value(key);
            // A page not met before comes back as an empty entry, whose null page differs from the
            // present one, so new and changed pages take the same way.
            if (text.page != p || text.disciplineName != d->name) {
                text.disciplineName = d->name;
                text.page = p;
                text.plain = p->document->plainText();
                // Discipline, title and text are searched as one string, so a query may match in
                // any of them, or run across from the title into the text. It has to occur as a
                // whole; separate words are not looked up one by one.
                text.folded = normalizeNoteSearch(QString(d->name + u' ' + p->title + u' ' + text.plain));
            }
            // Stored before the test for a match, so pages without a hit are kept too.
            // resultsOutdated counts on that, and the next query finds their folded text ready.
            texts.insert(key, text);
            if (!text.folded.contains(query))
                continue;
            // Goes on counting past the 30 rows, so the total shown is the true one and the hint
            // to narrow the search appears from the 31st hit on.
            if (++count > kSearchRows)
                continue;
            // The row shows one line of it; the rest would be cut anyway.
            QString line = text.plain.left(200);
            line.replace(u'\n', u' ');
            auto *row = new SearchResultRow(p->title, d->name + u" · "_s + line, rowHeight);
            row->setObjectName(u"note-search-result-"_s + d->id + u"-"_s + p->id);
            QObject::connect(row, &QAbstractButton::clicked, q, [this, did = d->id, pid = p->id] {
                // Closing the search clears the query, so it is copied first. The page is then
                // selected and its find bar opened with the same words, which takes the user to
                // the place that matched.
                const QString kept = searchQuery;
                closeSearch(false);
                select(did, pid);
                setFindOpen(true, kept);
            });
            searchRows->addWidget(row);
            // Without this the rows would follow the widgets made before them in the tab order, at
            // the end of the page.
            QWidget::setTabOrder(previous, row);
            previous = row;
        }
    }
    searchTexts = std::move(texts);
    searchCount->setText(QString::number(count) + u" página(s) encontrada(s)"_s);
    searchMore->setVisible(count > kSearchRows);
    searchList->setVisible(count > 0);
    fitSearchList();
    searchPanel->show();
    if (rowFocused)
        restoreRowFocus(focusedKey);
}

// Gives the keyboard back after the rows were replaced. The row of the same page is preferred, so
// a note that changes in the background does not throw the user off the result being read.
void NotesPage::State::restoreRowFocus(const QString &key)
{
    // New rows are shown and laid out only when the event loop comes round, each standing at the
    // top until then: that is done now, so that the list scrolls to where the row really stands.
    QWidget *back = nullptr;
    for (int i = 0; i < searchRows->count(); ++i) {
        QWidget *row = searchRows->itemAt(i)->widget();
        if (!row)
            continue;
        row->show();
        if (!back && row->objectName() == key)
            back = row;
    }
    // The page may have dropped out of the results; the first row is then the nearest thing to
    // where the user was. An empty list leaves the focus in the search field.
    if (!back && searchRows->count() > 0)
        back = searchRows->itemAt(0)->widget();
    if (!back)
        return;
    searchRows->activate();
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(searchList, &layoutRequest);
    back->setFocus(Qt::OtherFocusReason);
    searchList->ensureWidgetVisible(back, 0, 0);
}

// Takes the smaller of the room and the need. In a window 700 high the room is 210: two rows at 76
// need 152 and get it, five need 380 and scroll in 210. A window of 300 would give 90, raised to
// 120; one of 1000 gives 300, lowered to 240.
void NotesPage::State::fitSearchList()
{
    // The list shows what fits in 0.3 of the window, and scrolls through the rest.
    const int shown = searchRows->count();
    const int rowHeight = int(std::lround(kSearchRowHeight * args.textScale));
    searchList->setFixedHeight(std::min(
        std::clamp(int(q->window()->height() * 0.3), kSearchListMin, kSearchListMax), shown * rowHeight));
}

} // namespace tirven
