// What the state repository needs of the discipline folders on disk: before every save they are
// brought in line with the state's disciplines, and a failure there stops the save before the
// state file is touched.
#pragma once

#include "domain/disciplines/discipline.h"

#include <QCoroTask>
#include <QList>

namespace tirven {

class DisciplineFolderSync {
public:
    virtual ~DisciplineFolderSync() = default;

    /** Creates and renames folders to match `disciplines`; fails with the error of the step that failed. */
    [[nodiscard]] virtual QCoro::Task<> sync(QList<DisciplineRef> disciplines) = 0;
};

} // namespace tirven
