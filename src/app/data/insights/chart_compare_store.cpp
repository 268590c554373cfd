/*
 * Keeps the chart comparison setting in one file, with the disk work done in workers. Writes go
 * one after another through `_writes`; reads bypass that chain, so a read started during a pending
 * write may still give the earlier setting. An `Error` becomes a default setting or false.
 */
#include "data/insights/chart_compare_store.h"

#include "base/errors.h"
#include "base/files.h"
#include "data/insights/chart_compare_codec.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

ChartCompare readChartCompare(const QString &file, const std::shared_ptr<FileSteps> &steps)
{
    if (!QFileInfo::exists(file))
        return {};
    try {
        return chartCompareFromUtf8(steps->read(file, u"Não foi possível ler o arquivo."_s));
    } catch (const Error &) {
        return {};
    }
}

bool writeChartCompare(const QString &file, const ChartCompare &compare,
                       const std::shared_ptr<FileSteps> &steps)
{
    try {
        // `steps` goes in as a raw pointer; the shared pointer held by the caller keeps it alive
        // for the whole call.
        writeFileAtomically(file, chartCompareUtf8(compare), AtomicWriteOptions{.steps = steps.get()});
        return true;
    } catch (const Error &) {
        return false;
    }
}

} // namespace

ChartCompareStore::ChartCompareStore(QString file, std::shared_ptr<FileSteps> steps)
    : _file(std::move(file))
    , _steps(std::move(steps))
{
}

QCoro::Task<ChartCompare> ChartCompareStore::read() const
{
    return runInWorker(&readChartCompare, _file, _steps);
}

QCoro::Task<bool> ChartCompareStore::write(ChartCompare compare) const
{
    // The operation captures copies instead of `this`, so a write waiting its turn doesn't depend
    // on the store's members.
    return _writes.run([file = _file, compare = std::move(compare), steps = _steps] {
        return runInWorker(&writeChartCompare, file, compare, steps);
    });
}

} // namespace tirven
