// The milestones as the notice board lists them: by calendar day, ties by id, each with its
// distance in days from today and the words that say when it falls due.
#pragma once

#include "base/date_time.h"
#include "domain/planning/milestone.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QString>

namespace tirven {

struct PlanningNotice {
    MilestoneRef milestone;
    /** The milestone's day number minus today's: negative when overdue, 0 today, 1 tomorrow. */
    qint64 days = 0;

    /** When a notice that is not done falls due: "Vencido há 3 dias", "Venceu ontem", "Hoje",
        "Amanhã", "Em 4 dias". */
    [[nodiscard]] QString timing() const;
    /** True when the milestone lies in another calendar year than today. */
    [[nodiscard]] bool otherYear() const;
};

/** `milestones` sorted by calendar day, equal days by id (code units); the done flags play no part. */
[[nodiscard]] QList<PlanningNotice> planningNotices(const QList<MilestoneRef> &milestones,
                                                    const DateTime &now);

/** The state's milestones as notices, in board order, for the local date of `now`. */
[[nodiscard]] QList<PlanningNotice> boardNotices(const StudyState &state, const DateTime &now);

} // namespace tirven
