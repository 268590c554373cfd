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

} // namespace
} // namespace tirven
