/*
 * Holds one shared table of text colours and finds the label of a colour in it.
 */
#include "domain/notes/note_ink_palette.h"

using namespace Qt::StringLiterals;

namespace tirven {

const QList<NoteInk> &noteInkPalette()
{
    // Built on the first call and then shared by reference. The default entry must stay first,
    // since `noteInkLabel` relies on its position.
    static const QList<NoteInk> palette{
        {0, u"Cor padrão"_s},           {0xFFA9D9FF, u"Azul claro"_s}, {0xFFEAC759, u"Dourado"_s},
        {0xFFA7DF9B, u"Verde claro"_s}, {0xFFECABCD, u"Rosa"_s},       {0xFFC6B4F5, u"Lilás"_s},
        {0xFFEF7777, u"Vermelho"_s},    {0xFFF1EFEA, u"Branco"_s},     {0xFF17171A, u"Preto"_s},
    };
    return palette;
}

QString noteInkLabel(std::optional<quint32> color)
{
    const QList<NoteInk> &palette = noteInkPalette();
    if (!color)
        return palette.front().label;
    // Starting at 1 keeps an explicit colour 0 from being labelled as the default.
    for (qsizetype i = 1; i < palette.size(); ++i) {
        if (palette[i].color == *color)
            return palette[i].label;
    }
    return u"Cor personalizada"_s;
}

} // namespace tirven
