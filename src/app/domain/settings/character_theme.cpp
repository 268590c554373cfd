/*
 * Maps each character to its stored name and its Portuguese label, and reads a stored name back by
 * trying nameOf on the entries of kCharacterThemes. A character left out of that array could be
 * written but not read again.
 */
#include "domain/settings/character_theme.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(CharacterTheme character)
{
    switch (character) {
    case CharacterTheme::book:
        return u"book"_s;
    case CharacterTheme::mage:
        return u"mage"_s;
    case CharacterTheme::tir:
        return u"tir"_s;
    }
    return {};
}

QString labelOf(CharacterTheme character)
{
    switch (character) {
    case CharacterTheme::book:
        return u"Livro"_s;
    case CharacterTheme::mage:
        return u"Maga"_s;
    case CharacterTheme::tir:
        return u"Tir"_s;
    }
    return {};
}

CharacterTheme parseCharacterTheme(QStringView name)
{
    for (CharacterTheme character : kCharacterThemes) {
        if (name == nameOf(character))
            return character;
    }
    // Thrown for an unknown name instead of falling back to a default character.
    throw FormatError(u"Personagem inválido; dados preservados."_s);
}

} // namespace tirven
