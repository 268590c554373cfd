#include "ui/kit/measured_label.h"

#include <QApplication>
#include <QFont>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The label remembers its heights, but every change that moves its lines must reach them: after
// each step it answers as a plain wrapped label given the same steps, at widths it was already
// asked for (so a height kept from before the step would show) and each step changes some answer
// (so the case could fail).
TEST(MeasuredLabel, answersAsAPlainLabelThroughEveryChange)
{
    QLabel buddy;
    MeasuredLabel kept;
    QLabel plain;
    kept.setWordWrap(true);
    plain.setWordWrap(true);
    const std::vector<int> widths{40, 90, 200, 600};
    const auto heights = [&widths](const QLabel &label) {
        std::vector<int> all;
        for (int w : widths)
            all.push_back(label.heightForWidth(w));
        return all;
    };
    const QString words =
        u"Nenhum material aqui ainda: adicione aulas, resumos e simulados desta disciplina."_s;
    struct Step {
        const char *name;
        std::function<void(QLabel &)> apply;
    };
    const std::vector<Step> steps{
        {"plain text", [&](QLabel &l) { l.setText(words); }},
        {"minimum width", [](QLabel &l) { l.setMinimumWidth(300); }},
        {"minimum height", [](QLabel &l) { l.setMinimumHeight(700); }},
        {"no minimum size", [](QLabel &l) { l.setMinimumSize(0, 0); }},
        {"other text", [&](QLabel &l) { l.setText(words + u" "_s + words); }},
        {"rich text",
         [](QLabel &l) {
             l.setText(u"<b>Concluídas</b> <span style=\"font-size:30px\">três</span> sessões de hoje"_s);
         }},
        {"markup read as text", [](QLabel &l) { l.setTextFormat(Qt::PlainText); }},
        {"font",
         [](QLabel &l) {
             QFont font = l.font();
             font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 26);
             l.setFont(font);
         }},
        {"margin", [](QLabel &l) { l.setMargin(12); }},
        {"indent", [](QLabel &l) { l.setIndent(150); }},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(4, 9, 20, 3); }},
        {"frame",
         [](QLabel &l) {
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(6);
         }},
        {"ampersands", [](QLabel &l) { l.setText(QString(u"&a&b &c&d &e&f &g&h "_s).repeated(12)); }},
        {"buddy", [&](QLabel &l) { l.setBuddy(&buddy); }},
        {"style sheet",
         [](QLabel &l) {
             l.setStyleSheet(u"QLabel { font-size: 11px; }"_s);
             l.ensurePolished();
         }},
        {"no wrap", [](QLabel &l) { l.setWordWrap(false); }},
    };
    std::vector<int> before = heights(kept);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(kept);
        step.apply(plain);
        const std::vector<int> now = heights(kept);
        EXPECT_EQ(now, heights(plain));
        EXPECT_NE(now, before);
        // Asked again, from what it kept.
        EXPECT_EQ(heights(kept), now);
        before = now;
    }
}

// More widths than it keeps: the oldest make room, and every answer stays right.
TEST(MeasuredLabel, manyWidthsInTurnStayRight)
{
    MeasuredLabel kept(u"Nesta disciplina e categoria; não lê PDFs nem imagens, só os textos."_s);
    QLabel plain(kept.text());
    kept.setWordWrap(true);
    plain.setWordWrap(true);
    for (int round = 0; round < 3; ++round) {
        for (int w = 30; w <= 330; w += 20)
            EXPECT_EQ(kept.heightForWidth(w), plain.heightForWidth(w)) << w;
    }
}

// A label that measures its text its own way has its answers kept too: measured once per width,
// again after its text changes.
TEST(MeasuredLabel, keepsTheAnswersOfItsOwnMeasure)
{
    class Counted final : public MeasuredLabel {
    public:
        using MeasuredLabel::MeasuredLabel;
        mutable int measured = 0;

    protected:
        int measureHeight(int width) const override
        {
            ++measured;
            return width / 2 + int(text().size());
        }
    };
    Counted label(u"abc"_s);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(label.heightForWidth(100), 53);
        EXPECT_EQ(label.heightForWidth(40), 23);
    }
    EXPECT_EQ(label.measured, 2);
    label.setText(u"abcdef"_s);
    EXPECT_EQ(label.heightForWidth(100), 56);
    EXPECT_EQ(label.measured, 3);
}

} // namespace
} // namespace tirven
