/*
 * Words the report's totals as up to two Portuguese sentences: the period against the one before,
 * when there is one, then the time still missing from today's goal.
 */
#include "ui/pages/insights/report_summary.h"

#include "domain/insights/report_trend.h"
#include "ui/kit/formatters.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tirven {

QString reportSummary(int days, int goalMinutes, qint64 totalMs, std::optional<qint64> previousMs,
                      qint64 todayMs)
{
    const QString phrase =
        days == 1 ? u"no dia anterior"_s : u"nos "_s + QString::number(days) + u" dias anteriores"_s;
    QStringList sentences;
    if (previousMs) {
        const qint64 previous = *previousMs;
        if (totalMs == 0 && previous == 0) {
            sentences.append(u"Nenhum estudo neste período nem "_s + phrase + u'.');
        } else if (previous > 0 && totalMs < 4 * previous) {
            // Below four times the earlier total the change is told as a percentage, with the sign
            // turned into "menos" or "mais"; a percentage of 0 reads as the same time.
            const qint64 percent = changePercent(totalMs, previous);
            if (percent != 0)
                sentences.append(u"Você estudou "_s + QString::number(qAbs(percent)) + u"% a "_s
                                 + (percent < 0 ? u"menos"_s : u"mais"_s) + u" que "_s + phrase + u'.');
            else
                sentences.append(u"Você estudou o mesmo tempo que "_s + phrase + u'.');
        } else if (previous > 0) {
            // From four times on, both times are named instead: 240 minutes after 60 land here, as
            // 240 is not below 4 × 60.
            sentences.append(u"Você estudou "_s + formatStudy(totalMs) + u", bem mais que "_s + phrase
                             + u" ("_s + formatStudy(previous) + u")."_s);
        } else if (previous == 0 && totalMs > 0) {
            sentences.append(u"Você estudou "_s + formatStudy(totalMs) + u"; "_s + phrase
                             + u" não houve estudo."_s);
        }
    }
    // Widened before multiplying, so a large goal cannot overflow int.
    const qint64 goalMs = qint64(goalMinutes) * 60'000;
    if (todayMs < goalMs)
        sentences.append(u"Faltam "_s + formatStudy(goalMs - todayMs) + u" para a meta de hoje."_s);
    return sentences.join(u' ');
}

} // namespace tirven
