/*
 * Decides when two discipline names count as the same and which colour a discipline gets. Both
 * meet in the pass over a whole list, where names with one normalised key share a colour and
 * different keys get different ones. New colours come from the presets first and, once those are
 * used up, from hues computed around the colour wheel. Nothing is remembered between calls: the
 * used colours come in as arguments.
 */
#include "domain/disciplines/discipline_palette.h"

#include "base/text.h"

#include <QHash>

#include <cmath>

namespace tirven {

namespace {

// HSL with saturation 0.58 and lightness 0.62, for 0 <= hue < 360.
quint32 hslColor(double hue)
{
    // 0.24 is |2 × 0.62 - 1|, which makes the chroma 0.4408 and the offset 0.3996. Hue 0 then
    // gives red 0.8404 × 255 = 214 and green and blue 102, that is 0xFFD66666.
    constexpr double kChroma = (1 - 0.24) * 0.58;
    constexpr double kOffset = 0.62 - kChroma / 2;
    const double x = kChroma * (1 - std::abs(std::fmod(hue / 60, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue / 60)) {
    case 0:
        r = kChroma;
        g = x;
        break;
    case 1:
        r = x;
        g = kChroma;
        break;
    case 2:
        g = kChroma;
        b = x;
        break;
    case 3:
        g = x;
        b = kChroma;
        break;
    case 4:
        r = x;
        b = kChroma;
        break;
    default:
        r = kChroma;
        b = x;
        break;
    }
    const auto channel = [](double value) {
        return static_cast<quint32>(std::min(255.0, std::round((value + kOffset) * 255)));
    };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace

// Unlike the sorting key, this one also collapses inner white space: "Direito   Civil" and
// "direito civil" are the same discipline.
QString normalizeDisciplineName(QStringView name)
{
    return text::collapseWhiteSpace(text::foldForSearchKeepingMarks(text::trim(name)));
}

DisciplineRef disciplineNamed(const QList<DisciplineRef> &disciplines, QStringView name)
{
    const QString key = normalizeDisciplineName(name);
    // The first match in list order wins; without a match the reference returned is null.
    for (const DisciplineRef &d : disciplines) {
        if (normalizeDisciplineName(d->name) == key)
            return d;
    }
    return {};
}

QList<quint32> disciplineColors(const QList<DisciplineRef> &disciplines)
{
    QList<quint32> colors;
    colors.reserve(disciplines.size());
    for (const DisciplineRef &d : disciplines)
        colors.append(d->color);
    return colors;
}

quint32 freeDisciplineColor(const QList<DisciplineRef> &disciplines, quint32 color)
{
    const QList<quint32> used = disciplineColors(disciplines);
    return used.contains(color) ? nextDisciplineColor(used) : color;
}

quint32 nextDisciplineColor(const QSet<quint32> &used)
{
    for (quint32 color : kDisciplinePresetColors) {
        if (!used.contains(color))
            return color;
    }
    // Starts at the number of distinct colours in use, so the hue moves on as colours are added; n
    // = 10 gives 1375.08 mod 360 = 295.08. Rounding to 8-bit channels can still meet a used
    // colour, hence the test.
    for (qint64 n = used.size();; ++n) {
        const quint32 color = hslColor(std::fmod(static_cast<double>(n) * 137.508, 360.0));
        if (!used.contains(color))
            return color;
    }
}

quint32 nextDisciplineColor(const QList<quint32> &used)
{
    return nextDisciplineColor(QSet<quint32>(used.cbegin(), used.cend()));
}

QList<DisciplineRef> distinctDisciplineColors(const QList<DisciplineRef> &disciplines)
{
    QHash<QString, quint32> colorOfKey;
    QSet<quint32> taken;
    QList<DisciplineRef> result;
    result.reserve(disciplines.size());
    bool changed = false;
    for (const DisciplineRef &discipline : disciplines) {
        const QString key = normalizeDisciplineName(discipline->name);
        quint32 color = 0;
        if (const auto it = colorOfKey.constFind(key); it != colorOfKey.cend()) {
            color = *it;
        } else {
            // `taken` knows only the colours given out so far, so list order decides who keeps
            // one. If the first two disciplines both have the first preset and a third has the
            // second preset, the second moves to the second preset and the third must move on too.
            color = taken.contains(discipline->color) ? nextDisciplineColor(taken) : discipline->color;
            colorOfKey.insert(key, color);
            taken.insert(color);
        }
        if (color == discipline->color) {
            result.append(discipline);
        } else {
            // The list shares const objects, so a new colour needs a copy; disciplines that keep
            // their colour stay the same object.
            Discipline recoloured = *discipline;
            recoloured.color = color;
            result.append(std::make_shared<const Discipline>(std::move(recoloured)));
            changed = true;
        }
    }
    return changed ? result : disciplines;
}

} // namespace tirven
