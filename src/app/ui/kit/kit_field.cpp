/*
 * Gives one input widget a rounded box by means of a palette and a proxy style made for that
 * widget alone. `makeKitField` sets the palette, installs the style and adds event filters where a
 * change of focus would not repaint the box. The style paints the box and answers the questions
 * about sizes, content areas and arrow areas from the same constants and padding, so what is
 * measured, painted and clicked agrees. Calls for other widgets or elements go on to the base
 * style.
 */
#include "ui/kit/kit_field.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace tirven {

namespace {

constexpr int kBorder = 1;
constexpr int kFocusBorder = 2;
constexpr int kComboArrow = 28;
constexpr int kSpinArrows = 18;

// Each override first compares the widget with `_field`, so the style changes that one widget and
// passes the rest to QProxyStyle. The geometry methods depend on each other: room added in
// `sizeFromContents` is what `inside` and `subControlRect` take away again, so a change to the
// border, padding or arrow widths has to reach all of them.
class KitFieldStyle final : public QProxyStyle {
public:
    KitFieldStyle(const KitFieldLook &look, QWidget *field)
        : _look(look)
        , _field(field)
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (widget == _field && element == PE_PanelLineEdit) {
            paintBox(painter, option->rect, option->state);
            return;
        }
        // The panel above already includes the border, so a frame drawn by the base style would be
        // a second one on top.
        if (widget == _field && element == PE_FrameLineEdit)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The frame of a text area arrives as this control element, not as a line edit panel.
        if (widget == _field && element == CE_ShapedFrame) {
            paintBox(painter, option->rect, option->state);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (widget != _field || (control != CC_ComboBox && control != CC_SpinBox)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        paintBox(painter, option->rect, option->state);
        // The arrows are drawn from a copy because the option is const and each arrow needs its
        // own rectangle.
        QStyleOption arrow = *option;
        arrow.palette.setColor(QPalette::ButtonText, _look.text);
        // Without these flags the base style draws the arrow the same way whether the field is
        // pressed, hovered or at rest.
        arrow.state &= ~(State_Sunken | State_MouseOver);
        if (control == CC_ComboBox) {
            arrow.rect = subControlRect(control, option, SC_ComboBoxArrow, widget);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            return;
        }
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        // Matches `spinArrowsWidth`, which reserves no room for the arrows in the same case.
        if (!spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
            return;
        arrow.rect = subControlRect(control, option, SC_SpinBoxUp, widget);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowUp, &arrow, painter, widget);
        arrow.rect = subControlRect(control, option, SC_SpinBoxDown, widget);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        if (widget != _field || (control != CC_ComboBox && control != CC_SpinBox))
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect inner = inside(option->rect);
        const int arrows = control == CC_ComboBox ? kComboArrow : spinArrowsWidth(option);
        // QRect's `right()` is the last column inside the rectangle, hence the + 1. For a combo
        // box 200 wide at x = 0, the strip starts at 199 - 1 - 28 + 1 = 171 and ends at 198,
        // leaving column 199 to the border.
        const QRect arrowStrip(option->rect.right() - kBorder - arrows + 1, option->rect.top() + kBorder,
                               arrows, option->rect.height() - 2 * kBorder);
        if (control == CC_ComboBox) {
            switch (part) {
            case SC_ComboBoxFrame:
                return option->rect;
            case SC_ComboBoxEditField:
                // `inner` has already lost the border and padding, so the right padding ends up
                // between the text and the arrow. In a box 200 wide with the default padding the
                // text area runs from 13 to 158 and the arrow starts at 171.
                return inner.adjusted(0, 0, -arrows, 0);
            case SC_ComboBoxArrow:
                return arrowStrip;
            default:
                return QProxyStyle::subControlRect(control, option, part, widget);
            }
        }
        switch (part) {
        case SC_SpinBoxFrame:
            return option->rect;
        case SC_SpinBoxEditField:
            return inner.adjusted(0, 0, -arrows, 0);
        case SC_SpinBoxUp:
            // The halves are rounded down. A strip 38 high splits into 19 and 19; one 37 high
            // gives two parts of 19 that share the middle row, and the hit test gives that row to
            // the upper arrow because it asks for it first.
            return arrowStrip.adjusted(0, 0, 0, -arrowStrip.height() / 2);
        case SC_SpinBoxDown:
            return arrowStrip.adjusted(0, arrowStrip.height() / 2, 0, 0);
        default:
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &point, const QWidget *widget) const override
    {
        if (widget != _field || (control != CC_ComboBox && control != CC_SpinBox))
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        // The order matters where parts overlap: the first one containing the point wins. The
        // frame is not in the list, since its rectangle is the whole field and it serves as the
        // fallback below.
        const QList<SubControl> parts = control == CC_ComboBox
            ? QList<SubControl>{SC_ComboBoxArrow, SC_ComboBoxEditField}
            : QList<SubControl>{SC_SpinBoxUp, SC_SpinBoxDown, SC_SpinBoxEditField};
        for (const SubControl part : parts) {
            if (subControlRect(control, option, part, widget).contains(point))
                return part;
        }
        return control == CC_ComboBox ? SC_ComboBoxFrame : SC_SpinBoxFrame;
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        // Line edits and framed text areas ask for their content area under different names; both
        // get the same inset.
        if (widget == _field && (element == SE_LineEditContents || element == SE_ShapedFrameContents))
            return inside(option->rect);
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        if (widget != _field)
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        // The reverse of `inside`: with the default padding the frame adds 26 to the width and 22
        // to the height. Contents of 100 × 20 give a line edit of 126 × 42, a combo box of 154 ×
        // 42 and a spin box with arrows of 144 × 42.
        const QSize frame(_look.padding.left() + _look.padding.right() + 2 * kBorder,
                          _look.padding.top() + _look.padding.bottom() + 2 * kBorder);
        switch (type) {
        case CT_LineEdit:
            return contents + frame;
        case CT_ComboBox:
            return contents + frame + QSize(kComboArrow, 0);
        case CT_SpinBox:
            return contents + frame
                + QSize(spinArrowsWidth(qstyleoption_cast<const QStyleOptionComplex *>(option)), 0);
        default:
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Only the thin border counts as the frame; the padding is added by `sizeFromContents` and
        // `inside`.
        if (widget == _field && metric == PM_DefaultFrameWidth)
            return kBorder;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int spinArrowsWidth(const QStyleOptionComplex *option) const
    {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        // The cast gives null for a missing option or one of another type, which then counts as
        // having no arrows.
        return spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons ? kSpinArrows : 0;
    }

    // The text area: the border and the padding stay the same with or without the focus, so the
    // text does not move when the thicker focus border shows.
    QRect inside(const QRect &rect) const
    {
        return rect.marginsRemoved(_look.padding + QMargins(kBorder, kBorder, kBorder, kBorder));
    }

    void paintBox(QPainter *painter, const QRect &rect, State state) const
    {
        const bool focused = state.testFlag(State_HasFocus);
        const qreal width = focused ? kFocusBorder : kBorder;
        // The pen is centred on the path, so the inset is half its width: 0.5 without the focus, 1
        // with it. The outer edge stays on `rect` either way and the thicker border grows inwards,
        // over the padding.
        const QRectF box = QRectF(rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(box, _look.radius, _look.radius);
        painter->fillPath(shape, _look.background);
        painter->setPen(QPen(focused ? _look.accent : _look.border, width));
        painter->drawPath(shape);
        painter->restore();
    }

    KitFieldLook _look;
    QPointer<QWidget> _field;
};

// A spin box draws its frame but the focus sits in the line edit inside, and a text area's frame
// is not repainted with its viewport: repaint the box when the focus comes and goes.
class FocusRepaint final : public QObject {
public:
    FocusRepaint(QWidget *box)
        : QObject(box)
        , _box(box)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // `update()` only schedules the painting, so the box is drawn after the focus change has
        // been handled. The event itself is passed on.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            _box->update();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *_box;
};

// Fills the palette roles that the field, or a combo box's list, draws with. Setting a role
// without naming a group sets it for all groups, so the disabled colours have to come last or they
// would be overwritten.
void colour(QPalette &palette, const KitFieldLook &look)
{
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, look.background);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, look.text);
    QColor placeholder = look.text;
    // 128 of 255 leaves the placeholder at about half the text's opacity.
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Highlight, look.accent);
    if (look.selectedText.isValid())
        palette.setColor(QPalette::HighlightedText, look.selectedText);
    if (look.disabledText.isValid()) {
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, look.disabledText);
    }
}

} // namespace

// `selectedText` and `disabledText` are not set and so stay invalid, which makes `colour` leave
// those palette entries as they are. Radius and padding keep the defaults of the struct.
KitFieldLook kitFieldLook(const QWidget *context)
{
    const AppSurfaces tones = surfaces(context);
    return KitFieldLook{
        .background = tones.inset(),
        .text = QColor::fromRgba(TirColors::lightInk),
        .border = tones.controlBorder(),
        .accent = brandAccent(context),
        .popup = tones.raised(),
    };
}

// Needs a field that is not null. The look is copied into the style, so a later change of theme
// needs a new look to be applied.
void makeKitField(QWidget *field, const KitFieldLook &look)
{
    QPalette palette = field->palette();
    colour(palette, look);
    field->setPalette(palette);
    auto *style = new KitFieldStyle(look, field);
    // `setStyle` does not take ownership of the style; the parent is what ties its lifetime to the
    // field.
    style->setParent(field);
    field->setStyle(style);
    field->setAttribute(Qt::WA_Hover);
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field)) {
        // The focus events reach the inner line edit, so the filter is installed there while the
        // spin box is what gets repainted.
        if (auto *edit = box->findChild<QLineEdit *>())
            edit->installEventFilter(new FocusRepaint(box));
    }
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        KitFieldLook list = look;
        // `colour` takes its fill from `background`, so the popup tone is put there in a copy of
        // the look.
        list.background = look.popup.isValid() ? look.popup : look.background;
        QPalette popup = combo->view()->palette();
        colour(popup, list);
        combo->view()->setPalette(popup);
    }
    if (auto *area = qobject_cast<QAbstractScrollArea *>(field)) {
        // Otherwise the viewport would fill its own background over the box that the frame has
        // painted.
        area->viewport()->setAutoFillBackground(false);
        area->installEventFilter(new FocusRepaint(area));
    }
}

} // namespace tirven
