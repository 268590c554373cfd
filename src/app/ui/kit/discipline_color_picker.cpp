/*
 * Builds one button per colour and arranges the buttons by hand in rows, without a layout object.
 * rebuild() is the centre: the constructor and each real change of selection run it, replacing the
 * whole set of swatches and then calling place(). The click handler only reports its colour
 * through the callback; the selected mark moves when the owner answers with setSelected(). The set
 * of used colours is fixed at construction. heightForWidth() and place() work out the row length
 * with the same formula, so the two must change together.
 */
#include "ui/kit/discipline_color_picker.h"

#include "domain/disciplines/discipline_palette.h"
#include "ui/kit/discipline_color_swatch.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_form_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

double colorPickerLinear(int channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB curve: channels 0 to 10 lie on its straight part (10 / 255 is about 0.0392),
    // higher ones on the power part.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double colorPickerLuminance(quint32 argb)
{
    // Green weighs most: pure green gives 0.7152 and gets the dark mark, pure red gives 0.2126 and
    // gets the white one. The alpha byte plays no part.
    return 0.2126 * colorPickerLinear(qRed(argb)) + 0.7152 * colorPickerLinear(qGreen(argb))
        + 0.0722 * colorPickerLinear(qBlue(argb));
}

} // namespace

DisciplineColorSwatch::DisciplineColorSwatch(quint32 color, const QString &name, bool selected, bool used,
                                             QWidget *parent)
    : TirButtonBase(parent)
    , _color(color)
    , _used(used)
{
    setSelected(selected);
    // A disabled button emits no clicked(), so a used colour is not reported to the owner.
    setEnabled(!used);
    setFixedSize(44, 44);
    // Must come before setChecked(), which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
    QString tip = u"Cor: "_s + name;
    if (used)
        tip += u" · já usada"_s;
    setToolTip(tip);
    setAccessibleName(tip);
    setCursor(used ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
}

QColor DisciplineColorSwatch::iconColorFor(quint32 color)
{
    return colorPickerLuminance(color) > 0.35 ? QColor::fromRgbF(0, 0, 0, 0.87f) : QColor(Qt::white);
}

TirButtonStyle DisciplineColorSwatch::buttonStyle() const
{
    TirButtonStyle style = tirNeutralButtonStyle();
    style.background = {};
    style.side = {};
    style.radius = 12;
    style.fixedSize = QSizeF(44, 44);
    return style;
}

void DisciplineColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The stored value is ARGB: with a zero alpha byte the fill would be transparent.
    const QColor fill = QColor::fromRgba(_color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_used ? TirColors::scaleAlpha(fill, 0.22) : fill);
    painter.drawRoundedRect(box, 12, 12);
    const TirStates s = states();
    if (!_used && (s.testFlag(TirState::hovered) || s.testFlag(TirState::focused))) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(TirColors::withAlpha(Qt::white, 0.45), 1.5));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    }
    if (isSelected()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        // Inset and radius shrink together (12 - 1.5 = 10.5), which keeps the ring parallel to the
        // rounded edge.
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 10.5, 10.5);
        // Moves the origin to (44 - 22) / 2 = 11 on both axes to centre the glyph; nothing is
        // painted afterwards, so the shift needs no undoing.
        painter.translate((width() - 22) / 2.0, (height() - 22) / 2.0);
        TirFormIcon::paint(painter, 22, TirFormGlyph::check, iconColorFor(_color));
    } else if (_used) {
        painter.translate((width() - 16) / 2.0, (height() - 16) / 2.0);
        TirFormIcon::paint(painter, 16, TirFormGlyph::blocked, TirColors::withAlpha(Qt::white, 0.55));
    }
}

DisciplineColorPicker::DisciplineColorPicker(QString keyPrefix, quint32 selected, QSet<quint32> used,
                                             Changed onChanged, QWidget *parent)
    : QWidget(parent)
    , _keyPrefix(std::move(keyPrefix))
    , _selected(selected)
    , _used(std::move(used))
    , _onChanged(std::move(onChanged))
{
    setObjectName(_keyPrefix);
    setAccessibleName(u"Cor"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

QString DisciplineColorPicker::swatchName(int index)
{
    // Names go by position, so their order must match kDisciplinePresetColors: rebuild() passes
    // the index in that list.
    static const std::array<QString, 23> names{
        u"Azul claro"_s, u"Lilás"_s,         u"Laranja"_s,    u"Verde"_s,       u"Azul"_s,         u"Rosa"_s,
        u"Amarelo"_s,    u"Turquesa"_s,      u"Vermelho"_s,   u"Verde-folha"_s, u"Violeta"_s,      u"Âmbar"_s,
        u"Marrom"_s,     u"Cinza-azulado"_s, u"Rosa-claro"_s, u"Azul-oceano"_s, u"Verde-escuro"_s, u"Vinho"_s,
        u"Roxo"_s,       u"Oliva"_s,         u"Petróleo"_s,   u"Areia"_s,       u"Pêssego"_s,
    };
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : u"Personalizada"_s;
}

void DisciplineColorPicker::setSelected(quint32 color)
{
    if (color == _selected)
        return;
    _selected = color;
    rebuild();
}

void DisciplineColorPicker::rebuild()
{
    // The tapped swatch is still inside its click: the old ones go later, nameless and hidden.
    for (DisciplineColorSwatch *swatch : std::as_const(_swatches)) {
        swatch->hide();
        // The new swatches reuse the same keys, so an old one that kept its name could be found in
        // their place until it is deleted.
        swatch->setObjectName(QString());
        swatch->setAccessibleName(QString());
        swatch->deleteLater();
    }
    _swatches.clear();
    QList<quint32> colors(kDisciplinePresetColors.cbegin(), kDisciplinePresetColors.cend());
    if (!colors.contains(_selected))
        colors.append(_selected);
    for (int i = 0; i < colors.size(); ++i) {
        const quint32 color = colors[i];
        const bool selected = color == _selected;
        // The current colour is not marked used even when the used set contains it; otherwise the
        // discipline's own colour would show as disabled.
        auto *swatch = new DisciplineColorSwatch(color, swatchName(i), selected,
                                                 !selected && _used.contains(color), this);
        swatch->setObjectName(_keyPrefix + u'-' + QString::number(i));
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            if (_onChanged)
                _onChanged(color);
        });
        // A child added to a parent already on screen stays hidden until it is shown.
        swatch->show();
        _swatches.append(swatch);
    }
    place();
    updateGeometry();
}

int DisciplineColorPicker::heightForWidth(int width) const
{
    // The last swatch of a row needs no gap, hence the added kGap: a width of 394 gives 400 / 50 =
    // 8 per row, and 23 swatches then take 3 rows, 3 * 44 + 2 * 6 = 144 px high. The lower bound
    // of 1 keeps the next division valid when the width is below one swatch.
    const int perRow = std::max(1, (width + kGap) / (kSwatch + kGap));
    const int rows = int((_swatches.size() + perRow - 1) / perRow);
    return rows * kSwatch + std::max(0, rows - 1) * kGap;
}

QSize DisciplineColorPicker::sizeHint() const
{
    const int width = 8 * kSwatch + 7 * kGap;
    return {width, heightForWidth(width)};
}

QSize DisciplineColorPicker::minimumSizeHint() const
{
    return {kSwatch, kSwatch};
}

void DisciplineColorPicker::resizeEvent(QResizeEvent *)
{
    place();
}

void DisciplineColorPicker::place()
{
    const int perRow = std::max(1, (width() + kGap) / (kSwatch + kGap));
    for (int i = 0; i < _swatches.size(); ++i)
        _swatches[i]->move((i % perRow) * (kSwatch + kGap), (i / perRow) * (kSwatch + kGap));
}

} // namespace tirven
