// The copies a PDF is opened from: one private folder per copy in the temporary folder, remembered
// per material (at most 32) and reused only while the copy is byte-identical and no link lies on
// its way. Preparations run one at a time, in the order asked.
#pragma once

#include "domain/materials/study_material.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tirven {

class TemporaryPdfPreviewCopies {
public:
    using TemporaryFolder = std::function<QString()>;
    static constexpr qsizetype kMostCached = 32;

    explicit TemporaryPdfPreviewCopies(TemporaryFolder temporaryFolder);

    /** The copy to open. FormatError "A prévia externa aceita somente PDF." for another type;
     *  FileSystemError for a folder behind a link or a copy that changed while it was made. */
    [[nodiscard]] QCoro::Task<QString> prepare(StudyMaterial material, QByteArray bytes) const;

    /** Whether `file` lies inside `root` and holds exactly `bytes`, nothing on its way a link. */
    [[nodiscard]] static bool matches(const QString &file, const QString &root, const QByteArray &bytes);

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace tirven
