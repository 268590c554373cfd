/*
 * Names and labels the wallpapers, reads stored names back and ties wallpapers to characters.
 * ownerOf is the single source of that tie: ownWallpaper searches it in reverse, and chosenWith
 * uses the result when the character changes.
 */
#include "domain/settings/wallpaper.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(Wallpaper wallpaper)
{
    switch (wallpaper) {
    case Wallpaper::library:
        return u"library"_s;
    case Wallpaper::mage:
        return u"mage"_s;
    case Wallpaper::tir:
        return u"tir"_s;
    case Wallpaper::plain:
        return u"plain"_s;
    case Wallpaper::custom:
        return u"custom"_s;
    }
    return {};
}

QString labelOf(Wallpaper wallpaper)
{
    switch (wallpaper) {
    case Wallpaper::library:
        return u"Biblioteca"_s;
    case Wallpaper::mage:
        return u"Quarto da Maga"_s;
    case Wallpaper::tir:
        return u"Fogueira do Tir"_s;
    case Wallpaper::plain:
        return u"Liso"_s;
    case Wallpaper::custom:
        return u"Imagem própria"_s;
    }
    return {};
}

std::optional<CharacterTheme> ownerOf(Wallpaper wallpaper)
{
    switch (wallpaper) {
    case Wallpaper::mage:
        return CharacterTheme::mage;
    case Wallpaper::tir:
        return CharacterTheme::tir;
    // Listed one by one instead of under a default, so the compiler can warn when a new wallpaper
    // has no case here.
    case Wallpaper::library:
    case Wallpaper::plain:
    case Wallpaper::custom:
        return std::nullopt;
    }
    return std::nullopt;
}

Wallpaper parseWallpaper(QStringView name)
{
    for (Wallpaper wallpaper : kWallpapers) {
        if (name == nameOf(wallpaper))
            return wallpaper;
    }
    throw FormatError(u"Papel de parede inválido; dados preservados."_s);
}

std::optional<Wallpaper> ownWallpaper(CharacterTheme character)
{
    for (Wallpaper wallpaper : kWallpapers) {
        // An empty owner never equals a character, so unowned wallpapers are passed over. For
        // `book` the search finds nothing.
        if (ownerOf(wallpaper) == character)
            return wallpaper;
    }
    return std::nullopt;
}

Wallpaper chosenWith(Wallpaper current, CharacterTheme character)
{
    // With `mage` a current `custom` gives way to the `mage` wallpaper; with `book` the current
    // one stays, even if it belongs to another character.
    return ownWallpaper(character).value_or(current);
}

} // namespace tirven
