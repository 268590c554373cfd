/*
 * Checks the names, labels, accents and wallpaper links of the theme enums. Names go out through
 * nameOf and come back through the parse functions, which refuse unknown text with a message
 * particular to the kind of choice. The last test covers how choosing a character affects the
 * current wallpaper.
 */
#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"
#include "domain/settings/character_theme.h"
#include "domain/settings/wallpaper.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

TEST(ThemeChoices, everyStoredNameParsesBackToItsValue)
{
    // Looping over the lists of values means that a value added to a list is checked here without
    // editing the test.
    for (BrandTheme t : kBrandThemes)
        EXPECT_EQ(parseBrandTheme(nameOf(t)), t);
    for (AppTheme t : kAppThemes)
        EXPECT_EQ(parseAppTheme(nameOf(t)), t);
    for (CharacterTheme c : kCharacterThemes)
        EXPECT_EQ(parseCharacterTheme(nameOf(c)), c);
    for (Wallpaper w : kWallpapers)
        EXPECT_EQ(parseWallpaper(nameOf(w)), w);
    // The round trip would still pass if a name were changed on both sides; this fixes one literal
    // spelling.
    EXPECT_EQ(parseBrandTheme(u"moss"), BrandTheme::moss);
}

TEST(ThemeChoices, unknownNamesAreRefusedWithTheirOwnMessage)
{
    const QString brand = u"Tema de cores inválido; dados preservados."_s;
    const QString app = u"Tema inválido; dados preservados."_s;
    const QString character = u"Personagem inválido; dados preservados."_s;
    const QString wallpaper = u"Papel de parede inválido; dados preservados."_s;
    // Parsing is case-sensitive, and empty text does not fall back to a default.
    EXPECT_EQ(formatErrorOf([] { (void)parseBrandTheme(u"Moss"); }), brand);
    EXPECT_EQ(formatErrorOf([] { (void)parseBrandTheme(u""); }), brand);
    // A character's name is not accepted as an app theme: each kind has its own set.
    EXPECT_EQ(formatErrorOf([] { (void)parseAppTheme(u"mage"); }), app);
    EXPECT_EQ(formatErrorOf([] { (void)parseCharacterTheme(u""); }), character);
    EXPECT_EQ(formatErrorOf([] { (void)parseCharacterTheme(u"Book"); }), character);
    EXPECT_EQ(formatErrorOf([] { (void)parseWallpaper(u"sunset"); }), wallpaper);
}

TEST(ThemeChoices, labelsAndAccentsAreTheDesignedOnes)
{
    EXPECT_EQ(labelOf(BrandTheme::tirven), u"Azul-noite"_s);
    EXPECT_EQ(accentOf(BrandTheme::tirven), kFallbackAccent);
    EXPECT_EQ(accentOf(BrandTheme::kronos), 0xFFF4BE43u);
    EXPECT_EQ(accentOf(BrandTheme::violet), 0xFFC58AFFu);
    EXPECT_EQ(labelOf(AppTheme::navy), u"Azul escuro"_s);
    EXPECT_EQ(labelOf(CharacterTheme::mage), u"Maga"_s);
    EXPECT_EQ(labelOf(Wallpaper::tir), u"Fogueira do Tir"_s);
    EXPECT_EQ(labelOf(Wallpaper::custom), u"Imagem própria"_s);
}

TEST(ThemeChoices, aCharacterBringsItsOwnWallpaperAndTheBookKeepsTheCurrentOne)
{
    EXPECT_EQ(ownWallpaper(CharacterTheme::mage), Wallpaper::mage);
    EXPECT_EQ(ownWallpaper(CharacterTheme::tir), Wallpaper::tir);
    // No value means "leave the wallpaper as it is", which is why the book keeps custom two lines
    // further on, while a character with its own wallpaper replaces even custom.
    EXPECT_EQ(ownWallpaper(CharacterTheme::book), std::nullopt);
    EXPECT_EQ(chosenWith(Wallpaper::plain, CharacterTheme::mage), Wallpaper::mage);
    EXPECT_EQ(chosenWith(Wallpaper::custom, CharacterTheme::tir), Wallpaper::tir);
    EXPECT_EQ(chosenWith(Wallpaper::custom, CharacterTheme::book), Wallpaper::custom);
    EXPECT_EQ(ownerOf(Wallpaper::library), std::nullopt);
}
