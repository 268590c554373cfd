// The file "chart-compare.json" of the data folder, which keeps the chart comparison setting.
// Reading never fails: a missing, unreadable or unaccepted file gives the default setting.
// Writes go through the atomic write, one at a time, in workers.
#pragma once

#include "base/async.h"
#include "base/file_steps.h"
#include "domain/insights/chart_compare.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace tirven {

class ChartCompareStore {
public:
    /** The file's name in the data folder. */
    static constexpr auto kFileName = "chart-compare.json";

    /** `steps` are the file operations (tests pass ones that fail on purpose). */
    explicit ChartCompareStore(QString file, std::shared_ptr<FileSteps> steps = plainFileSteps());

    [[nodiscard]] const QString &file() const { return _file; }

    [[nodiscard]] QCoro::Task<ChartCompare> read() const;
    /**
     * Replaces the file with the setting. A failed write is ignored (the setting stays in force
     * for the running app and is written again at the next change): the result says whether the
     * file now holds it, and the old file is kept whole either way.
     */
    [[nodiscard]] QCoro::Task<bool> write(ChartCompare compare) const;

private:
    QString _file;
    std::shared_ptr<FileSteps> _steps;
    // Copies of the store share it.
    mutable SerialChain _writes;
};

} // namespace tirven
