// The progress pages' wrapped labels keep their heights per width: after a change of text or
// font they must answer as a plain label does.
#include "ui/pages/insights/insights_text.h"

#include "ui/kit/tir_fonts.h"

#include <QLabel>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(InsightsTextTest, aWrappedLabelsHeightFollowsItsTextAndFont)
{
    std::unique_ptr<QLabel> kept(newInsightsLabel(u"Meta parcial"_s));
    QLabel plain(u"Meta parcial"_s);
    for (QLabel *label : {kept.get(), &plain})
        label->setWordWrap(true);
    const auto same = [&](const char *step) {
        for (const int width : {60, 140, 400, 60}) {
            EXPECT_EQ(kept->heightForWidth(width), plain.heightForWidth(width)) << step << " at " << width;
        }
    };
    same("short text");
    const int oneLine = kept->heightForWidth(400);

    const QString longer = u"Você estudou 12h 30min nos últimos 7 dias, 3h a mais que nos 7 dias anteriores, "
                           "e atingiu a meta em 5 deles."_s;
    kept->setText(longer);
    plain.setText(longer);
    same("long text");
    EXPECT_GT(kept->heightForWidth(140), oneLine);

    const QFont large = TirFonts::text(28, 600);
    kept->setFont(large);
    plain.setFont(large);
    same("large font");

    kept->setContentsMargins(0, 10, 0, 10);
    plain.setContentsMargins(0, 10, 0, 10);
    same("margins");

    for (QLabel *label : {kept.get(), &plain})
        label->setWordWrap(false);
    same("unwrapped");
}

// What a label is told besides its text and font also changes its height: the way its text
// is read, its margin and indent, a style sheet that sets its font or padding.
TEST(InsightsTextTest, aWrappedLabelsHeightFollowsItsFormatMarginIndentAndStyle)
{
    const QString text = u"Primeira linha<br>segunda linha<br>terceira linha"_s;
    std::unique_ptr<QLabel> kept(newInsightsLabel(text));
    QLabel plain(text);
    for (QLabel *label : {kept.get(), &plain}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
    }
    const auto same = [&](const char *step) {
        for (const int width : {80, 200, 600}) {
            EXPECT_EQ(kept->heightForWidth(width), plain.heightForWidth(width)) << step << " at " << width;
        }
    };
    same("rich text");
    for (QLabel *label : {kept.get(), &plain})
        label->setTextFormat(Qt::PlainText);
    same("plain text");
    for (QLabel *label : {kept.get(), &plain})
        label->setMargin(12);
    same("margin");
    for (QLabel *label : {kept.get(), &plain})
        label->setIndent(30);
    same("indent");
    for (QLabel *label : {kept.get(), &plain})
        label->setStyleSheet(u"QLabel { font-size: 30px; padding: 9px; }"_s);
    same("style sheet");
}

} // namespace
} // namespace tirven
